#include "platform/safename.h"

#include <QDir>
#include <QFileInfo>

namespace vevez {

namespace {

constexpr int kMaxNameBytes = 255;

// Cuts the name's base so the whole fits in kMaxNameBytes of UTF-8, keeping a short
// extension (the extension is what files the photo or the song).
QString FitName(const QString& name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    QString ext;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && name.size() - dot <= 16)
        ext = name.mid(dot);
    QString base = name.left(name.size() - ext.size());
    while (!base.isEmpty() && (base + ext).toUtf8().size() > kMaxNameBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + ext;
}

} // namespace

QString SafeFileName(const QString& raw)
{
    QString name = raw;
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // "C:photo.jpg" and stream names "a.jpg:x" both lose what a colon introduces or
    // ends; what follows the last colon is the plain name.
    name = name.mid(name.lastIndexOf(u':') + 1);
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0xFFFD))
            continue;
        clean.append(c);
    }
    clean = clean.trimmed();
    while (clean.endsWith(u'.') || clean.endsWith(u' '))
        clean.chop(1);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return {};
    return FitName(clean);
}

QString UniqueFileName(const QString& folder, const QString& name, const QSet<QString>& takenLower)
{
    QSet<QString> used = takenLower;
    const QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : present)
        used.insert(entry.toLower());
    if (!used.contains(name.toLower()))
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = FitName(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
        if (!used.contains(candidate.toLower()))
            return candidate;
    }
}

} // namespace vevez

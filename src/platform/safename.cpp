#include "platform/safename.h"

#include <QDir>
#include <QFileInfo>

namespace vevez {

namespace {

// Extensions longer than this are no extension worth keeping whole: they are cut with
// the rest of the name.
constexpr int kMaxKeptExtension = 16;

// The extension is what follows the last dot, unless the name starts with it; a long one
// counts as part of the stem.
void SplitName(const QString& name, QString* stem, QString* extension)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && name.size() - dot <= kMaxKeptExtension;
    *stem = hasExtension ? name.left(dot) : name;
    *extension = hasExtension ? name.mid(dot) : QString();
}

// The longest start of text whose UTF-8 form takes at most maxBytes, never ending inside
// a surrogate pair.
QString CutToBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t c = text.at(end).unicode();
        qsizetype units = 1;
        qsizetype need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (QChar::isHighSurrogate(c) && end + 1 < text.size() &&
            text.at(end + 1).isLowSurrogate()) {
            units = 2;
            need = 4;
        }
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        end += units;
    }
    return text.left(end);
}

// The stem cut so that stem + tail fits in kMaxNameBytes.
QString Fit(const QString& stem, const QString& tail)
{
    return CutToBytes(stem, kMaxNameBytes - tail.toUtf8().size()) + tail;
}

QString FitName(const QString& name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    QString stem;
    QString extension;
    SplitName(name, &stem, &extension);
    return Fit(stem, extension);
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

QString FreeFileName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    const QString whole = FitName(name);
    if (!taken(whole))
        return whole;
    QString stem;
    QString extension;
    SplitName(name, &stem, &extension);
    // Bounded: a folder that holds every number gets no name rather than a search that
    // never ends.
    for (int n = 2; n <= kMaxNumberedName; ++n) {
        const QString candidate = Fit(stem, QStringLiteral(" (%1)%2").arg(n).arg(extension));
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

QString UniqueFileName(const QString& folder, const QString& name, const QSet<QString>& takenLower)
{
    QSet<QString> used = takenLower;
    const QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : present)
        used.insert(entry.toLower());
    return FreeFileName(
        name, [&](const QString& candidate) { return used.contains(candidate.toLower()); });
}

} // namespace vevez

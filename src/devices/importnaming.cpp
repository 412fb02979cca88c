/*
 * Window-free helpers for an import: the extension mask built from the supported-format table, the
 * destination folder path with its checks, file names from a mask, and the size text. None of them
 * touches the disk. Each returns a value, or an empty result with a Portuguese reason.
 */
#include "importnaming.h"

#include "core/formats.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vevez::devices {

QStringList ScanExtensions()
{
    QStringList extensions;
    // Entries are trimmed, upper-cased and deduplicated, so " .jpg" and ".JPG" in the table give a
    // single ".JPG".
    for (const QString& entry : SupportedExtensionTable()) {
        const QString upper = entry.trimmed().toUpper();
        if (!upper.isEmpty() && !extensions.contains(upper))
            extensions.append(upper);
    }
    return extensions;
}

bool MatchesScanMask(const QString& fileName, const QStringList& extensions)
{
    // Only the last dot counts: "foto.final.jpg" is checked as ".JPG", and a name without a dot
    // never matches.
    const int dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    return extensions.contains(fileName.mid(dot).toUpper());
}

QString ImportDestination(const QString& base, FolderNaming naming, const QString& name,
                          const QDate& today, QString* error)
{
    const QString trimmedName = name.trimmed();
    if (naming != FolderNaming::Date) {
        // The blank check removes every space from the untrimmed name, so a name made only of
        // spaces is refused.
        if (QString(name).remove(u' ').isEmpty()) {
            *error = QStringLiteral("Não indicou o nome para a pasta!");
            return {};
        }
        // The name becomes one folder inside the base: it may not climb out of it or
        // make folders of its own.
        if (trimmedName.contains(u'/') || trimmedName == u"." || trimmedName == u"..") {
            *error = QStringLiteral("O nome da pasta não pode conter \"/\" nem ser \".\" ou "
                                    "\"..\".");
            return {};
        }
    }
    QString folder = base.trimmed();
    if (folder.isEmpty()) {
        *error = QStringLiteral("Não indicou a pasta base!");
        return {};
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    switch (naming) {
    case FolderNaming::Date:
        // cleanPath collapses doubled or trailing slashes left by the base, e.g. "/fotos//" joined
        // with the date.
        return QDir::cleanPath(folder + date);
    case FolderNaming::DateAndName:
        return QDir::cleanPath(folder + date + QStringLiteral(" - ") + trimmedName);
    case FolderNaming::NameOnly:
        return QDir::cleanPath(folder + trimmedName);
    }
    return {};
}

QString NameFromMask(const QString& mask, qint64 counter)
{
    const QString number = QString::number(counter);
    const int first = mask.indexOf(u'#');
    if (first < 0)
        return mask + number;
    // Only the first run is replaced, whatever its length, and the number is not padded to it:
    // "IMG_###_#" with 12 gives "IMG_12_#".
    int end = first;
    while (end < mask.size() && mask.at(end) == u'#')
        ++end;
    return mask.left(first) + number + mask.mid(end);
}

QString CheckNameMask(const QString& mask)
{
    if (mask.trimmed().isEmpty())
        return QStringLiteral("Não indicou a máscara de nomes!");
    if (mask.contains(u'/'))
        return QStringLiteral("A máscara de nomes não pode conter \"/\".");
    return {};
}

QString ImportSizeText(double bytes)
{
    // "#,##0.0": thousands with ",", always one decimal.
    QLocale c = QLocale::c();
    // The C locale with default options keeps "," as the group separator: 2048000 bytes gives "2.0
    // Mb", 2000000000 gives "1,907.3 Mb", and 5000 gives "4.9 Kb".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    if (bytes >= 1048576.0)
        return c.toString(bytes / 1048576.0, 'f', 1) + QStringLiteral(" Mb");
    return c.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" Kb");
}

} // namespace vevez::devices

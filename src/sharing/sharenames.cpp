/*
 * Builds and recognises the names given to received mail files: package names with the tag, the
 * sender in braces and a sequence number, and tagged names for photos or songs that came without a
 * package. It also turns raw attachment names into single plain file names and sorts files into
 * music or photo by extension. The folder functions join the home folder with the shared, contact,
 * sound, temporary and refused subfolders, each built on SharedRoot or TempFolder.
 */
#include "sharing/sharenames.h"

#include "core/formats.h"
#include "core/homefolder.h"
#include "platform/safename.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vevez {

QString PackageName(const QString& senderAddress, int sequence)
{
    return QLatin1String(kPackageTag) + u'{' + senderAddress + u'}' + u'_' +
           QString::number(sequence) + QStringLiteral(".ZIP");
}

bool IsPackageName(const QString& name)
{
    const QString upper = name.toUpper();
    // Compared on an upper-case copy, so "[vevez]{a}_1.zip" counts as a package too.
    return upper.contains(QLatin1String(kPackageTag)) && upper.endsWith(QLatin1String(".ZIP"));
}

bool IsPackageVolumeName(const QString& name)
{
    static const QRegularExpression volume(QStringLiteral(R"(\.Z\d\d$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The tag test uses the upper-case copy and the pattern ignores case. The last test refuses
    // ".Z00", so "x[VEVEZ]{a}_1.z07" is a volume and "x[VEVEZ]{a}_1.z00" is not.
    return name.toUpper().contains(QLatin1String(kPackageTag)) && volume.match(name).hasMatch() &&
           !name.endsWith(QLatin1String("00"));
}

QString SenderInName(const QString& name)
{
    const qsizetype open = name.indexOf(u'{');
    const qsizetype close = name.indexOf(u'}');
    // A missing brace, or a "}" before the first "{" (as in "a}{b}"), gives an empty sender rather
    // than a negative-length slice.
    if (open < 0 || close <= open)
        return {};
    return name.mid(open + 1, close - open - 1).trimmed();
}

QString NotPackageName(const QString& senderAddress, const QString& fileName)
{
    return QLatin1String(kNotPackageTag) + u'{' + senderAddress + u'}' + fileName;
}

bool IsNotPackageName(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.contains(u'{') && upper.contains(QLatin1String(kNotPackageTag));
}

QString OwnNameInNotPackageName(const QString& name)
{
    const qsizetype close = name.indexOf(u'}');
    return close < 0 ? QString() : name.mid(close + 1);
}

QString SafeAttachmentName(const QString& raw)
{
    QString name = raw;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c == u':')
            c = u'_';
    }
    name = SafeFileName(name);
    // "...jpg" keeps its extension and loses the dots that would hide it: "___.jpg".
    for (qsizetype i = 0; i < name.size() && name.at(i) == u'.'; ++i) {
        // A leading dot that has another dot after it becomes "_". The name's last dot gets a "_"
        // inserted before it instead, so ".bashrc" becomes "_.bashrc" and keeps its extension.
        if (name.indexOf(u'.', i + 1) < 0) {
            name.insert(i, u'_');
            break;
        }
        name[i] = u'_';
    }
    return SafeFileName(name);
}

bool IsMusicName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toUpper();
    return suffix == QLatin1String("MP3") || suffix == QLatin1String("WAV");
}

bool IsReceivablePhotoName(const QString& name)
{
    return IsSupportedImage(name);
}

QString SharedRoot(const QString& home)
{
    return QDir(home).filePath(QLatin1String(kSharedFolderName));
}

QString ContactFolder(const QString& home, int contact)
{
    return QDir(SharedRoot(home)).filePath(QString::number(contact));
}

QString ContactSoundFolder(const QString& home, int contact)
{
    return QDir(ContactFolder(home, contact)).filePath(QStringLiteral("Sound"));
}

QString TempFolder(const QString& home)
{
    return QDir(home).filePath(QLatin1String(kTempFolderName));
}

QString RefusedFolder(const QString& home)
{
    return QDir(TempFolder(home)).filePath(QStringLiteral("recusados"));
}

QString RecordedExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    // "foto.cr2" gives ".CR2". A name with no suffix, such as "LEIAME" or "arq.", gives an empty
    // string rather than a lone dot.
    return suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
}

} // namespace vevez

#include "sharing/sharenames.h"

#include "core/formats.h"
#include "core/homefolder.h"
#include "platform/safename.h"

#include <QDir>
#include <QFileInfo>

namespace vevez {

QString PackageName(const QString& senderAddress, int sequence)
{
    return QLatin1String(kPackageTag) + u'{' + senderAddress + u'}' + u'_' +
           QString::number(sequence) + QStringLiteral(".ZIP");
}

bool IsPackageName(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.contains(QLatin1String(kPackageTag)) && upper.contains(QLatin1String(".ZIP"));
}

QString SenderInName(const QString& name)
{
    const qsizetype open = name.indexOf(u'{');
    const qsizetype close = name.indexOf(u'}');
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
    return SafeFileName(name);
}

bool IsMusicName(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.contains(QLatin1String(".MP3")) || upper.contains(QLatin1String(".WAV"));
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

QString RecordedName(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    return (dot < 0 ? fileName + u'.' : fileName.left(dot + 1)) + QStringLiteral("JPG");
}

QString RecordedExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
}

} // namespace vevez

#include "sharing/sharefiling.h"

#include "catalogue/catalogue.h"
#include "core/durablefile.h"
#include "core/utils.h"
#include "platform/zippackage.h"
#include "sharing/sharenames.h"

#include <QBuffer>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

namespace vevez {

namespace {

constexpr int kThumbWidth = 150;
constexpr int kPreviewBox = 250;

QString FolderProblem()
{
    return QStringLiteral("Erro na criação de pasta partilhada.\rVerifique se o disco se encontra "
                          "protegido para escrita.");
}

// Copies source over target (a file of that name is replaced only once the copy is whole).
bool CopyReplacing(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    DurableFile out(target);
    QString why;
    if (!in.open(QIODevice::ReadOnly) || !out.open(&why)) {
        *error = QStringLiteral("Não foi possível copiar \"%1\": %2")
                     .arg(QFileInfo(source).fileName(), why.isEmpty() ? in.errorString() : why);
        return false;
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    while (!in.atEnd()) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0 || !out.write(QByteArray::fromRawData(buf.constData(), int(n))))
            break;
    }
    if (!out.commit(&why)) {
        *error = QStringLiteral("Não foi possível guardar \"%1\": %2")
                     .arg(QFileInfo(target).fileName(), why);
        return false;
    }
    return true;
}

QByteArray ThumbnailJpeg(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > kPreviewBox || size.height() > kPreviewBox))
        reader.setScaledSize(size.scaled(kPreviewBox, kPreviewBox, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > kThumbWidth || image.height() > kThumbWidth)
        image = image.scaledToWidth(kThumbWidth, Qt::SmoothTransformation);
    image.setDotsPerMeterX(2835); // 72 dpi
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

ShareFiling::ShareFiling(const QSqlDatabase& db, const QString& home) : mDb(db), mHome(home) {}

int ShareFiling::contactFor(const QString& address, QString* error)
{
    const QString wanted = address.trimmed();
    auto find = [&] {
        QSqlQuery q =
            RunQuery(mDb,
                     QStringLiteral("SELECT StarNumber FROM PastasPartilhadas"
                                    " WHERE UPPER(Morada) = UPPER(?) ORDER BY StarNumber"),
                     {wanted});
        return q.next() ? q.value(0).toInt() : -1;
    };
    int contact = find();
    if (contact < 0) {
        const qsizetype at = wanted.indexOf(u'@');
        QString name = (at < 0 ? wanted : wanted.left(at)).trimmed().left(30);
        if (name.isEmpty())
            name = wanted.left(30);
        if (!Exec(mDb,
                  QStringLiteral("INSERT INTO PastasPartilhadas (NomePartilha, Morada, SplitMail, "
                                 "MaxSplitMail) VALUES (?, ?, 0, 0)"),
                  {name, wanted.left(250)}, error))
            return -1;
        contact = find();
    }
    if (contact < 0)
        return -1;
    // The folder is made sure of for old contacts too: it may have been removed by hand.
    const QString folder = ContactFolder(mHome, contact);
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            *error = FolderProblem();
            return -1;
        }
        Exec(mDb,
             QStringLiteral("UPDATE PastasPartilhadas SET RootFolder = ? WHERE StarNumber = ?"),
             {NormalFolderPath(folder), contact});
    }
    return contact;
}

FilingOutcome ShareFiling::fileTemporaryFolder(const QHash<QString, QString>& comments)
{
    FilingOutcome outcome;
    const QString temp = TempFolder(mHome);
    QStringList names = QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    for (const QString& name : std::as_const(names)) {
        const QString path = QDir(temp).filePath(name);
        if (QFileInfo::exists(path))
            fileOne(path, comments.value(name), &outcome);
    }
    return outcome;
}

bool ShareFiling::fileOne(const QString& path, const QString& comment, FilingOutcome* outcome)
{
    const QString name = QFileInfo(path).fileName();
    if (IsPackageName(name) && name.toUpper().endsWith(QLatin1String(".ZIP")))
        return filePackage(path, comment, outcome);
    if (!IsNotPackageName(name))
        return false;
    const QString sender = SenderInName(name);
    const QString own = OwnNameInNotPackageName(name);
    if (sender.isEmpty() || own.isEmpty())
        return false;
    QString error;
    const int contact = contactFor(sender, &error);
    if (contact < 0) {
        outcome->problems.append(error);
        return false;
    }
    return fileReceived(contact, path, own, comment, outcome);
}

bool ShareFiling::filePackage(const QString& path, const QString& comment, FilingOutcome* outcome)
{
    const QString sender = SenderInName(QFileInfo(path).fileName());
    if (sender.isEmpty())
        return false; // no sender to file it for: it waits in the temporary folder
    // A fresh folder per package: an entry never meets, or replaces, another file.
    QTemporaryDir unpack(QDir(TempFolder(mHome)).filePath(QStringLiteral(".unpack-XXXXXX")));
    QStringList extracted;
    QString error;
    if (!unpack.isValid() || !ExtractZipPackage(path, unpack.path(), &extracted, &error)) {
        outcome->problems.append(error.isEmpty() ? FolderProblem() : error);
        return false;
    }
    const int contact = contactFor(sender, &error);
    if (contact < 0) {
        outcome->problems.append(error);
        return false;
    }
    bool all = true;
    for (const QString& file : std::as_const(extracted))
        all = fileReceived(contact, file, QFileInfo(file).fileName(), comment, outcome) && all;
    if (all) {
        for (const QString& volume : ZipVolumeFiles(path))
            QFile::remove(volume);
        QFile::remove(path);
    }
    return all;
}

bool ShareFiling::fileReceived(int contact, const QString& source, const QString& name,
                               const QString& comment, FilingOutcome* outcome)
{
    const QString safe = SafeAttachmentName(name);
    QString error;
    if (IsMusicName(safe)) {
        const QString sound = ContactSoundFolder(mHome, contact);
        if (!QDir().mkpath(sound)) {
            outcome->problems.append(
                QStringLiteral("Não foi possivel criar a pasta partilhada:\r\"%1\"").arg(sound));
            return false;
        }
        const QString target = QDir(sound).filePath(safe);
        if (!CopyReplacing(source, target, &error)) {
            outcome->problems.append(error);
            return false;
        }
        QFile::remove(source);
        outcome->music.append(target);
        return true;
    }
    if (safe.isEmpty() || !IsReceivablePhotoName(safe)) {
        // Inside a package: not ours to keep, and never opened. Outside one: left alone.
        if (!source.startsWith(TempFolder(mHome) + QStringLiteral("/.unpack-")))
            return false;
        outcome->problems.append(
            QStringLiteral(
                "O ficheiro \"%1\" recebido não é uma foto nem uma música; não foi guardado.")
                .arg(name));
        QFile::remove(source);
        return true;
    }
    const QString folder = ContactFolder(mHome, contact);
    const QString target = QDir(folder).filePath(safe);
    if (!QDir().mkpath(folder) || !CopyReplacing(source, target, &error)) {
        outcome->problems.append(error.isEmpty() ? FolderProblem() : error);
        return false;
    }
    if (!recordPhoto(contact, target, comment, &error)) {
        outcome->problems.append(error);
        return false;
    }
    QFile::remove(source);
    outcome->photos.append(target);
    return true;
}

bool ShareFiling::recordPhoto(int contact, const QString& file, const QString& comment,
                              QString* error)
{
    const QFileInfo info(file);
    const QString recorded = RecordedName(info.fileName());
    const QString sidecar =
        info.dir().filePath(recorded.left(recorded.size() - 3) + QStringLiteral("THM"));
    QByteArray auxExif;
    if (QFileInfo(sidecar).isFile() && sidecar != file) {
        QFile thm(sidecar);
        if (thm.open(QIODevice::ReadOnly) && thm.size() < 4 * 1024 * 1024)
            auxExif = thm.readAll();
    }
    const QByteArray thumb = ThumbnailJpeg(file);
    Transaction transaction(mDb);
    if (!Exec(mDb,
              QStringLiteral(
                  "DELETE FROM FavoritasPart WHERE user = ? AND file = ? AND received = 1"),
              {contact, recorded}, error) ||
        !Exec(mDb,
              QStringLiteral(
                  "INSERT INTO FavoritasPart (user, file, received, extension, ja_enviada,"
                  " thumb, auxexif, localpath, comment) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?)"),
              {contact, recorded, RecordedExtension(info.fileName()),
               thumb.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(thumb),
               auxExif.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(auxExif),
               NormalFolderPath(info.absolutePath()), comment},
              error))
        return false;
    return transaction.commit();
}

} // namespace vevez

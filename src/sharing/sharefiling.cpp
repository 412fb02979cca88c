#include "sharing/sharefiling.h"

#include "catalogue/catalogue.h"
#include "core/durablefile.h"
#include "core/formats.h"
#include "core/utils.h"
#include "platform/safename.h"
#include "platform/zippackage.h"
#include "sharing/sharenames.h"

#include <QBuffer>
#include <QCollator>
#include <QDateTime>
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

// Copies source to target through a temporary file, so that a copy cut short (a full disk)
// never appears under the target's name.
bool CopyWhole(const QString& source, const QString& target, QString* error)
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

// Whether two files hold the same bytes (sizes first: most differ there).
bool SameContents(const QString& a, const QString& b)
{
    QFile x(a);
    QFile y(b);
    if (x.size() != y.size() || !x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly))
        return false;
    while (!x.atEnd()) {
        const QByteArray block = x.read(1 << 20);
        if (block.isEmpty() || block != y.read(block.size()))
            return false;
    }
    return true;
}

// A place for a received file in folder under its name, never over another file: a file
// there with the same bytes (under the name or one of its numbered names) is the place
// itself, and *copy says whether the file still has to be copied there. Empty with a
// Portuguese reason when every numbered name is taken.
QString PlaceFor(const QString& source, const QString& folder, const QString& name, bool* copy,
                 QString* error)
{
    QHash<QString, QString> present; // lower case -> name as on disk
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot))
        present.insert(entry.toLower(), entry);
    QString same;
    const QString free = FreeFileName(name, [&](const QString& candidate) {
        const QString existing = present.value(candidate.toLower());
        if (existing.isEmpty())
            return false;
        if (same.isEmpty() && SameContents(source, QDir(folder).filePath(existing)))
            same = existing;
        return true;
    });
    *copy = same.isEmpty();
    if (!same.isEmpty())
        return QDir(folder).filePath(same);
    if (free.isEmpty()) {
        *error = QStringLiteral("Não foi possível guardar \"%1\": a pasta \"%2\" já tem todos "
                                "os nomes numerados deste ficheiro.")
                     .arg(name, QDir::toNativeSeparators(folder));
        return {};
    }
    return QDir(folder).filePath(free);
}

// The volumes of a set and its last part arrive in separate messages, in any order; a set
// still short of a part is given up kIncompleteWaitDays after its newest part came.
bool WaitedLongEnough(const QStringList& files)
{
    QDateTime newest;
    for (const QString& f : files) {
        const QDateTime when = QFileInfo(f).lastModified();
        if (!newest.isValid() || when > newest)
            newest = when;
    }
    return newest.isValid() && newest.addDays(kIncompleteWaitDays) < QDateTime::currentDateTime();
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

ShareFiling::ShareFiling(const QSqlDatabase& db, const QString& home,
                         const std::atomic_bool* cancel)
    : mDb(db), mHome(home), mCancel(cancel)
{
}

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

QString ShareFiling::takeAttachment(const QString& savedPath, const QString& rawName,
                                    const QString& senderAddress, FilingOutcome* outcome)
{
    QString name = SafeAttachmentName(rawName);
    const bool piece = IsPackageName(name) || IsPackageVolumeName(name);
    if (!piece && !name.isEmpty() && (IsReceivablePhotoName(name) || IsMusicName(name)))
        name = SafeAttachmentName(NotPackageName(senderAddress, name));
    else if (!piece) {
        // Never kept: a received program or document would wait in the temporary folder
        // for nobody, and nothing received is opened.
        QFile::remove(savedPath);
        outcome->problems.append(
            QStringLiteral("O anexo \"%1\" enviado por %2 não é uma foto nem uma música; "
                           "foi recusado.")
                .arg(rawName.trimmed().left(200), senderAddress));
        return {};
    }
    // A file of that name from an earlier message is replaced: the newer copy wins, as
    // with any resent file (volumes of a set sent again among them).
    const QString target = QDir(TempFolder(mHome)).filePath(name);
    if ((QFileInfo::exists(target) && !QFile::remove(target)) ||
        !QFile::rename(savedPath, target)) {
        QFile::remove(savedPath);
        report(target,
               QStringLiteral("Não foi possível guardar o anexo \"%1\" na pasta temporária.")
                   .arg(name),
               outcome);
        return {};
    }
    return name;
}

FilingOutcome ShareFiling::fileTemporaryFolder(const QHash<QString, QString>& comments)
{
    FilingOutcome outcome;
    forgetOldRefused();
    const QString temp = TempFolder(mHome);
    QStringList names = QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    for (const QString& name : std::as_const(names)) {
        if (cancelled())
            return outcome;
        const QString path = QDir(temp).filePath(name);
        // Volumes are filed with their set's last part, the ".ZIP".
        if (!IsPackageVolumeName(name) && !mReported.contains(path) && QFileInfo::exists(path))
            fileOne(path, comments.value(name), &outcome);
    }
    fileOrphanVolumes(QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot), &outcome);
    return outcome;
}

bool ShareFiling::fileOne(const QString& path, const QString& comment, FilingOutcome* outcome)
{
    const QString name = QFileInfo(path).fileName();
    if (IsPackageName(name))
        return filePackage(path, comment, outcome);
    if (IsPackageVolumeName(name)) {
        // The volume that completes a set whose last part came first.
        const QString last = name.left(name.size() - 3) + QStringLiteral("ZIP");
        for (const QString& entry : QFileInfo(path).dir().entryList(QDir::Files)) {
            if (entry.compare(last, Qt::CaseInsensitive) == 0)
                return filePackage(QFileInfo(path).dir().filePath(entry), comment, outcome);
        }
        return false;
    }
    if (!IsNotPackageName(name))
        return false;
    const QString sender = SenderInName(name);
    const QString own = OwnNameInNotPackageName(name);
    if (sender.isEmpty() || own.isEmpty())
        return false;
    QString error;
    const int contact = contactFor(sender, &error);
    if (contact < 0) {
        report(path, error, outcome);
        return false;
    }
    return fileReceived(contact, path, own, comment, outcome);
}

bool ShareFiling::filePackage(const QString& path, const QString& comment, FilingOutcome* outcome)
{
    const QString sender = SenderInName(QFileInfo(path).fileName());
    if (sender.isEmpty()) {
        refuse(ZipVolumeFiles(path) << path,
               QStringLiteral("O pacote \"%1\" não diz quem o enviou; não foi recebido.")
                   .arg(QFileInfo(path).fileName()),
               outcome);
        return false;
    }
    // A fresh folder per package: an entry never meets, or replaces, another file.
    QTemporaryDir unpack(QDir(TempFolder(mHome)).filePath(QStringLiteral(".unpack-XXXXXX")));
    QStringList extracted;
    QString error;
    ZipReadReport read;
    if (!unpack.isValid()) {
        report(path, FolderProblem(), outcome);
        return false;
    }
    if (!ExtractZipPackage(path, unpack.path(), &extracted, &error, {}, &read, mCancel)) {
        switch (read.failure) {
        case ZipFailure::Incomplete:
            // The other volumes may come in the next messages.
            if (WaitedLongEnough(read.volumes))
                refuse(read.volumes, error, outcome);
            break;
        case ZipFailure::Refused:
            refuse(read.volumes, error, outcome);
            break;
        case ZipFailure::Cancelled:
            break;
        case ZipFailure::None:
        case ZipFailure::Local:
            report(path, error, outcome);
            break;
        }
        return false;
    }
    const int contact = contactFor(sender, &error);
    if (contact < 0) {
        report(path, error, outcome);
        return false;
    }
    bool all = true;
    for (const QString& file : std::as_const(extracted))
        all = fileReceived(contact, file, QFileInfo(file).fileName(), comment, outcome) && all;
    if (!all) {
        mReported.insert(path); // its entries said why; the package waits for another read
        return false;
    }
    for (const QString& volume : std::as_const(read.volumes))
        QFile::remove(volume);
    return true;
}

bool ShareFiling::fileReceived(int contact, const QString& source, const QString& name,
                               const QString& comment, FilingOutcome* outcome)
{
    const QString safe = SafeAttachmentName(name);
    const bool music = IsMusicName(safe);
    if (!music && (safe.isEmpty() || !IsReceivablePhotoName(safe))) {
        // Not ours to keep, and never opened.
        outcome->problems.append(
            QStringLiteral(
                "O ficheiro \"%1\" recebido não é uma foto nem uma música; não foi guardado.")
                .arg(name));
        QFile::remove(source);
        return true;
    }
    const QString folder =
        music ? ContactSoundFolder(mHome, contact) : ContactFolder(mHome, contact);
    if (!QDir().mkpath(folder)) {
        report(
            source,
            music ? QStringLiteral("Não foi possivel criar a pasta partilhada:\r\"%1\"").arg(folder)
                  : FolderProblem(),
            outcome);
        return false;
    }
    QString error;
    bool copy = true;
    const QString target = PlaceFor(source, folder, safe, &copy, &error);
    if (target.isEmpty() || (copy && !CopyWhole(source, target, &error))) {
        report(source, error, outcome);
        return false;
    }
    if (!music && !recordPhoto(contact, target, comment, &error)) {
        if (copy)
            QFile::remove(target);
        report(source, error, outcome);
        return false;
    }
    QFile::remove(source);
    (music ? outcome->music : outcome->photos).append(target);
    return true;
}

bool ShareFiling::recordPhoto(int contact, const QString& file, const QString& comment,
                              QString* error)
{
    const QFileInfo info(file);
    // Recorded under the name on disk: what the "Partilha" page lists and deletes by.
    const QString recorded = info.fileName();
    const QString sidecar = CompanionThmPath(file);
    QByteArray auxExif;
    if (!sidecar.isEmpty() && sidecar != file) {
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
              {contact, recorded, RecordedExtension(recorded),
               thumb.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(thumb),
               auxExif.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(auxExif),
               NormalFolderPath(info.absolutePath()), comment},
              error))
        return false;
    return transaction.commit();
}

void ShareFiling::report(const QString& path, const QString& problem, FilingOutcome* outcome)
{
    mReported.insert(path);
    if (!outcome->problems.contains(problem))
        outcome->problems.append(problem);
}

void ShareFiling::refuse(const QStringList& files, const QString& problem, FilingOutcome* outcome)
{
    const QString aside = RefusedFolder(mHome);
    QDir().mkpath(aside);
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const QString name = UniqueFileName(aside, QFileInfo(file).fileName());
        const QString target = QDir(aside).filePath(name);
        if (name.isEmpty() || !QFile::rename(file, target)) {
            mReported.insert(file); // stays: reported again at a later read
            continue;
        }
        // Kept from the day it was put aside, not from the day it came.
        QFile moved(target);
        if (moved.open(QIODevice::ReadWrite))
            moved.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        outcome->putAside.append(target);
    }
    if (!outcome->problems.contains(problem))
        outcome->problems.append(problem);
}

// Volumes whose last part never came: once the wait is over they are given up like any
// incomplete set.
void ShareFiling::fileOrphanVolumes(const QStringList& names, FilingOutcome* outcome)
{
    QHash<QString, QStringList> sets; // the set's name without "ZIP", lower case -> volumes
    QSet<QString> lastParts;
    for (const QString& name : names) {
        const QString stem = name.left(name.size() - 3).toLower();
        if (IsPackageVolumeName(name))
            sets[stem].append(QDir(TempFolder(mHome)).filePath(name));
        else if (IsPackageName(name))
            lastParts.insert(stem);
    }
    for (auto set = sets.cbegin(); set != sets.cend(); ++set) {
        if (lastParts.contains(set.key()) || !WaitedLongEnough(set.value()))
            continue;
        const QString first = QFileInfo(set.value().first()).fileName();
        refuse(set.value(),
               QStringLiteral("O último volume do pacote \"%1\" não chegou; não foi recebido.")
                   .arg(first.left(first.size() - 3) + QStringLiteral("ZIP")),
               outcome);
    }
}

void ShareFiling::forgetOldRefused()
{
    const QDir aside(RefusedFolder(mHome));
    const QDateTime limit = QDateTime::currentDateTime().addDays(-kRefusedKeptDays);
    for (const QFileInfo& entry : aside.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.lastModified() < limit)
            QFile::remove(entry.filePath());
    }
}

} // namespace vevez

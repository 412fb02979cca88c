/*
 * Reads and changes the contact tables PastasPartilhadas and FavoritasPart through RunQuery and
 * Exec, passing every value bound, and keeps them in step with each contact's folder under the
 * shared root. Received rows are checked against the files actually in their folder. Rows with no
 * file are deleted, and names that differ only in case take the name on disk. Deleting a contact
 * trashes its folder before its rows go, and EnsureSharedFolders creates missing folders and
 * records their paths.
 */
#include "sharing/contacts.h"

#include "catalogue/catalogue.h"
#include "core/formats.h"
#include "core/utils.h"
#include "platform/trash.h"
#include "sharing/sharenames.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace vevez {

namespace {

// Reads columns by position, so it relies on both SELECTs in this file naming StarNumber,
// NomePartilha, Morada, SplitMail and MaxSplitMail in that order.
Contact ContactOf(const QSqlQuery& q)
{
    Contact c;
    c.number = q.value(0).toInt();
    c.name = q.value(1).toString();
    c.address = q.value(2).toString();
    c.splitMail = q.value(3).toBool();
    c.maxSplitMail = q.value(4).toDouble();
    return c;
}

} // namespace

QList<Contact> ListContacts(const QSqlDatabase& db)
{
    QList<Contact> contacts;
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT StarNumber, NomePartilha, Morada, SplitMail, MaxSplitMail"
                           " FROM PastasPartilhadas"));
    while (q.next())
        contacts.append(ContactOf(q));
    // Names compare by locale and without case, and equal names fall back to the number: "ana" (7)
    // and "Ana" (3) are equal by name, so contact 3 comes first.
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(contacts.begin(), contacts.end(), [&](const Contact& a, const Contact& b) {
        const int c = order.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.number < b.number;
    });
    return contacts;
}

Contact FindContact(const QSqlDatabase& db, int number)
{
    QSqlQuery q =
        RunQuery(db,
                 QStringLiteral("SELECT StarNumber, NomePartilha, Morada, SplitMail, MaxSplitMail"
                                " FROM PastasPartilhadas WHERE StarNumber = ?"),
                 {number});
    // With no row the result is a default Contact, whose number is -1.
    return q.next() ? ContactOf(q) : Contact();
}

QList<ReceivedPhoto> ListReceivedPhotos(const QSqlDatabase& db, int contact)
{
    QList<ReceivedPhoto> photos;
    QStringList vanished;
    QHash<QString, QStringList> folders; // names in each folder, for matching without case
    QSqlQuery q = RunQuery(
        db,
        QStringLiteral("SELECT file, extension, localpath, comment, thumb FROM FavoritasPart"
                       " WHERE user = ? AND received = 1 ORDER BY rowid"),
        {contact});
    while (q.next()) {
        ReceivedPhoto p;
        p.recorded = q.value(0).toString();
        p.diskName = ReceivedDiskName(p.recorded, q.value(1).toString());
        p.folder = q.value(2).toString();
        p.comment = q.value(3).toString();
        p.thumb = q.value(4).toByteArray();
        // Each folder is listed once per call and cached, so many rows in one folder cost one
        // directory read.
        if (!folders.contains(p.folder))
            folders.insert(p.folder, QDir(p.folder).entryList(QDir::Files));
        const QStringList& names = folders[p.folder];
        const auto found = std::find_if(names.begin(), names.end(), [&](const QString& n) {
            return n.compare(p.diskName, Qt::CaseInsensitive) == 0;
        });
        // A row whose file matches no name in its folder, even ignoring case, is left out and
        // gathered for deletion once the SELECT has been read through.
        if (found == names.end()) {
            vanished.append(p.recorded);
            continue;
        }
        // Names in the shared folders match without regard to case: the cell shows the
        // file's own name.
        if (!names.contains(p.diskName))
            p.diskName = *found;
        // Example: the row gives "img_1.jpg" and the folder holds "IMG_1.JPG", so the photo is
        // appended with diskName "IMG_1.JPG".
        photos.append(p);
    }
    // The DELETE matches on user, file and received = 1, so every received row of this contact
    // carrying that file value goes, duplicates included.
    for (const QString& file : std::as_const(vanished))
        Exec(db,
             QStringLiteral(
                 "DELETE FROM FavoritasPart WHERE user = ? AND file = ? AND received = 1"),
             {contact, file});
    return photos;
}

QString ReceivedComment(const QSqlDatabase& db, int contact, const QString& diskName)
{
    // Matched by the name on disk, which rows of older versions give only through their
    // extension; names in the shared folders match without regard to case.
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT file, extension, comment FROM FavoritasPart"
                                          " WHERE user = ? AND received = 1 ORDER BY rowid DESC"),
                           {contact});
    QString comment;
    bool found = false;
    // Rows come newest first. An exact name returns at once; otherwise the first case-insensitive
    // match, the newest, is kept. Example: newer "A.jpg" then older "a.jpg" with diskName "a.jpg"
    // gives the older row's comment by exact match.
    while (q.next()) {
        const QString name = ReceivedDiskName(q.value(0).toString(), q.value(1).toString());
        if (name == diskName)
            return q.value(2).toString();
        if (!found && name.compare(diskName, Qt::CaseInsensitive) == 0) {
            found = true;
            comment = q.value(2).toString();
        }
    }
    return comment;
}

bool ReplaceReceivedThumbnail(const QSqlDatabase& db, int contact, const QString& recorded,
                              const QByteArray& jpeg, QString* error)
{
    // Every received row of the contact with that file value gets the new thumbnail; the result
    // and *error come from Exec.
    return Exec(db,
                QStringLiteral("UPDATE FavoritasPart SET thumb = ? WHERE user = ? AND file = ?"
                               " AND received = 1"),
                {jpeg, contact, recorded}, error);
}

bool DeleteContact(const QSqlDatabase& db, int contact, const QString& home, QString* error)
{
    // The folder first: where the trash refuses it, the contact stays whole instead of
    // leaving its received files behind for the next contact given its number.
    const QString folder = ContactFolder(home, contact);
    // A contact with no folder on disk skips the trash and goes straight to removing its rows.
    if (QFileInfo(folder).isDir() && !platform::MoveToTrash(folder, error))
        return false;
    // The FavoritasPart rows go before the contact's own row, both under one Transaction whose
    // commit is checked before success is reported.
    Transaction transaction(db);
    if (!Exec(db, QStringLiteral("DELETE FROM FavoritasPart WHERE user = ?"), {contact}, error) ||
        !Exec(db, QStringLiteral("DELETE FROM PastasPartilhadas WHERE StarNumber = ?"), {contact},
              error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.failureText();
        return false;
    }
    return true;
}

bool EnsureSharedFolders(const QSqlDatabase& db, const QString& home, QString* error)
{
    // The shared root comes first; if it cannot be made, no contact folder is tried.
    if (!QDir().mkpath(SharedRoot(home))) {
        *error =
            QStringLiteral("Erro na criação de pasta partilhada.\rVerifique se o disco se encontra "
                           "protegido para escrita.");
        return false;
    }
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT StarNumber FROM PastasPartilhadas ORDER BY StarNumber"));
    // The numbers are read in full first, so the UPDATEs in the loop run only after this SELECT
    // has been read through.
    QList<int> numbers;
    while (q.next())
        numbers.append(q.value(0).toInt());
    for (int n : std::as_const(numbers)) {
        const QString folder = ContactFolder(home, n);
        // An existing folder is skipped, so its RootFolder is left as it is.
        if (QFileInfo(folder).isDir())
            continue;
        // A failed folder stops the walk: later contacts get no folder, and the function still
        // returns true.
        if (!QDir().mkpath(folder))
            break;
        Exec(db, QStringLiteral("UPDATE PastasPartilhadas SET RootFolder = ? WHERE StarNumber = ?"),
             {NormalFolderPath(folder), n});
    }
    return true;
}

QStringList ContactPhotoFiles(const QString& home, int contact)
{
    QStringList files;
    const QDir dir(ContactFolder(home, contact));
    // Names sort without case, and only supported images are kept, as full paths in the folder.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (IsSupportedImage(name))
            files.append(dir.filePath(name));
    }
    return files;
}

} // namespace vevez

/*
 * Reads and changes the catalogue tables of favourite music folders (PastasFavoritasMusic) and
 * their file entries (FavoritasMusic), linked by the folder's StarNumber stored in each entry's
 * stars column. Every statement goes through RunQuery or Exec with bound values, and a failure is
 * turned into text through the optional error pointer. Deleting a folder, and adding a batch of
 * files, each run inside one Transaction that is committed only at the end. Entry folders are
 * normalised by entryFolder, so the folder written when files are added matches the one built
 * later when trashed files are taken out.
 */
#include "musicfavourites.h"

#include "catalogue/catalogue.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vevez {
namespace {

// The error pointer is optional everywhere, so a null pointer simply drops the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Trims before and after the cut, so "  Rock  " becomes "Rock", and a name cut inside a run of
// spaces loses the trailing blanks too.
QString cleanName(const QString& name)
{
    return name.trimmed().left(kFavouriteFolderNameLength).trimmed();
}

QString emptyNameMessage()
{
    return QStringLiteral("Indique o nome da pasta de Músicas Favoritas.");
}

// The disk folder as entries keep it: no trailing separator (except the root).
QString entryFolder(const QString& folder)
{
    // Example: "/home/m/Music//" loses both trailing slashes and becomes "/home/m/Music"; a bare
    // "/" keeps its single character because the loop stops at size 1.
    QString clean = QDir::toNativeSeparators(folder);
    while (clean.size() > 1 && clean.endsWith(QDir::separator()))
        clean.chop(1);
    return clean;
}

} // namespace

QString MusicFavouriteFullPath(const QString& path, const QString& file)
{
    // An empty folder gives the file name alone; a folder that already ends in '/' or the native
    // separator is not given a second one, so "/music/" and "/music" both give "/music/a.mp3".
    if (path.isEmpty())
        return file;
    if (path.endsWith(u'/') || path.endsWith(QDir::separator()))
        return path + file;
    return path + QDir::separator() + file;
}

QList<FavouriteFolder> ListMusicFavouriteFolders(const QSqlDatabase& db, QString* error)
{
    QList<FavouriteFolder> folders;
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT StarNumber, NomeFavoritas FROM "
                                              "PastasFavoritasMusic ORDER BY NomeFavoritas, "
                                              "StarNumber"));
    // On a failed query the list comes back empty and the error text is set, so callers cannot
    // tell an empty catalogue from a failure unless they pass the pointer.
    if (q.lastError().isValid()) {
        setError(error, DatabaseFailureText(q.lastError()));
        return folders;
    }
    while (q.next())
        folders.append({q.value(0).toInt(), q.value(1).toString()});
    return folders;
}

int CountMusicFavouriteFolders(const QSqlDatabase& db)
{
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT count(*) FROM PastasFavoritasMusic"));
    // A failed or empty query yields 0 rather than an error.
    return q.next() ? q.value(0).toInt() : 0;
}

int AddMusicFavouriteFolder(const QSqlDatabase& db, const QString& name, QString* error)
{
    const QString clean = cleanName(name);
    if (clean.isEmpty()) {
        setError(error, emptyNameMessage());
        return -1;
    }
    QSqlQuery q = RunQuery(
        db, QStringLiteral("INSERT INTO PastasFavoritasMusic (NomeFavoritas) VALUES (?)"), {clean});
    // The new StarNumber comes from lastInsertId, so the table must assign it on insert.
    if (q.lastError().isValid()) {
        setError(error, DatabaseFailureText(q.lastError()));
        return -1;
    }
    return q.lastInsertId().toInt();
}

bool RenameMusicFavouriteFolder(const QSqlDatabase& db, int star, const QString& name,
                                QString* error)
{
    const QString clean = cleanName(name);
    if (clean.isEmpty()) {
        setError(error, emptyNameMessage());
        return false;
    }
    return Exec(db,
                QStringLiteral("UPDATE PastasFavoritasMusic SET NomeFavoritas = ? WHERE "
                               "StarNumber = ?"),
                {clean, star}, error);
}

bool DeleteMusicFavouriteFolder(const QSqlDatabase& db, int star, QString* error)
{
    Transaction transaction(db);
    // Entries go first, then the folder; if either statement fails the function returns before
    // commit(), so the transaction is never committed.
    if (!Exec(db, QStringLiteral("DELETE FROM FavoritasMusic WHERE stars = ?"), {star}, error) ||
        !Exec(db, QStringLiteral("DELETE FROM PastasFavoritasMusic WHERE StarNumber = ?"), {star},
              error))
        return false;
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return false;
    }
    return true;
}

QList<MusicRow> ListMusicFavourites(const QSqlDatabase& db, int star, QString* error)
{
    QList<MusicRow> rows;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT path, file, size FROM FavoritasMusic WHERE "
                                          "stars = ? ORDER BY stars, path, file"),
                           {star});
    if (q.lastError().isValid()) {
        setError(error, DatabaseFailureText(q.lastError()));
        return rows;
    }
    while (q.next()) {
        MusicRow row;
        row.folder = q.value(0).toString();
        row.name = q.value(1).toString();
        // Rows whose stored file name is not music are skipped here, not deleted from the
        // catalogue.
        if (!IsMusicFileName(row.name))
            continue;
        row.sizeText = q.value(2).toString().trimmed();
        const QString full = MusicFavouriteFullPath(row.folder, row.name);
        // Only files present on disk get a tag read; a missing one keeps a default-constructed
        // tag, which is what leaves its tag columns empty.
        row.missing = !QFileInfo(full).isFile();
        if (!row.missing)
            row.tag = ReadMusicTag(full);
        rows.append(std::move(row));
    }
    return rows;
}

int AddMusicFavourites(const QSqlDatabase& db, int star, const QString& folder,
                       const QList<MusicFavouriteInput>& files, QString* error)
{
    // Computed once, so every file of the batch is stored under the same normalised folder string.
    const QString path = entryFolder(folder);
    Transaction transaction(db);
    int added = 0;
    for (const MusicFavouriteInput& file : files) {
        const QString name = file.name.trimmed();
        if (name.isEmpty())
            continue;
        QSqlQuery found = RunQuery(db,
                                   QStringLiteral("SELECT 1 FROM FavoritasMusic WHERE stars = ? "
                                                  "AND path = ? AND file = ?"),
                                   {star, path, name});
        if (found.lastError().isValid()) {
            setError(error, DatabaseFailureText(found.lastError()));
            return -1;
        }
        // The check runs inside the open transaction, so a name given twice in the same list is
        // inserted once and counted once.
        if (found.next())
            continue;
        // Exec fills the error text itself; returning here skips commit(), so no file of the batch
        // is committed.
        if (!Exec(db,
                  QStringLiteral("INSERT INTO FavoritasMusic (stars, path, file, size) VALUES "
                                 "(?, ?, ?, ?)"),
                  {star, path, name, file.sizeText.trimmed()}, error))
            return -1;
        ++added;
    }
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return -1;
    }
    return added;
}

} // namespace vevez

namespace vevez {

MusicTrashReport TrashMusicFiles(const QSqlDatabase& db, const QStringList& files)
{
    MusicTrashReport report;
    for (const QString& file : files) {
        const QFileInfo info(file);
        // Paths that are not existing files are passed over without adding an error line.
        if (!info.isFile())
            continue;
        QString why;
        if (!platform::MoveToTrash(file, &why)) {
            report.errors << why;
            continue;
        }
        // Counted as soon as the file is in the trash, even if removing its entries fails below.
        ++report.trashed;
        QString error;
        // The folder is rebuilt the way AddMusicFavourites stores it, so the match is exact; there
        // is no stars condition, so the file leaves every favourite folder that holds it.
        if (!Exec(db, QStringLiteral("DELETE FROM FavoritasMusic WHERE path = ? AND file = ?"),
                  {entryFolder(QDir::toNativeSeparators(info.absolutePath())), info.fileName()},
                  &error))
            report.errors << QStringLiteral("\"%1\" foi para a Reciclagem, mas não foi possível "
                                            "retirá-lo das Músicas Favoritas: %2")
                                 .arg(info.fileName(), error);
    }
    return report;
}

} // namespace vevez

/*
 * Keeps catalogue rows in step with changes on disk. Folder renames and deletions rewrite or drop
 * every row whose path lies inside the folder in the index table and the two favourites tables,
 * chosen by a bit mask; single item renames and removals are applied as one batch. Each call that
 * writes runs in its own transaction. FolderRenameQueue gathers folder renames, writes them
 * together in apply(), and follow() maps a path through the queued renames in the order they were
 * added.
 */
#include "pathfollow.h"

#include "catalogue.h"
#include "core/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vevez {

namespace {

// Bit t of a tables mask selects entry t here, so bit 0 is AuxThumb and bit 1 Favoritas.
const char* const kTableNames[] = {"AuxThumb", "Favoritas", "FavoritasMusic"};

// SQLite counts characters (code points) in substr(); QString counts UTF-16 units.
int characterCount(const QString& text)
{
    return int(text.toUcs4().size());
}

bool run(QSqlQuery& query, const QString& sql, const QList<QVariant>& values, QString* error)
{
    if (!query.prepare(sql)) {
        if (error)
            *error = DatabaseFailureText(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    // Exec fills error on failure.
    return Exec(query, error);
}

// The folder condition's bind values go after the given ones, matching placeholder order: the SET
// values come first in the statement, then those of the WHERE.
QList<QVariant> withInside(QList<QVariant> values, const QString& folder)
{
    for (const QVariant& v : InsideFolderValues(folder))
        values << v;
    return values;
}

bool renameIn(QSqlQuery& query, const QString& from, const QString& to, unsigned tables,
              QString* error)
{
    for (int t = 0; t < 3; ++t) {
        if (!(tables & (1u << t)))
            continue;
        // The index keeps one row per (path, file): a row already at the destination
        // describes a file that is no longer there, so the moving row replaces it.
        const QString verb =
            t == 0 ? QStringLiteral("UPDATE OR REPLACE") : QStringLiteral("UPDATE");
        const QString sql = QStringLiteral("%1 %2 SET path = ? || substr(path, ?) WHERE %3")
                                .arg(verb, QLatin1String(kTableNames[t]),
                                     InsideFolderCondition(QStringLiteral("path")));
        // substr is 1-based, so count + 1 starts right after the old folder: with from "X:\a" (4
        // characters) a path "X:\a\b" keeps "\b" and gets to in front.
        if (!run(query, sql, withInside({to, characterCount(from) + 1}, from), error))
            return false;
    }
    return true;
}

} // namespace

QString ReplaceFolderPrefix(const QString& path, const QString& oldFolder, const QString& newFolder)
{
    const QString from = NormalFolderPath(oldFolder);
    // The folder itself is replaced whole; anything else must start with the folder plus a
    // backslash, so "X:\ab" is not taken as inside "X:\a".
    if (path == from)
        return NormalFolderPath(newFolder);
    const QString prefix = WithTrailingBackslash(from);
    if (!path.startsWith(prefix))
        return path;
    return WithTrailingBackslash(NormalFolderPath(newFolder)) + path.mid(prefix.size());
}

bool RenameFolderInCatalogue(const QSqlDatabase& db, const QString& oldFolder,
                             const QString& newFolder, unsigned tables, QString* error)
{
    const QString from = NormalFolderPath(oldFolder);
    const QString to = NormalFolderPath(newFolder);
    // Empty or identical folders succeed without touching the database.
    if (from.isEmpty() || to.isEmpty() || from == to)
        return true;
    Transaction transaction(db);
    QSqlQuery query(db);
    if (!renameIn(query, from, to, tables, error))
        return false;
    return transaction.commit();
}

bool DeleteFolderFromCatalogue(const QSqlDatabase& db, const QString& folder, unsigned tables,
                               QString* error)
{
    const QString path = NormalFolderPath(folder);
    // An empty path deletes nothing rather than matching every row.
    if (path.isEmpty())
        return true;
    Transaction transaction(db);
    QSqlQuery query(db);
    for (int t = 0; t < 3; ++t) {
        if (!(tables & (1u << t)))
            continue;
        const QString sql =
            QStringLiteral("DELETE FROM %1 WHERE %2")
                .arg(QLatin1String(kTableNames[t]), InsideFolderCondition(QStringLiteral("path")));
        if (!run(query, sql, withInside({}, path), error))
            return false;
    }
    return transaction.commit();
}

bool ApplyItemChangesToCatalogue(const QSqlDatabase& db, const QList<ItemChange>& changes,
                                 QString* error)
{
    if (changes.isEmpty())
        return true;
    Transaction transaction(db);
    // Four prepared statements for the whole batch: a storm of thousands of renames is
    // one commit, not thousands.
    QSqlQuery deleteFav(db), deleteMusic(db), renameFav(db), renameMusic(db), renameIndex(db);
    const bool prepared =
        deleteFav.prepare(QStringLiteral("DELETE FROM Favoritas WHERE path = ? AND file = ?")) &&
        deleteMusic.prepare(
            QStringLiteral("DELETE FROM FavoritasMusic WHERE path = ? AND file = ?")) &&
        renameFav.prepare(QStringLiteral(
            "UPDATE Favoritas SET path = ?, file = ? WHERE path = ? AND file = ?")) &&
        renameMusic.prepare(QStringLiteral(
            "UPDATE FavoritasMusic SET path = ?, file = ? WHERE path = ? AND file = ?")) &&
        renameIndex.prepare(QStringLiteral(
            "UPDATE OR REPLACE AuxThumb SET path = ?, file = ? WHERE path = ? AND file = ?"));
    if (!prepared) {
        if (error)
            *error = DatabaseFailureText(deleteFav.lastError());
        return false;
    }
    for (const ItemChange& change : changes) {
        const QFileInfo old(change.path);
        const QString folder = NormalFolderPath(old.path());
        const QString name = old.fileName();
        // An empty newPath marks a removal: only the two favourites tables lose rows, and AuxThumb
        // is left as it is.
        if (change.newPath.isEmpty()) {
            for (QSqlQuery* q : {&deleteFav, &deleteMusic}) {
                BindAll(*q, {folder, name});
                if (!Exec(*q, error))
                    return false;
            }
            continue;
        }
        const QFileInfo now(change.newPath);
        const QString newFolder = NormalFolderPath(now.path());
        // The index statement uses OR REPLACE so a stale row already at the new path and name
        // gives way, as in renameIn.
        for (QSqlQuery* q : {&renameFav, &renameMusic, &renameIndex}) {
            BindAll(*q, {newFolder, now.fileName(), folder, name});
            if (!Exec(*q, error))
                return false;
        }
    }
    return transaction.commit();
}

void FolderRenameQueue::add(const QString& oldFolder, const QString& newFolder)
{
    // Paths are stored normalised so apply and follow compare the same forms.
    mRenames.append({NormalFolderPath(oldFolder), NormalFolderPath(newFolder)});
}

bool FolderRenameQueue::apply(const QSqlDatabase& db, QString* error)
{
    if (mRenames.isEmpty())
        return true;
    Transaction transaction(db);
    QSqlQuery query(db);
    // Renames are applied in the order added, so a folder renamed twice ends up under its last
    // name; pairs with from equal to to are skipped.
    for (const auto& [from, to] : mRenames)
        if (from != to && !renameIn(query, from, to, FollowAll, error))
            return false;
    if (!transaction.commit()) {
        if (error)
            *error = transaction.failureText();
        return false;
    }
    // The queue is cleared only after a successful commit, so a failed apply keeps every rename
    // for another try.
    mRenames.clear();
    return true;
}

QString FolderRenameQueue::follow(const QString& path) const
{
    QString result = path;
    // Renames chain: after "a" to "b" then "b" to "c", a path inside "a" comes out inside "c".
    for (const auto& [from, to] : mRenames)
        result = ReplaceFolderPrefix(result, from, to);
    return result;
}

} // namespace vevez

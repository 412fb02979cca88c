/*
 * Finds favourites of the photo or music table whose file no longer exists, looks for the first
 * file of each missing name under a chosen folder tree, and moves the rows to where the file now
 * lies. FindMissingLinks gives the missing rows, whose file names feed FindFirstMatches.
 * ApplyLinkRepair then takes both the list and the name-to-path map, moving the found rows and
 * optionally deleting the rest in one transaction. The walk reads directories with opendir/readdir
 * and compares names as raw file system bytes.
 */
#include "linkrepair.h"

#include "catalogue.h"
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace vevez {

namespace {

// Any pass other than Photos maps to the music favourites table.
QString tableOf(RepairPass pass)
{
    return pass == RepairPass::Photos ? QStringLiteral("Favoritas")
                                      : QStringLiteral("FavoritasMusic");
}

} // namespace

QList<MissingLink> FindMissingLinks(const QSqlDatabase& db, RepairPass pass, QString* error)
{
    QList<MissingLink> missing;
    QSqlQuery query(db);
    // Ordering by rowid keeps stored row order; rows with the same folder and file are not merged
    // into one entry.
    if (!query.exec(
            QStringLiteral("SELECT path, file FROM %1 ORDER BY rowid").arg(tableOf(pass)))) {
        // A failed query still returns an empty list, so only error tells failure apart from
        // nothing missing.
        if (error)
            *error = DatabaseFailureText(query.lastError());
        return missing;
    }
    while (query.next()) {
        const QString folder = query.value(0).toString();
        const QString file = query.value(1).toString();
        // Rows with an empty file name are never reported as missing.
        if (file.isEmpty())
            continue;
        // QFileInfo::exists is also true for a folder, so a folder of that name counts as present.
        if (!QFileInfo::exists(WithTrailingBackslash(folder) + file))
            missing.append({folder, file});
    }
    return missing;
}

QHash<QString, QString> FindFirstMatches(const QString& root, const QSet<QString>& names,
                                         const std::function<void(const QString&)>& onFolder,
                                         const std::atomic<bool>* cancel)
{
    QHash<QString, QString> matches;
    // With no names, returns at once without calling onFolder.
    if (names.isEmpty())
        return matches;
    // Names are compared as the file system's bytes: a name that is not valid UTF-8
    // still matches only itself.
    QHash<QByteArray, QString> wanted;
    for (const QString& name : names)
        wanted.insert(QFile::encodeName(name), name);
    // The root is cleaned before encoding, so a trailing separator is dropped and does not double
    // up in the prefix below.
    QByteArray start = QFile::encodeName(QDir::cleanPath(QDir::fromNativeSeparators(root)));
    // Folders still to enter, the next one last (a stack keeps the depth-first order).
    QList<QByteArray> pending{start};
    QList<QByteArray> subfolders;
    // Stops as soon as every wanted name has a match.
    while (!pending.isEmpty() && matches.size() < wanted.size()) {
        if (cancel && cancel->load())
            break;
        const QByteArray folder = pending.takeLast();
        // onFolder is called before opening, so a folder that cannot be opened is still announced.
        if (onFolder)
            onFolder(QDir::toNativeSeparators(QFile::decodeName(folder)));
        DIR* dir = opendir(folder.constData());
        if (!dir)
            continue;
        // The check keeps a root of "/" from yielding "//name".
        const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
        subfolders.clear();
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            // Skips "." and "..".
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = entry->d_type;
            const QByteArray full = prefix + name;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (lstat(full.constData(), &st) != 0)
                    continue;
                // Anything neither folder nor regular file is treated as a link, and the stat
                // below then drops it unless it leads to a regular file.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_DIR) {
                // Hidden folders are not entered, but hidden files are still matched.
                if (name[0] != '.')
                    subfolders << full;
                continue;
            }
            if (type == DT_LNK) {
                // A link to a file counts as the file; a link to a folder is not entered.
                struct stat st;
                // stat follows the link, so a link to a folder fails S_ISREG and is never entered.
                if (stat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
            } else if (type != DT_REG) {
                continue;
            }
            const auto it = wanted.constFind(QByteArray(name));
            // Within one folder a name occurs once, so the first folder holding it wins.
            if (it != wanted.constEnd() && !matches.contains(it.value()))
                matches.insert(it.value(), QDir::toNativeSeparators(QFile::decodeName(full)));
        }
        closedir(dir);
        // Descending order plus takeLast enters the smallest name first: children "b" and "a" are
        // stored as b, a, "a" is popped, and its own subfolders are pushed after "b" so they are
        // walked before it.
        std::sort(subfolders.begin(), subfolders.end(), std::greater<QByteArray>());
        pending += subfolders;
    }
    return matches;
}

bool ApplyLinkRepair(const QSqlDatabase& db, RepairPass pass, const QList<MissingLink>& missing,
                     const QHash<QString, QString>& matches, bool remove, RepairResult* result,
                     QString* error)
{
    RepairResult counts;
    counts.missing = int(missing.size());
    // Every update and delete runs under this one transaction, and each early return skips the
    // commit.
    Transaction transaction(db);
    QSqlQuery move(db), drop(db);
    if (!move.prepare(QStringLiteral("UPDATE %1 SET path = ? WHERE path = ? AND file = ?")
                          .arg(tableOf(pass))) ||
        !drop.prepare(
            QStringLiteral("DELETE FROM %1 WHERE path = ? AND file = ?").arg(tableOf(pass)))) {
        if (error)
            *error = DatabaseFailureText(move.lastError());
        return false;
    }
    QList<const MissingLink*> notFound;
    for (const MissingLink& link : missing) {
        // Matches are keyed by file name only, so entries with the same name from different
        // favourite folders all move to that one match.
        const auto it = matches.constFind(link.file);
        if (it == matches.constEnd()) {
            notFound << &link;
            continue;
        }
        // Every favourite of that folder and name moves at once; a second entry of the
        // same file finds nothing left to move, and counts as found all the same.
        BindAll(move, {NormalFolderPath(QFileInfo(it.value()).path()), link.folder, link.file});
        if (!Exec(move, error))
            return false;
        // found counts list entries, not rows changed.
        ++counts.found;
    }
    if (remove) {
        for (const MissingLink* link : notFound) {
            BindAll(drop, {link->folder, link->file});
            if (!Exec(drop, error))
                return false;
            // removed counts rows, so a second entry of an already deleted folder and name adds
            // zero.
            counts.removed += drop.numRowsAffected();
        }
    }
    if (!transaction.commit()) {
        if (error)
            *error = transaction.failureText();
        return false;
    }
    // result is written only after a successful commit.
    if (result)
        *result = counts;
    return true;
}

} // namespace vevez

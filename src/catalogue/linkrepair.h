#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// Favourite link repair: favourites whose file is gone are looked for by name under a
// folder the user chooses, and moved to where the file is now.

namespace vevez {

enum class RepairPass { Photos, Music };

// A favourite row whose file does not exist: its folder (as stored) and file name.
struct MissingLink
{
    QString folder;
    QString file;
};

// The favourites of the pass whose file is missing, in the catalogue's row order (one
// entry per row: the same file in two favourite folders is two entries).
QList<MissingLink> FindMissingLinks(const QSqlDatabase& db, RepairPass pass,
                                    QString* error = nullptr);

// One walk of the tree under root that finds, for each wanted name, the first file of
// that name. The order of the walk decides which copy is "first": a folder's files
// are looked at before its subfolders, and subfolders are entered one after the other
// in the byte order of their names, each wholly before the next (so "/r/a/x.jpg"
// comes before "/r/b/x.jpg", and "/r/x.jpg" before both). Hidden folders and links to
// folders are not entered. The walk ends early once every name is found.
//
// onFolder is called with each folder entered (from the thread that walks); cancel is
// read between folders. Returns name -> full path of the first match.
QHash<QString, QString> FindFirstMatches(const QString& root, const QSet<QString>& names,
                                         const std::function<void(const QString&)>& onFolder,
                                         const std::atomic<bool>* cancel = nullptr);

struct RepairResult
{
    int missing = 0;
    int found = 0;
    int removed = 0;
};

// Moves each missing favourite to the folder of the match of its name (every favourite
// of that folder and name, in every favourite folder), and, when remove is set, deletes
// the rows of those that were not found. One transaction.
bool ApplyLinkRepair(const QSqlDatabase& db, RepairPass pass, const QList<MissingLink>& missing,
                     const QHash<QString, QString>& matches, bool remove, RepairResult* result,
                     QString* error = nullptr);

} // namespace vevez

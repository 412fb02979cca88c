#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

// Keeping the catalogue's paths in step with files and folders renamed, moved or
// deleted outside Vevez. Every rewrite is a few statements over the rows inside a
// folder (the folder itself or below it, never a sibling that merely starts with the
// same letters), run in one transaction.

namespace vevez {

// The tables holding paths that follow the file system.
enum FollowTable : unsigned {
    FollowIndex = 1,           // AuxThumb
    FollowFavourites = 2,      // Favoritas
    FollowMusicFavourites = 4, // FavoritasMusic
    FollowAll = 7,
};

// Rewrites the paths inside oldFolder to lie inside newFolder in the chosen tables.
// Index rows already present at a destination give way to the rows that moved there.
bool RenameFolderInCatalogue(const QSqlDatabase& db, const QString& oldFolder,
                             const QString& newFolder, unsigned tables = FollowAll,
                             QString* error = nullptr);

// Removes the rows inside the folder from the chosen tables.
bool DeleteFolderFromCatalogue(const QSqlDatabase& db, const QString& folder, unsigned tables,
                               QString* error = nullptr);

// One file deleted (newPath empty) or renamed or moved: its photo and music favourites
// are deleted or follow it. A renamed file's photo-index row follows it too (its
// thumbnail and EXIF values are the same photo's); a deleted file's index row stays.
struct ItemChange
{
    QString path;
    QString newPath;
};
bool ApplyItemChangesToCatalogue(const QSqlDatabase& db, const QList<ItemChange>& changes,
                                 QString* error = nullptr);

// The folder renames remembered between ticks of the deferred step. Unlike a single
// remembered pair, every rename is kept and applied in order, so that two folders
// renamed within one tick (or one folder renamed twice) all reach the catalogue.
class FolderRenameQueue
{
public:
    void add(const QString& oldFolder, const QString& newFolder);
    bool isEmpty() const { return mRenames.isEmpty(); }
    const QList<QPair<QString, QString>>& renames() const { return mRenames; }
    // Applies every remembered rename in one transaction and forgets them; on failure
    // nothing is written and they stay for the next try.
    bool apply(const QSqlDatabase& db, QString* error = nullptr);
    // Where a path stands once the remembered renames are applied.
    QString follow(const QString& path) const;

private:
    QList<QPair<QString, QString>> mRenames;
};

// The folder that path equals or lies in, after replacing oldFolder by newFolder; path
// itself when it is not inside oldFolder.
QString ReplaceFolderPrefix(const QString& path, const QString& oldFolder,
                            const QString& newFolder);

} // namespace vevez

#pragma once

#include "favourites/favourites.h"
#include "musiclist.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Favourite folders of music (PastasFavoritasMusic) and their entries (FavoritasMusic):
// what the tree tvFavMusic, the editor TFFavMusic, the drop-down menu of btFavMusicas
// and "Apagar" do to the catalogue. Values are bound, never spliced into the SQL, so a
// name with an apostrophe or a slash is stored as it is.

namespace vevez {

// Ordered by name, then by number (two folders may share a name).
QList<FavouriteFolder> ListMusicFavouriteFolders(const QSqlDatabase& db, QString* error = nullptr);
int CountMusicFavouriteFolders(const QSqlDatabase& db);

// The editor's operations. Names are trimmed and cut to 30 characters; an empty name is
// refused with a Portuguese message. Add returns the new number, or -1.
int AddMusicFavouriteFolder(const QSqlDatabase& db, const QString& name, QString* error = nullptr);
bool RenameMusicFavouriteFolder(const QSqlDatabase& db, int star, const QString& name,
                                QString* error = nullptr);
// The folder and all its entries, in one transaction.
bool DeleteMusicFavouriteFolder(const QSqlDatabase& db, int star, QString* error = nullptr);

// The entries of a folder that name music files, ordered by folder then file name,
// with their tags read from disk and the size stored when they were added. An entry
// whose file is gone is kept, marked missing, with empty tag columns.
QList<MusicRow> ListMusicFavourites(const QSqlDatabase& db, int star, QString* error = nullptr);

struct MusicFavouriteInput
{
    QString name;     // file name with extension
    QString sizeText; // the size column as shown
};

// Adds the files of one disk folder to a favourite folder. A file already in the
// favourite folder from the same disk folder is left as it is; all in one transaction.
// Returns how many were added, or -1 on a catalogue error.
int AddMusicFavourites(const QSqlDatabase& db, int star, const QString& folder,
                       const QList<MusicFavouriteInput>& files, QString* error = nullptr);

// The full file name of an entry: the folder, one separator, the file.
QString MusicFavouriteFullPath(const QString& path, const QString& file);

} // namespace vevez

namespace vevez {

struct MusicTrashReport
{
    int trashed = 0;
    QStringList errors; // one Portuguese line per file that stayed
};

// "Apagar" on a disk folder of music: each file that exists goes to the desktop trash
// and, once it is there, its favourite entries (same folder and name) go too. Files
// that could not be moved keep their entries.
MusicTrashReport TrashMusicFiles(const QSqlDatabase& db, const QStringList& files);

} // namespace vevez

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// Favourite folders and what they hold: the catalogue side of the "Favoritas" tab,
// of the favourite-folder editor and of "Apagar". Every value reaches SQL bound, and
// every change that touches more than one row is one transaction.

namespace vevez {

// PastasFavoritas.local
enum class FavouriteKind { Internet = 0, Photos = 1 };

inline constexpr int kFavouriteFolderNameLength = 30; // NomeFavoritas
inline constexpr int kFavouriteThumbWidth = 150;

struct FavouriteFolder
{
    int starNumber = -1;
    QString name;
};

// Parallel to the nodes of the favourite tree that was filled last: entry i is the
// star number of the node with absolute index i. A node's folder is always found here,
// never through its caption (two folders may share a name).
class StarList
{
public:
    void clear() { mStars.clear(); }
    void append(int star) { mStars.append(star); }
    // -1 for an index that has no node.
    int starAt(int nodeIndex) const
    {
        return nodeIndex >= 0 && nodeIndex < mStars.size() ? mStars[nodeIndex] : -1;
    }
    int size() const { return static_cast<int>(mStars.size()); }

private:
    QVector<int> mStars;
};

// Folders of one kind, ordered by name (then by number, so equal names keep a stable
// order). Empty on error, with the driver's message in *error.
QList<FavouriteFolder> ListFavouriteFolders(const QSqlDatabase& db, FavouriteKind kind,
                                            QString* error = nullptr);
int CountFavouriteFolders(const QSqlDatabase& db);
int CountFavouriteFolders(const QSqlDatabase& db, FavouriteKind kind);
// Internet favourites of the folder whose page changed since the user last opened it.
int CountChangedInternetFavourites(const QSqlDatabase& db, int star);

// Fills the star list from the folders as a tree fills its nodes.
void FillStarList(StarList& stars, const QList<FavouriteFolder>& folders);

// The folder editor's operations. The name is trimmed and cut to 30 characters; an
// empty name is refused with a Portuguese message. Returns the new star number, or -1.
int AddFavouriteFolder(const QSqlDatabase& db, FavouriteKind kind, const QString& name,
                       QString* error = nullptr);
bool RenameFavouriteFolder(const QSqlDatabase& db, int star, const QString& name,
                           QString* error = nullptr);
// Deletes the folder and every favourite (photo or internet, by the folder's kind) that
// carries its number, all in one transaction: either everything goes or nothing does.
bool DeleteFavouriteFolder(const QSqlDatabase& db, int star, QString* error = nullptr);

struct PhotoFavourite
{
    QString path; // the photo's folder, without a trailing separator
    QString file;
    QByteArray thumb; // JPEG bytes
    QString fullPath() const;
};

struct InternetFavourite
{
    QString descricao;
    QString url;
    QByteArray thumb;
    bool changed = false;
};

// Ordered by path, then file; read from the catalogue alone, so the list shows even
// when the disk holding the photos is not there.
QList<PhotoFavourite> ListPhotoFavourites(const QSqlDatabase& db, int star,
                                          QString* error = nullptr);
QList<InternetFavourite> ListInternetFavourites(const QSqlDatabase& db, int star,
                                                QString* error = nullptr);

// The favourite's own thumbnail: the photo read at 800 pixels, reduced to 150 pixels
// wide with the fast linear filter, as a progressive JPEG (quality 80, 72 dpi). A
// missing or unreadable photo gets the placeholder picture instead.
QByteArray FavouriteThumbnail(const QString& photoPath);
// The picture standing for a photo that could not be read: a dark frame with a
// crossed-out landscape, clearly not a photo.
QImage MissingPhotoPlaceholder(const QSize& size = QSize(kFavouriteThumbWidth, 113));

// Stores one photo as a favourite of the folder: one trailing separator is removed
// from the folder; an existing row for the same photo in the same folder is replaced
// (one transaction, so a failure keeps the old row). The companion ".THM" file's bytes
// go into auxexif when it exists. The row is written even when the photo is missing.
bool AddPhotoToFavouriteFolder(const QSqlDatabase& db, int star, const QString& folder,
                               const QString& name, QString* error = nullptr);

// The stored companion bytes (the ".THM" file) of a favourite; empty when none.
QByteArray PhotoFavouriteCompanion(const QSqlDatabase& db, int star, const QString& folder,
                                   const QString& name);

// A turned photo: every favourite of it, in any folder, gets its stored thumbnail
// replaced by the one given.
bool ReplaceFavouriteThumbnails(const QSqlDatabase& db, const QString& folder, const QString& name,
                                const QByteArray& jpeg, QString* error = nullptr);

// "Apagar" on the favourite views. Each deletes the given favourites of one folder in
// one transaction.
struct PhotoKey
{
    QString path;
    QString file;
};
bool DeletePhotoFavourites(const QSqlDatabase& db, int star, const QList<PhotoKey>& photos,
                           QString* error = nullptr);
bool DeleteInternetFavourites(const QSqlDatabase& db, int star, const QStringList& descricoes,
                              QString* error = nullptr);
bool DeleteMusicFavourites(const QSqlDatabase& db, int star, const QStringList& files,
                           QString* error = nullptr);

// Received files of a contact: each file that still exists in the contact's shared
// folder (its disk name: ReceivedDiskName) is moved to the trash, then the rows
// (received only) of the files that are gone are deleted. Returns false when the
// catalogue refused; *notTrashed gets, for every file that exists but could not be moved
// (and keeps its row), the sentence that says why.
bool DeleteReceivedFiles(const QSqlDatabase& db, int user, const QString& sharedFolder,
                         const QStringList& files, QStringList* notTrashed = nullptr,
                         QString* error = nullptr);

} // namespace vevez

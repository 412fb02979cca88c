#pragma once

#include "browse/thumbcell.h"
#include "favourites/favourites.h"

#include <QList>
#include <QSqlDatabase>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace vevez {

// One sub-tab of "Favoritas" ("Locais" or "Internet"): the tree of favourite folders
// with its star list, and the button that opens the folder editor.
class FavouriteTab : public QWidget
{
    Q_OBJECT

public:
    FavouriteTab(FavouriteKind kind, QWidget* parent = nullptr);

    void setDatabase(QSqlDatabase db) { mDb = std::move(db); }
    FavouriteKind kind() const { return mKind; }

    // Rebuilds the tree and the star list from the catalogue; true when the kind has at
    // least one folder.
    bool FillFavouriteFolderTree();
    // The star number of the selected node (found through the star list), or -1.
    int selectedStar() const;
    // The caption of the selected node.
    QString selectedName() const;
    void selectFirst();
    const StarList& stars() const { return mStars; }

    QTreeWidget* tree = nullptr;      // tvFavLoc or tvFavNet
    QPushButton* btNewFav = nullptr;  // btNewFavLoc or btNewFavNet
    QPushButton* btNewLink = nullptr; // internet only: "Criar nova Favorita"

signals:
    void selectionChanged();
    void editFoldersRequested();

private:
    FavouriteKind mKind;
    QSqlDatabase mDb;
    StarList mStars;
};

// The cells of a folder's favourites in the thumbnail view: a photo favourite shows its
// stored thumbnail and carries the photo's full path, with its folder on top and its
// name below; an
// internet favourite its address as file name and its description below.
QList<ThumbCell> PhotoFavouriteCells(const QList<PhotoFavourite>& favourites);
QList<ThumbCell> InternetFavouriteCells(const QList<InternetFavourite>& favourites);

// The folder icons of the trees: closed (image 7), open (image 8), changed mark (13).
QIcon FavouriteFolderIcon(bool open);
QIcon FavouriteChangedIcon();

} // namespace vevez

#pragma once

#include <QList>
#include <QSet>
#include <QString>

// What the thumbnail context menu holds and which items are enabled, decided without
// any widget; the menu itself is built from this list each time it opens.

namespace vevez {

enum class ThumbPage { Pastas, Favoritas, Partilha };

struct FavouriteFolderItem
{
    int starNumber = 0;
    QString name;
};

struct ThumbMenuState
{
    ThumbPage page = ThumbPage::Pastas;
    bool internetFavourites = false; // PageFav on "Internet"
    bool chronologicalView = false;
    bool thumbnailsPresent = false;
    int selectedCount = 0;
    bool externalEditorPresent = false;
    bool filesMarked = false; // files marked for copying or moving
    // The current cell's file made the decoder fail: "Tentar ler de novo" is offered.
    bool decoderFailure = false;
    QList<FavouriteFolderItem> favouriteFolders; // photo folders, by name
    // Items whose command the window can run now; every other item is shown disabled.
    QSet<QString> available;
};

struct ThumbMenuItem
{
    QString id; // objectName of the action; empty for a separator
    QString caption;
    int image = -1; // index into the program's image list; -1 for none
    bool enabled = false;
    int tag = 0; // star number of a favourite folder item
    QList<ThumbMenuItem> children;

    bool isSeparator() const { return id.isEmpty(); }
};

QList<ThumbMenuItem> ThumbMenuItems(const ThumbMenuState& state);

} // namespace vevez

/*
 * Builds the favourite-folder tree of one kind, paints its folder icons in code, and turns stored
 * favourites into thumbnail-view cells. FillFavouriteFolderTree clears the tree and the star list
 * together and fills both from the same folder list, so top-level node i and star entry i always
 * describe the same folder. selectedStar depends on that match, mapping the current node's
 * top-level index through the star list. The tree reads the catalogue given by setDatabase, and
 * the tree's currentItemChanged is relayed as selectionChanged.
 */
#include "favouritetab.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace vevez {
namespace {

// Ten points, 36 degrees (pi/5) apart, alternating between the outer radius (even i) and the inner
// radius (odd i). Starting at -pi/2 puts the first outer point straight above the centre, giving
// an upright five-pointed star.
QPainterPath starPath(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// A 16x16 transparent pixmap with a folder body and tab, and a star in the lower right. The open
// state only changes the folder to a lighter fill.
QPixmap folderPixmap(bool open, QColor mark)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(open ? QColor(255, 220, 110) : QColor(240, 195, 70));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    // Outer radius 4.5 around (10.5, 9.5) keeps the star inside the 16-pixel square.
    p.drawPath(starPath(QPointF(10.5, 9.5), 4.5, 2));
    return pixmap;
}

} // namespace

QIcon FavouriteFolderIcon(bool open)
{
    return QIcon(folderPixmap(open, QColor(210, 60, 30)));
}

// The closed folder with a green, white-edged dot at its lower left. It is a single image with no
// open variant.
QIcon FavouriteChangedIcon()
{
    QPixmap pixmap = folderPixmap(false, QColor(210, 60, 30));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(30, 150, 40));
    p.drawEllipse(QPointF(4, 11), 3.5, 3.5);
    return QIcon(pixmap);
}

// The tree is a flat list with no header and no root decoration. Object names differ by kind so
// both tabs can be told apart.
FavouriteTab::FavouriteTab(FavouriteKind kind, QWidget* parent) : QWidget(parent), mKind(kind)
{
    const bool photos = kind == FavouriteKind::Photos;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    tree = new QTreeWidget(this);
    tree->setObjectName(photos ? QStringLiteral("tvFavLoc") : QStringLiteral("tvFavNet"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    layout->addWidget(tree, 1);
    btNewFav = new QPushButton(QStringLiteral("Pastas de Favoritas"), this);
    btNewFav->setObjectName(photos ? QStringLiteral("btNewFavLoc") : QStringLiteral("btNewFavNet"));
    layout->addWidget(btNewFav);
    if (!photos) {
        // Making internet favourites belongs to the internet favourites window; the
        // command stays visible and disabled here.
        btNewLink = new QPushButton(QStringLiteral("Criar nova Favorita"), this);
        btNewLink->setObjectName(QStringLiteral("btNewLink"));
        btNewLink->setEnabled(false);
        layout->addWidget(btNewLink);
    }
    connect(tree, &QTreeWidget::currentItemChanged, this, &FavouriteTab::selectionChanged);
    connect(btNewFav, &QPushButton::clicked, this, &FavouriteTab::editFoldersRequested);
}

bool FavouriteTab::FillFavouriteFolderTree()
{
    // Blocked so that clearing and refilling do not emit currentItemChanged, and therefore
    // selectionChanged, for each passing current item.
    const QSignalBlocker blocker(tree);
    tree->clear();
    mStars.clear();
    const QList<FavouriteFolder> folders = ListFavouriteFolders(mDb, mKind);
    // On an empty kind or a query error, the tree and the star list are both left empty.
    if (folders.isEmpty())
        return false;
    // The star list and the nodes come from the same list in the same order, which keeps node
    // index and star entry aligned.
    FillStarList(mStars, folders);
    for (const FavouriteFolder& folder : folders) {
        auto* node = new QTreeWidgetItem(tree, {folder.name});
        // Internet folders cost one count query each. A folder with changed pages shows the
        // changed icon instead of the closed/open pair.
        if (mKind == FavouriteKind::Internet &&
            CountChangedInternetFavourites(mDb, folder.starNumber) > 0) {
            node->setIcon(0, FavouriteChangedIcon());
        } else {
            QIcon icon;
            // Normal mode shows the closed folder and Selected mode the open one, so the selected
            // node appears opened.
            icon.addPixmap(FavouriteFolderIcon(false).pixmap(16), QIcon::Normal, QIcon::Off);
            icon.addPixmap(FavouriteFolderIcon(true).pixmap(16), QIcon::Selected, QIcon::Off);
            node->setIcon(0, icon);
        }
    }
    return true;
}

int FavouriteTab::selectedStar() const
{
    QTreeWidgetItem* item = tree->currentItem();
    // All nodes are top-level, so the top-level index is the star-list index. starAt turns any
    // stray index into -1.
    return item ? mStars.starAt(tree->indexOfTopLevelItem(item)) : -1;
}

QString FavouriteTab::selectedName() const
{
    QTreeWidgetItem* item = tree->currentItem();
    return item ? item->text(0) : QString();
}

void FavouriteTab::selectFirst()
{
    // Does nothing on an empty tree. Signals are not blocked here, so selectionChanged fires.
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

// Built from the catalogue rows alone. The thumbnail is the stored JPEG, so nothing is read from
// disk.
QList<ThumbCell> PhotoFavouriteCells(const QList<PhotoFavourite>& favourites)
{
    QList<ThumbCell> cells;
    for (const PhotoFavourite& f : favourites) {
        ThumbCell cell;
        cell.fileName = f.fullPath();
        cell.topText = f.path;
        cell.bottomText = f.file;
        cell.jpeg = f.thumb;
        cells.append(cell);
    }
    return cells;
}

// There is no top text. The changed flag becomes the cell's mark.
QList<ThumbCell> InternetFavouriteCells(const QList<InternetFavourite>& favourites)
{
    QList<ThumbCell> cells;
    for (const InternetFavourite& f : favourites) {
        ThumbCell cell;
        cell.fileName = f.url;
        cell.bottomText = f.descricao;
        cell.jpeg = f.thumb;
        cell.changedMark = f.changed;
        cells.append(cell);
    }
    return cells;
}

} // namespace vevez

// The "Favoritas" tab: the folder trees of "Locais" and "Internet", the listing of a
// folder's favourites in IVThumb, adding photos to a folder, "Apagar" on favourites and
// the favourite-folder editor.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/currentlisting.h"
#include "browse/thumbview.h"
#include "core/utils.h"
#include "favourites/favourites.h"
#include "favourites/favouritetab.h"
#include "favourites/tffav.h"
#include "messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace vevez {
namespace {

// Runs the "Favoritas" tab of the main window over the catalogue's favourite tables.
// BuildFavourites makes one FavouriteTab for photos and one for internet pages, kept in gLocais
// and gInternet. It also connects page and sub-tab switches, tree selection, the favourites pop-up
// menu, "Apagar" and the folder editor. Most of these paths end in ShowFavouriteFolder, which
// clears the view, starts a listing for the selected folder's star number and appends its cells
// under the ticket that listing returns. A sub-tab is hidden while its kind has no folder, and
// activeTab hands the tab the current catalogue connection each time it is used.
QPointer<FavouriteTab> gLocais;
QPointer<FavouriteTab> gInternet;

// The catalogue opens after the window is made, so the trees take its connection at
// the moment they use it.
FavouriteTab* activeTab(TFMain& main)
{
    // Any page other than TSFav_Net counts as the photos tab; the result is null before
    // BuildFavourites has run.
    FavouriteTab* tab =
        main.PageFav->currentWidget() == main.TSFav_Net ? gInternet.data() : gLocais.data();
    if (tab)
        tab->setDatabase(main.catalogue().database());
    return tab;
}

void enableIfReady(TFMain& main, QToolButton* button, bool on)
{
    // A button not yet marked ready keeps its current state whatever on says.
    if (main.IsCommandReady(button))
        button->setEnabled(on);
}

void showError(TFMain& main, const QString& text)
{
    ShowMessage(&main, QMessageBox::Critical, text);
}

// Which sub-tabs are there at all: one only while it has a folder.
void updateSubTabs(TFMain& main)
{
    if (!main.catalogue().isOpen())
        return;
    const QSqlDatabase db = main.catalogue().database();
    // A kind with zero folders has its sub-tab hidden; with the catalogue closed, visibility is
    // left as it is.
    main.PageFav->setTabVisible(main.PageFav->indexOf(main.TSFav_Locais),
                                CountFavouriteFolders(db, FavouriteKind::Photos) > 0);
    main.PageFav->setTabVisible(main.PageFav->indexOf(main.TSFav_Net),
                                CountFavouriteFolders(db, FavouriteKind::Internet) > 0);
}

void favouritesShown(TFMain& main)
{
    if (!main.catalogue().isOpen())
        return;
    FavouriteTab* tab = activeTab(main);
    // When the tree has folders, the first one is selected and listed; otherwise an empty listing
    // of the matching kind is shown, with no place.
    if (tab && tab->FillFavouriteFolderTree()) {
        tab->selectFirst();
        ShowFavouriteFolder(main);
    } else {
        main.mCurrentListing->show(tab && tab->kind() == FavouriteKind::Internet
                                       ? ViewKind::InternetFavourites
                                       : ViewKind::LocalFavourites,
                                   QString());
    }
    main.UpdateToolbar();
}

void PagCChange(TFMain& main)
{
    if (!main.catalogue().isOpen())
        return;
    updateSubTabs(main);
    if (main.PagC->currentWidget() != main.TSFav)
        return;
    {
        // Blocked so that moving to "Locais" does not also run favouritesShown through the PageFav
        // handler; it runs once, just below.
        const QSignalBlocker blocker(main.PageFav);
        main.PageFav->setCurrentWidget(main.TSFav_Locais);
    }
    favouritesShown(main);
}

void Favoritas_Click(TFMain& main, int star)
{
    const QSqlDatabase db = main.catalogue().database();
    // Every cell carries its photo's full path, so each photo goes in with its own
    // folder, whichever view it was chosen in.
    for (const QString& file : main.mCurrentListing->selectedFiles()) {
        const QFileInfo info(file);
        QString error;
        if (!AddPhotoToFavouriteFolder(db, star, QDir::toNativeSeparators(info.path()),
                                       info.fileName(), &error)) {
            showError(main, QStringLiteral("Não foi possível adicionar \"%1\" às Favoritas:\n%2")
                                .arg(info.fileName(), error));
            // The loop stops at the first failure: photos added before it stay added and the rest
            // are skipped.
            return;
        }
    }
}

void PopMnuFavPopup(TFMain& main)
{
    // On the Internet sub-tab the photo folder list is not rebuilt and the menu keeps its previous
    // entries.
    if (main.PagC->currentWidget() == main.TSFav && main.PageFav->currentWidget() == main.TSFav_Net)
        return;
    main.PopMnuFav->clear();
    for (const FavouriteFolder& folder :
         ListFavouriteFolders(main.catalogue().database(), FavouriteKind::Photos)) {
        QAction* entry = main.PopMnuFav->addAction(FavouriteFolderIcon(false), folder.name);
        entry->setData(folder.starNumber);
        // Copied out of folder, which goes out of scope when the loop moves on.
        const int star = folder.starNumber;
        QObject::connect(entry, &QAction::triggered, &main,
                         [&main, star] { Favoritas_Click(main, star); });
    }
}

void ApagaFavoritaClick(TFMain& main)
{
    if (main.mLeftMode == 1) // the music bar's own "Apagar" handles the music list
        return;
    if (main.PagC->currentWidget() == main.TSPastas) {
        main.mnuReciclagem->trigger(); // the recycle command of the file operations
        return;
    }
    const ViewKind kind = main.mCurrentListing->kind();
    // Deletion happens only on the favourites page, outside the chronological view, and while a
    // favourites listing is shown.
    if (main.PagC->currentWidget() != main.TSFav || main.mChronological ||
        (kind != ViewKind::LocalFavourites && kind != ViewKind::InternetFavourites))
        return;
    FavouriteTab* tab = activeTab(main);
    const int star = tab ? tab->selectedStar() : -1;
    const QList<int> rows = main.IVThumb->selectedRows();
    // With no selected folder or no selected rows, the function returns without asking.
    if (star < 0 || rows.isEmpty())
        return;
    if (ShowMessage(&main, QMessageBox::Question,
                    QStringLiteral("Confirma eliminação da(s) Favorita(s) ?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    SetHoverZoomActive(main, false);
    const QSqlDatabase db = main.catalogue().database();
    QString error;
    bool ok = true;
    // Photo favourites are identified by the cell's topText and bottomText together; internet
    // favourites by their description (bottomText) alone.
    if (tab->kind() == FavouriteKind::Photos) {
        QList<PhotoKey> keys;
        for (int row : rows) {
            const ThumbCell& cell = main.IVThumb->thumbModel()->cell(row);
            keys.append({cell.topText, cell.bottomText});
        }
        ok = DeletePhotoFavourites(db, star, keys, &error);
    } else {
        QStringList descricoes;
        for (int row : rows)
            descricoes << main.IVThumb->thumbModel()->cell(row).bottomText;
        ok = DeleteInternetFavourites(db, star, descricoes, &error);
    }
    SetHoverZoomActive(main, true);
    // The folder is listed again whether or not the delete succeeded.
    if (!ok)
        showError(main, QStringLiteral("Não foi possível apagar as Favoritas:\n") + error);
    ShowFavouriteFolder(main);
    enableIfReady(main, main.btApagarFoto, main.IVThumb->thumbModel()->rowCount() > 0);
    main.mCurrentThumb = -1;
}

void openFolderEditor(TFMain& main, FavouriteKind kind)
{
    {
        // Scoped so the editor is destroyed before the sub-tabs and listing are updated.
        TFFav editor(main.catalogue().database(), kind, &main);
        editor.setQuestion([&editor](const QString& text) {
            return ShowMessage(&editor, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
        editor.setErrorReporter(
            [&editor](const QString& text) { ShowMessage(&editor, QMessageBox::Critical, text); });
        editor.exec();
    }
    updateSubTabs(main);
    QWidget* matching = kind == FavouriteKind::Photos ? main.TSFav_Locais : main.TSFav_Net;
    // The listing is refreshed only when the edited kind's sub-tab is the one showing.
    if (main.PagC->currentWidget() == main.TSFav && main.PageFav->currentWidget() == matching)
        favouritesShown(main);
}

} // namespace

void AddSelectionToFavourites(TFMain& main, int star)
{
    Favoritas_Click(main, star);
}

void ShowFavouriteFolder(TFMain& main)
{
    main.mCurrentThumb = -1;
    for (QToolButton* button : {main.btCopiar, main.btApagarFoto, main.btSendMail})
        button->setEnabled(false);
    if (main.clearDetailsHook)
        main.clearDetailsHook();
    FavouriteTab* tab = main.catalogue().isOpen() ? activeTab(main) : nullptr;
    const bool internet = tab && tab->kind() == FavouriteKind::Internet;
    // show returns a ticket under which append adds cells later; the place is the star number as
    // text, which OpenInternetFavourite reads back with toInt.
    const int ticket = main.mCurrentListing->show(
        internet ? ViewKind::InternetFavourites : ViewKind::LocalFavourites,
        tab ? QString::number(tab->selectedStar()) : QString(),
        tab ? tab->selectedName() : QString());
    // With the catalogue closed there is no tab, and the empty listing stays.
    if (!tab)
        return;
    const QSqlDatabase db = main.catalogue().database();
    // With no folder of any kind there is nothing to list.
    if (CountFavouriteFolders(db) == 0)
        return;
    const int star = tab->selectedStar();
    QList<ThumbCell> cells = internet ? InternetFavouriteCells(ListInternetFavourites(db, star))
                                      : PhotoFavouriteCells(ListPhotoFavourites(db, star));
    // An empty folder clears the status text, and the buttons stay disabled.
    if (cells.isEmpty()) {
        main.SetStatusText(0, QString());
        return;
    }
    main.SetStatusText(0, ShortenPath(tab->selectedName()));
    main.mCurrentListing->append(ticket, cells);
    enableIfReady(main, main.btApagarFoto, true);
    enableIfReady(main, main.btSendMail, true);
    // Copy stays off for internet favourites.
    enableIfReady(main, main.btCopiar, !internet);
}

void BuildFavourites(TFMain& main)
{
    // Each tab is parented to its sub-tab page and added to that page's layout on the next line.
    gLocais = new FavouriteTab(FavouriteKind::Photos, main.TSFav_Locais);
    gInternet = new FavouriteTab(FavouriteKind::Internet, main.TSFav_Net);
    for (FavouriteTab* tab : {gLocais.data(), gInternet.data()}) {
        tab->parentWidget()->layout()->addWidget(tab);
        QObject::connect(tab, &FavouriteTab::selectionChanged, &main, [&main] {
            // Selection changes made before the first show do not list a folder.
            if (!main.mFirstShowPending)
                ShowFavouriteFolder(main);
        });
    }
    QObject::connect(gLocais, &FavouriteTab::editFoldersRequested, &main,
                     [&main] { openFolderEditor(main, FavouriteKind::Photos); });
    QObject::connect(gInternet, &FavouriteTab::editFoldersRequested, &main,
                     [&main] { openFolderEditor(main, FavouriteKind::Internet); });
    QObject::connect(main.PagC, &QTabWidget::currentChanged, &main, [&main] { PagCChange(main); });
    // A sub-tab switch lists favourites only while the favourites page itself is showing.
    QObject::connect(main.PageFav, &QTabWidget::currentChanged, &main, [&main] {
        if (main.PagC->currentWidget() == main.TSFav)
            favouritesShown(main);
    });
    QObject::connect(main.PopMnuFav, &QMenu::aboutToShow, &main, [&main] { PopMnuFavPopup(main); });
    QObject::connect(main.btApagarFoto, &QToolButton::clicked, &main,
                     [&main] { ApagaFavoritaClick(main); });
    // Both the menu entry and the tray entry open the photo folder editor.
    for (QAction* action : {main.mnuFavImagens, main.trayPastasFav}) {
        QObject::connect(action, &QAction::triggered, &main,
                         [&main] { openFolderEditor(main, FavouriteKind::Photos); });
        main.MarkCommandReady(action);
    }
    main.MarkCommandReady(main.btGreenStar);
    main.MarkCommandReady(main.btApagarFoto);
}

} // namespace vevez

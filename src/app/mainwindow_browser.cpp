// The folder browser in the main window: the folder tree of the "Pastas" tab, the
// thumbnail view IVThumb, the listing of a folder with its title, waiting line and
// "Cancelar", the thumbnail menu and the opening of the viewer or the editor.

#include "mainwindow.h"

#include "browse/browselists.h"
#include "browse/fileops/fileops.h"
#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "browse/thumbmenuwidget.h"
#include "browse/thumbview.h"
#include "collapsiblebar.h"
#include "core/formats.h"
#include "core/settings.h"
#include "core/utils.h"
#include "favourites/favourites.h"
#include "mainwindow_features.h"
#include "messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vevez {

namespace {

// The same folder however it was written ("/fotos/", "/fotos", "/fotos/./").
bool SameFolder(const QString& a, const QString& b)
{
    return NormalFolderPath(a) == NormalFolderPath(b);
}

} // namespace

void TFMain::BuildBrowser()
{
    ShellTree = new FolderTree(TSPastas);
    TSPastas->layout()->addWidget(ShellTree);

    IVThumb = new ThumbView(PanelThumbView);
    IVThumb->setObjectName(QStringLiteral("IVThumb"));
    PanelThumbView->layout()->addWidget(IVThumb);

    mListing = new FolderListing(&mCatalogue, this);
    connect(mListing, &FolderListing::started, this, [this](const QString& title, int count) {
        TitThumbs->setText(title);
        lbBarThumb->show();
        pbarThumbs->setRange(0, std::max(count, 1));
        pbarThumbs->setValue(0);
        pbarThumbs->show();
    });
    connect(mListing, &FolderListing::cellsReady, IVThumb->thumbModel(),
            &ThumbModel::insertInNameOrder);
    connect(mListing, &FolderListing::progress, pbarThumbs, &QProgressBar::setValue);
    connect(mListing, &FolderListing::finished, this, &TFMain::ListingFinished);

    connect(ShellTree, &FolderTree::folderClicked, this, &TFMain::ShellTreeClick);
    connect(ShellTree, &FolderTree::folderChanged, this, &TFMain::ShellTreeChange);
    connect(btCancelThumbs, &QPushButton::clicked, mListing, &FolderListing::cancel);
    connect(IVThumb, &ThumbView::menuRequested, this, &TFMain::IVThumbContextMenu);
    connect(IVThumb, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrent(false); });
    connect(IVThumb->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                mCurrentThumb = current.isValid() ? current.row() : -1;
            });

    // The deferred start lists the start folder and shows it in the tree; the selection
    // that follows finds it current and does nothing more.
    connect(this, &TFMain::startPhotoFolderReady, this, [this](const QString& folder) {
        OpenFolder(folder);
        ShellTree->selectFolder(folder);
    });
}

void TFMain::ApplyThumbSettings()
{
    // Once, in the create step, for every thumbnail view: the size dialog changes IVThumb
    // alone from then on, and a listing must not undo what it shows.
    const int size =
        ReadSettingInt(mSettingsFile, QStringLiteral("Sizes"), QStringLiteral("Thumbnails"), 40);
    const QString filter =
        ReadSetting(mSettingsFile, QStringLiteral("ZoomCompress"), QStringLiteral("Thumb"));
    for (ThumbView* view : {IVThumb, IVThumbFExif}) {
        if (!view)
            continue;
        view->setThumbnailSize(size);
        view->setResamplingFilter(filter);
    }
}

void TFMain::OpenFolder(const QString& given)
{
    const QString folder = NormalFolderPath(given);
    mCurrentFolder = folder;
    mCurrentThumb = -1;
    if (clearDetailsHook)
        clearDetailsHook();
    ListFolder(folder);
}

void TFMain::ShellTreeClick(const QString& folder)
{
    if (!SameFolder(folder, mStartFolder)) {
        mListingCancel = true;
        mListing->cancel();
    }
}

void TFMain::ShellTreeChange(const QString& given)
{
    const QString folder = NormalFolderPath(given);
    if (mFirstShowPending)
        return;
    if (SameFolder(folder, mStartFolder))
        return;
    mListingCancel = false;
    if (!QFileInfo(folder).isDir())
        return; // the previous cells stay
    mCurrentThumb = -1;
    mStartFolder = folder;
    mCurrentFolder = folder;
    PagC->setCurrentWidget(TSPastas);
    if (clearDetailsHook)
        clearDetailsHook();
    SetStatusText(0, ShortenPath(folder));
    IVThumb->thumbModel()->clear();
    ListFolder(folder);
    QString error;
    if (!WriteSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseDir"), folder,
                      &error))
        ShowMessage(this, QMessageBox::Warning, error);
}

void TFMain::SetListingControls(bool listing)
{
    ToolBarBtn->setEnabled(!listing);
    for (QMenu* menu : {FichMnu, VerMnu, SlideshowMnu, BDMnu, EditarMnu, AcercaMnu})
        menu->menuAction()->setEnabled(!listing);
    btCancelThumbs->setVisible(listing);
    if (!listing) {
        PagC->setEnabled(true);
        PBar->hide();
        pbarThumbs->hide();
        lbBarThumb->hide();
    }
}

void TFMain::ListFolder(const QString& folder)
{
    if (mFirstShowPending)
        return;
    if (mListing->isRunning()) {
        // The running listing stops first; this one starts once it has returned.
        mQueuedListing = folder;
        mListing->cancel();
        return;
    }
    TimerInicio->stop();
    mListingBusy = true;
    SetListingControls(true);
    TitThumbs->clear();
    PBar->hide();
    IVThumb->thumbModel()->clear();
    if (mListingCancel) {
        ListingResult skipped;
        skipped.folder = folder;
        skipped.cancelled = true;
        ListingFinished(skipped);
        return;
    }
    mListing->setFastRaw(mFastRaw);
    mListing->start(folder);
}

void TFMain::ListingFinished(const ListingResult& result)
{
    mListingBusy = false;
    mListingCancel = false;
    SetListingControls(false);

    const bool present = IVThumb->model()->rowCount() > 0;
    SetToolVisible(btGreenStar, present);
    SeparaGreenFav->setVisible(present);
    SetToolVisible(btPS, present);
    for (QToolButton* button : {btApagarFoto, btSendMail, btCopiar})
        button->setEnabled(present && IsCommandReady(button));
    UpdateToolbar();

    if (!result.error.isEmpty())
        ShowMessage(this, QMessageBox::Warning, result.error);

    if (!mQueuedListing.isEmpty()) {
        const QString next = mQueuedListing;
        mQueuedListing.clear();
        QTimer::singleShot(0, this, [this, next] { ListFolder(next); });
    }
}

QStringList TFMain::CollectBrowseList(bool cellsHoldFullPaths) const
{
    return vevez::CollectBrowseList(IVThumb->thumbModel()->cells(), IVThumb->selectedRows(),
                                    cellsHoldFullPaths);
}

QStringList TFMain::CollectBurnList() const
{
    return vevez::CollectBurnList(IVThumb->thumbModel()->cells(), IVThumb->selectedRows(),
                                  PagC->currentWidget() != TSFav);
}

void TFMain::OpenCurrent(bool editor)
{
    if (!openPhotoHook || PagC->currentWidget() == TSPartilha)
        return;
    const int row = IVThumb->currentRow();
    if (row < 0)
        return;
    const ThumbCell& cell = IVThumb->thumbModel()->cell(row);
    const bool favourites = PagC->currentWidget() == TSFav && !mChronological;
    const QString file = CellFilePath(cell, !favourites);
    if (!QFileInfo::exists(file) || (!favourites && !IsSupportedImage(file)))
        return;
    const QStringList list = CollectBrowseList(!favourites);
    const int position = std::max<int>(0, int(list.indexOf(file)));
    mViewerOpen = true;
    const bool saved = openPhotoHook(list, position, editor);
    mViewerOpen = false;
    if (editor && saved) {
        mCurrentThumb = -1;
        if (clearDetailsHook)
            clearDetailsHook();
        ListFolder(mStartFolder);
    }
}

ThumbMenuState TFMain::ThumbMenuStateNow() const
{
    ThumbMenuState state;
    state.page = ThumbPage(std::clamp(PagC->currentIndex(), 0, 2));
    state.internetFavourites = PageFav->currentWidget() == TSFav_Net;
    state.chronologicalView = mChronological;
    state.thumbnailsPresent = IVThumb->model()->rowCount() > 0;
    state.selectedCount = int(IVThumb->selectedRows().size());
    state.externalEditorPresent = mExternalEditor;
    state.filesMarked = mMarked && !mMarked->isEmpty();
    if (state.page == ThumbPage::Pastas && mCatalogue.isOpen()) {
        // The same folders, in the same order, as the star button's menu.
        for (const FavouriteFolder& folder :
             ListFavouriteFolders(mCatalogue.database(), FavouriteKind::Photos))
            state.favouriteFolders.append({folder.starNumber, folder.name});
    }

    // An item is offered when the window has a working command behind it.
    const QList<std::pair<const char*, QObject*>> commands{
        {"mnuThEditVevez", btEditPhoto},
        {"mnuThEditExternal", btPS},
        {"mnuThView", btView},
        {"mnuThRotateLeft", btRotateLeft},
        {"mnuThRotateRight", btRotateRight},
        {"mnuThSendMail", btSendMail},
        {"mnuThBurn", btBurn},
        {"mnuThExport", mnuExportar},
        {"mnuThWallpaper", btWallP},
        {"mnuThCopy", mnuCopiar},
        {"mnuThCut", mnuCortar},
        {"mnuThPaste", mnuColar},
        {"mnuThRecycle", mnuReciclagem},
        {"mnuThAddFavourite", btGreenStar},
        {"mnuThDeleteFavourite", btApagarFoto},
    };
    for (const auto& [id, control] : commands) {
        if (control && IsCommandReady(control))
            state.available.insert(QString::fromLatin1(id));
    }
    return state;
}

void TFMain::ThumbMenuCommand(const QString& id, int tag)
{
    if (id == QLatin1String("mnuThEditVevez"))
        OpenCurrent(true);
    else if (id == QLatin1String("mnuThEditExternal"))
        btPS->click();
    else if (id == QLatin1String("mnuThView"))
        ver_ampliada();
    else if (id == QLatin1String("mnuThRotateLeft"))
        Rotate_Left();
    else if (id == QLatin1String("mnuThRotateRight"))
        Rotate_Right();
    else if (id == QLatin1String("mnuThSendMail"))
        send_by_mail();
    else if (id == QLatin1String("mnuThBurn"))
        burn_cddvd();
    else if (id == QLatin1String("mnuThExport"))
        export_files();
    else if (id == QLatin1String("mnuThWallpaper"))
        set_desk();
    else if (id == QLatin1String("mnuThCopy"))
        mnuCopiar->trigger();
    else if (id == QLatin1String("mnuThCut"))
        mnuCortar->trigger();
    else if (id == QLatin1String("mnuThPaste"))
        mnuColar->trigger();
    else if (id == QLatin1String("mnuThRecycle"))
        RecycleBin_Click();
    else if (id == QLatin1String("mnuThAddFavourite") && tag > 0)
        AddSelectionToFavourites(*this, tag);
    else if (id == QLatin1String("mnuThDeleteFavourite"))
        btApagarFoto->click();
}

void TFMain::PrepareThumbMenu()
{
    FillThumbMenu(MnuThumb, ThumbMenuItems(ThumbMenuStateNow()),
                  [this](const QString& id, int tag) { ThumbMenuCommand(id, tag); });
}

void TFMain::IVThumbContextMenu(const QPoint& globalPos)
{
    PrepareThumbMenu();
    MnuThumb->popup(globalPos);
}

} // namespace vevez

// The folder browser in the main window: the folder tree of the "Pastas" tab, the
// thumbnail view IVThumb, the listing of a folder with its title, waiting line and
// "Cancelar", the thumbnail menu and the opening of the viewer or the editor.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/browselists.h"
#include "browse/currentlisting.h"
#include "browse/fileops/fileops.h"
#include "browse/folderlisting.h"
#include "browse/foldermodel.h"
#include "browse/foldertree.h"
#include "browse/thumbmenuwidget.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "collapsiblebar.h"
#include "core/formats.h"
#include "core/settings.h"
#include "core/trace.h"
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

    mCurrentListing = new CurrentListing(IVThumb->thumbModel(), IVThumb->selectionModel(), this);
    // Leaving the folder view stops its listing: nothing of it may land in the new view.
    connect(mCurrentListing, &CurrentListing::switched, this, [this](ViewKind, ViewKind to) {
        TitThumbs->clear();
        mCurrentThumb = -1;
        if (to != ViewKind::Folder) {
            mQueuedListing.clear();
            if (mListing->isRunning())
                mListing->cancel();
        }
    });

    mListing = new FolderListing(&mCatalogue, this);
    connect(mListing, &FolderListing::started, this, [this](const QString& title, int count) {
        if (!mCurrentListing->isCurrent(mListingTicket))
            return;
        TitThumbs->setText(title);
        lbBarThumb->show();
        pbarThumbs->setRange(0, std::max(count, 1));
        pbarThumbs->setValue(0);
        pbarThumbs->show();
    });
    // A folder's cells take their places in name order as they come.
    connect(mListing, &FolderListing::cellsReady, this, [this](const QList<ThumbCell>& cells) {
        mCurrentListing->append(mListingTicket, cells, CurrentListing::Order::ByName);
        TraceEvent("listing-cells", IVThumb->thumbModel()->rowCount());
    });
    connect(mListing, &FolderListing::progress, this, [this](int position) {
        if (mCurrentListing->isCurrent(mListingTicket))
            pbarThumbs->setValue(position);
    });
    connect(mListing, &FolderListing::finished, this, &TFMain::ListingFinished);

    connect(ShellTree, &FolderTree::folderClicked, this, &TFMain::ShellTreeClick);
    connect(ShellTree, &FolderTree::folderChanged, this, &TFMain::ShellTreeChange);
    // Queued: the box's loop runs after the tree has finished with the click.
    connect(
        ShellTree, &FolderTree::unreadableFolderChosen, this,
        [this](const QString& shown) {
            ShowMessage(this, QMessageBox::Warning,
                        UnreadableFolderMessage(QFileInfo(shown).fileName()));
        },
        Qt::QueuedConnection);
    connect(btCancelThumbs, &QPushButton::clicked, mListing, &FolderListing::cancel);
    connect(IVThumb, &ThumbView::menuRequested, this, &TFMain::IVThumbContextMenu);
    connect(IVThumb, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrent(false); });
    connect(IVThumb->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                mCurrentThumb = current.isValid() ? current.row() : -1;
            });
    connect(PagC, &QTabWidget::currentChanged, this, [this] {
        if (PagC->currentWidget() == TSPastas)
            PagCShowsFolders();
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

// True when the view shows the folder, or is about to (its listing is queued).
static bool ShowsFolder(const CurrentListing& view, const QString& queued, const QString& folder)
{
    return (view.kind() == ViewKind::Folder && SameFolder(view.place(), folder)) ||
           (!queued.isEmpty() && SameFolder(queued, folder));
}

void TFMain::ShellTreeClick(const QString& folder)
{
    if (!SameFolder(folder, mStartFolder)) {
        mListingCancel = true;
        mListing->cancel();
        return;
    }
    // The remembered folder clicked while the view shows something else (favourites,
    // or a listing that was cancelled): it is listed again.
    if (!mFirstShowPending && !mChronological &&
        !ShowsFolder(*mCurrentListing, mQueuedListing, folder) && QFileInfo(folder).isDir()) {
        PagC->setCurrentWidget(TSPastas);
        if (!ShowsFolder(*mCurrentListing, mQueuedListing, folder))
            OpenFolder(folder);
    }
}

void TFMain::PagCShowsFolders()
{
    // Back from "Favoritas" or "Partilha": the folder view lists its folder again, so no
    // cell of the other tab stays behind.
    if (mFirstShowPending || mChronological || mStartFolder.isEmpty())
        return;
    if (ShowsFolder(*mCurrentListing, mQueuedListing, mStartFolder))
        return;
    if (!QFileInfo(mStartFolder).isDir()) {
        mCurrentListing->show(ViewKind::Folder, QString());
        return;
    }
    SetStatusText(0, ShortenPath(mStartFolder));
    OpenFolder(mStartFolder);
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
    if (clearDetailsHook)
        clearDetailsHook();
    SetStatusText(0, ShortenPath(folder));
    // Listed before the tab changes, so that entering "Pastas" finds it shown already.
    ListFolder(folder);
    PagC->setCurrentWidget(TSPastas);
    // A failed write is told by the settings watch (WatchSettingsWrites), which says what
    // could not be kept and why; a box of its own here would only repeat the bare reason.
    WriteSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseDir"), folder);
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
    PBar->hide();
    const QString name = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(folder))).fileName();
    mListingTicket =
        mCurrentListing->show(ViewKind::Folder, folder, name.isEmpty() ? folder : name);
    if (mListingCancel) {
        ListingResult skipped;
        skipped.folder = folder;
        skipped.cancelled = true;
        ListingFinished(skipped);
        return;
    }
    mListing->setFastRaw(mFastRaw);
    TraceEvent("listing-start", -1, folder);
    mListing->start(folder);
}

void TFMain::ListingFinished(const ListingResult& result)
{
    TraceEvent("listing-finished", result.cells);
    mListingBusy = false;
    mListingCancel = false;
    SetListingControls(false);
    // A listing cut short shows part of its folder: choosing the folder lists it again.
    if (result.cancelled && mCurrentListing->isCurrent(mListingTicket))
        mCurrentListing->forgetPlace();
    if (!mCurrentListing->isCurrent(mListingTicket)) {
        // The view moved on meanwhile; its own listing set the toolbar.
        mListingTicket = 0;
        if (!mQueuedListing.isEmpty()) {
            const QString next = mQueuedListing;
            mQueuedListing.clear();
            QTimer::singleShot(0, this, [this, next] { ListFolder(next); });
        }
        return;
    }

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

QStringList TFMain::CollectBrowseList() const
{
    return mCurrentListing->commandFiles();
}

QStringList TFMain::CollectBurnList() const
{
    QList<ThumbCell> cells = IVThumb->thumbModel()->cells();
    QList<int> selected = IVThumb->selectedRows();
    if (mCurrentListing->kind() == ViewKind::InternetFavourites)
        return {};
    if (mCurrentListing->kind() == ViewKind::LocalFavourites) {
        // A favourite's photo may be gone: only those still on disk are burnt.
        QList<ThumbCell> present;
        QList<int> presentSelected;
        for (int row = 0; row < cells.size(); ++row) {
            if (!QFileInfo::exists(cells[row].fileName))
                continue;
            if (selected.contains(row))
                presentSelected << int(present.size());
            present << cells[row];
        }
        cells = present;
        selected = presentSelected;
    }
    return vevez::CollectBurnList(cells, selected, true);
}

void TFMain::OpenCurrent(bool editor)
{
    if (!openPhotoHook || PagC->currentWidget() == TSPartilha || mCurrentListing->resultsShown())
        return;
    const int row = IVThumb->currentRow();
    if (mCurrentListing->kind() == ViewKind::InternetFavourites) {
        if (openInternetFavouriteHook && row >= 0)
            openInternetFavouriteHook(row);
        return;
    }
    const QString file = mCurrentListing->file(row);
    if (file.isEmpty())
        return;
    if (IVThumb->thumbModel()->cell(row).unreadableName) {
        ShowMessage(this, QMessageBox::Warning, UnreadableNameMessage(QFileInfo(file).fileName()));
        return;
    }
    const bool favourites = mCurrentListing->kind() == ViewKind::LocalFavourites;
    if (!QFileInfo::exists(file)) {
        if (favourites)
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("O ficheiro \"%1\" não está presente.\nVerifique se o "
                                       "disco onde se encontra está ligado.")
                            .arg(QDir::toNativeSeparators(file)));
        return;
    }
    if (!favourites && !IsSupportedImage(file))
        return;
    const QStringList list = CollectBrowseList();
    const int position = std::max<int>(0, int(list.indexOf(file)));
    mViewerOpen = true;
    const bool saved = openPhotoHook(list, position, editor);
    mViewerOpen = false;
    if (editor && saved) {
        mCurrentThumb = -1;
        if (clearDetailsHook)
            clearDetailsHook();
        RefreshView();
    }
}

void TFMain::RefreshView()
{
    switch (mCurrentListing->kind()) {
    case ViewKind::Folder:
        if (!mCurrentFolder.isEmpty())
            ListFolder(mCurrentFolder);
        break;
    case ViewKind::LocalFavourites:
    case ViewKind::InternetFavourites:
        ShowFavouriteFolder(*this);
        break;
    case ViewKind::Chronology:
        if (!DayListed().isEmpty())
            ShowPhotosOfDay(DayListed());
        break;
    case ViewKind::Received:
    case ViewKind::None:
        break;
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
        {"mnuThOpenBrowser", mnuOpenFavNetBrowser},
    };
    for (const auto& [id, control] : commands) {
        if (control && IsCommandReady(control))
            state.available.insert(QString::fromLatin1(id));
    }
    // A broken cell whose file made the decoder fail can be read again.
    const QString current = mCurrentListing->currentFile();
    const QList<int> rows = current.isEmpty() ? QList<int>() : mCurrentListing->rowsOf(current);
    const ThumbModel* model =
        mCurrentListing->resultsShown() ? IVThumbFExif->thumbModel() : IVThumb->thumbModel();
    if (!rows.isEmpty() && model &&
        !model->index(rows.first()).data(ThumbModel::DecoderFailureRole).toString().isEmpty()) {
        state.decoderFailure = true;
        state.available.insert(QStringLiteral("mnuThReadAgain"));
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
    else if (id == QLatin1String("mnuThReadAgain"))
        ReadPhotoAgain(mCurrentListing->currentFile());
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
    else if (id == QLatin1String("mnuThOpenBrowser") && mnuOpenFavNetBrowser)
        mnuOpenFavNetBrowser->trigger();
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

#pragma once

#include "browse/thumbmenu.h"
#include "catalogue/catalogue.h"
#include "mainrules.h"

#include <QFuture>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The main window: toolbar, menus, the left column of bars, the thumbnail area, the
// details column and the status bar, plus start-up, tray, layout memory and closing.
// The file of each area: mainwindow.cpp (create step, layout), mainwindow_toolbar.cpp,
// mainwindow_menus.cpp, mainwindow_startup.cpp (first show, deferred start, tips,
// requests from the desktop), mainwindow_tray.cpp, mainwindow_close.cpp.

namespace vevez {

namespace search {
class CalendarPanel;
class ChronologyView;
class DayChart;
class DiskSearchRun;
class FindExifResults;
class ParamsFindPanel;
} // namespace search
class BarGroup;
class ChangeNotifier;
class DetailsPanel;
struct MarkedFiles;
class CollapsibleBar;
class CurrentListing;
class TransferJob;
struct TransferReport;
class FolderListing;
class FolderTree;
class ThumbView;
struct ListingResult;
class TFCanonMaker;
class TFIni;
class TFProgressInic;
class TJvTip;

class TFMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFMain(const QString& homeFolder, QWidget* parent = nullptr);
    ~TFMain() override;

    // The create step's work on disk: home folder, settings file, catalogue. False
    // means the program cannot run; *error holds the message for the user.
    bool CreateStep(QString* error);

    // Operations used across the program.
    // A read of the catalogue on a worker thread with a connection of its own: the
    // window waits for it before it closes the catalogue, so no reader outlives it.
    void KeepCatalogueReader(const QFuture<void>& reader);
    void ShowStartProgress(int maximum, int position, const QString& text);
    void HideStartProgress();
    void UpdateToolbar();
    // Enables the commands that act on the files on view (export, trash, copy, cut,
    // paste) by whether there are any; follows every change of the views' cells.
    void UpdateFileCommands();
    void AnimateTray(bool on);
    // Opens a document, folder or address with the desktop, or starts a program with
    // its arguments (never through a shell).
    bool RunShell(const QString& program, const QStringList& parameters = {});

    // Files handed in from outside (desktop "Open with", a second start): kept as the
    // request list for the viewer, then the window is shown.
    void OpenRequestedFiles(const QStringList& files);
    // A request of a later start or of the desktop. Without files the program only comes
    // to the front, with whatever viewer or editor is open. With files, an open viewer
    // makes way for them, and an open editor too once its unsaved changes are saved or
    // given up ("Cancelar" keeps the editor and drops the request); they open once its
    // window has closed, never inside it.
    void ServeOpenRequest(const QStringList& files);
    // A second start without files: come to the front, as the window was (maximised
    // stays maximised), with an open viewer or editor above it.
    void BringToFront();
    // The operating system is ending the session: close without asking.
    void SystemShutdown();
    // The first showing first puts the window where it was saved (see FirstShow).
    void setVisible(bool visible) override;

    // Status bar texts (panel 0 shows the current folder).
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;

    // A command whose feature has been wired: enabling follows the toolbar rule from
    // now on. Commands never marked stay disabled.
    void MarkCommandReady(QObject* control);
    bool IsCommandReady(QObject* control) const { return mReadyCommands.contains(control); }
    // Visibility of a toolbar button as the toolbar shows it.
    bool IsToolVisible(const QToolButton* button) const;

    // Paths and state.
    QString SettingsFile() const { return mSettingsFile; }
    QString TempFolder() const { return mTempFolder; }
    QString ProgramFolderPath() const { return mProgramFolder; }
    QString ContextRequestFile() const { return mContextRequestFile; }
    void SetContextRequestFile(const QString& file) { mContextRequestFile = file; }
    const QStringList& RequestList() const { return mRequestList; }
    Catalogue& catalogue() { return mCatalogue; }

    bool mFirstShowPending = true;
    bool mReShow = false;
    bool mHidden = true;
    bool mSystemShutdown = false;
    bool mListingBusy = false;
    bool mListingCancel = false;
    bool mViewerOpen = false;
    bool mFastRaw = false;
    bool mShowExif = false;
    bool mShowHist = false;
    bool mExternalEditor = false;
    bool mChronological = false;
    int mLeftMode = 0; // 0 images, 1 music, 2 search, 3 slideshows
    int mCurrentThumb = -1;
    int mCurrentContact = -1;
    int mCurrentFavFolder = -1;
    int mHeightPreview = 160;
    int mSkinInUse = 0;   // position of the window look (mainwindow_skins.cpp)
    QString mStartFolder; // Path/BaseDir
    QString mMusicFolder; // Path/BaseDirMusic
    QString mCurrentFolder;
    QString mPop3Server, mPop3Port, mPop3Username;

    // The folder browser (mainwindow_browser.cpp).
    void OpenFolder(const QString& folder);
    void ListFolder(const QString& folder);
    void OpenCurrent(bool editor);
    // Lists again what the view shows: the folder, the favourite folder or the day.
    void RefreshView();
    // The files the viewer steps through: with fewer than two cells selected every cell
    // of the view shown, else the selected ones.
    QStringList CollectBrowseList() const;
    QStringList CollectBurnList() const;
    ThumbView* IVThumb = nullptr;
    FolderTree* ShellTree = nullptr;
    FolderListing* mListing = nullptr;
    // What the thumbnail area shows and the files every command acts on.
    CurrentListing* mCurrentListing = nullptr;
    // Shows the viewer (editor false) or the editor modally on the browse list, starting
    // at the position; returns true when the editor saved a photo.
    std::function<bool(const QStringList& files, int position, bool editor)> openPhotoHook;
    // Empties the details panel.
    std::function<void()> clearDetailsHook;
    // The files of the music list (all, or the selected ones); file commands act on them
    // while the music bar is in use.
    std::function<QStringList(bool all)> musicFilesHook;
    std::function<void()> musicRecycleHook;
    // The open command on an internet favourite's cell (the browser window), and
    // "Abrir no Browser pré-definido" of the thumbnail menu.
    std::function<void(int row)> openInternetFavouriteHook;
    QAction* mnuOpenFavNetBrowser = nullptr;

    // The details column, the file operations and the index update
    // (mainwindow_details.cpp, mainwindow_fileops.cpp, mainwindow_update.cpp).
    void BuildDetailsPanel();
    // Tells the user, once a minute at most, that settings could not be written.
    void WatchSettingsWrites();
    void BuildFileOps();
    void BuildIndexUpdate();
    void ShowSelectedPhoto();
    // The details column made ready for a photo of a list (opened at its remembered width
    // the first time); false while the column is hidden.
    bool PrepareDetailsColumn();
    QString CellFile(int row) const;
    // A photo turned in the details column: its cells get the turned thumbnail.
    void TurnCellsOf(const QString& file, bool clockwise);
    // "Tentar ler de novo" on a photo that made the decoder fail: the file is forgotten
    // as one (unless a read that already tried it again is only being followed), read
    // again on a worker, and its cells, index row and details follow what came of it.
    void ReadPhotoAgain(const QString& file, bool forget = true);
    QStringList SelectedFiles() const;
    void MarkSelected(bool copy);
    void mnuColarClick();
    // Runs a paste or an export on a worker with the copy progress window.
    TransferReport RunFileTransfer(const QString& title,
                                   const std::function<bool(TransferJob&)>& start);
    void btCopiarClick();
    void RecycleSelected();
    void btWallPClick();
    void OpenPSClick();
    void mnuActThumbClick();
    DetailsPanel* mDetails = nullptr;
    std::shared_ptr<MarkedFiles> mMarked;
    // Set by the Canon data window and by the EXIF search: what "Outros dados (CANON)"
    // opens, and the refill of the parameter tree after an index update.
    std::function<void(const QString& file)> canonDataHook;
    std::function<void()> exifParamsRefillHook;

    // The EXIF searches (mainwindow_search.cpp) and the chronological view
    // (mainwindow_chrono.cpp).
    void BuildSearch();
    void FillSearchParameterTree();
    // The same, read on a worker thread: the window keeps answering while a large index
    // gives its values (the start-up fill).
    void FillSearchParameterTreeInBackground();
    int mParameterFill = 0;
    // The search parameters are still being read for the tree (the values to choose from).
    bool mParameterFillRunning = false;
    QList<QFuture<void>> mCatalogueReaders;
    void OpenExifSearch(int presetRow, const QString& presetValue);
    // The end of the EXIF search window: the values of the parameter file searched in
    // the catalogue or on disk under its start folder.
    void RunExifSearch(bool inCatalogue, const QString& parametersFile, bool subfolders,
                       int maximum);
    void ShowFindResults(bool show);
    void btStartFindClick();
    void IVThumbFExifImageSelect(const QString& file);
    void BuildChronology();
    void EnsureChronology();
    void btChartClick();
    void MarkCalendarDays();
    void ShowPhotosOfDay(const QString& day);
    QString DayListed() const;
    search::ParamsFindPanel* JvParamsFind = nullptr;
    search::FindExifResults* FindResults = nullptr;
    ThumbView* IVThumbFExif = nullptr;
    search::DiskSearchRun* mDiskSearch = nullptr;
    // Made by EnsureChronology on the first switch to the days.
    search::DayChart* mChronoChart = nullptr;
    search::CalendarPanel* mChronoCalendars = nullptr;
    search::ChronologyView* mChronology = nullptr;

    // Hooks for the windows that open requested files. viewerHook shows the full-size
    // viewer modally on the list (first file first); closeViewerHook asks an open viewer
    // or editor to close before a new request is shown, and returns false when it stays
    // (the user cancelled saving the editor's changes).
    std::function<void(const QStringList& files)> viewerHook;
    std::function<bool()> closeViewerHook;

    // Controls, named as the rest of the program refers to them.
    QToolBar* ToolBarBtn = nullptr;
    QToolButton *btView = nullptr, *btPresentation = nullptr, *btEditPhoto = nullptr,
                *btPS = nullptr, *btWallP = nullptr, *btCopiar = nullptr, *btBurn = nullptr,
                *btGreenStar = nullptr, *btFavMusicas = nullptr, *btFindEXIF = nullptr,
                *btChart = nullptr, *btFolders = nullptr, *btStopEXIF = nullptr,
                *btReadMail = nullptr, *btSendMail = nullptr, *btApagarFoto = nullptr,
                *btExit = nullptr;
    QAction* SeparaGreenFav = nullptr;

    QMenuBar* MainMenu = nullptr;
    QMenu *FichMnu = nullptr, *SlideshowMnu = nullptr, *VerMnu = nullptr, *EditarMnu = nullptr,
          *EMail1 = nullptr, *BDMnu = nullptr, *AcercaMnu = nullptr, *mnuPastasFav = nullptr;
    QAction *mnuExportar = nullptr, *mnuImportar = nullptr, *mnuGravar = nullptr,
            *mnuOpcoes = nullptr, *mnuSkins = nullptr, *mnuFechar = nullptr,
            *mnuAbrirSlideShow = nullptr, *mnuNewSlide = nullptr, *mnuVerSlideshow = nullptr,
            *mnuVerCronolog = nullptr, *mnuApresentacao = nullptr, *mnuHistograma = nullptr,
            *mnuEXIF = nullptr, *mnuPreview = nullptr, *mnuMiniaturas = nullptr,
            *mnuEditPhoto = nullptr, *mnuPhotoshop = nullptr, *mnuCopiar = nullptr,
            *mnuCortar = nullptr, *mnuColar = nullptr, *mnuReciclagem = nullptr,
            *mnuLerCorreio = nullptr, *mnuEnviarFicheiros = nullptr, *mnuContactos = nullptr,
            *mnuFavImagens = nullptr, *mnuFavMusicas = nullptr, *mnuActThumb = nullptr,
            *mnuCorrigirLigacoes = nullptr, *mnuAcerca = nullptr, *Notas1 = nullptr;
    // Drop-down and context menus that the feature windows fill.
    QMenu *PopMSlides = nullptr, *PopMnuFav = nullptr, *PopMnuFavMusic = nullptr,
          *popMnuEXIF = nullptr, *PopMenuRecebidas = nullptr, *MnuThumb = nullptr;
    QAction *mnuSlidesSeleccionadas = nullptr, *mnuSlidesAbrir = nullptr, *mnuSlidesNovo = nullptr;

    QWidget* PanelDir = nullptr;
    BarGroup* JvXPContainer = nullptr;
    CollapsibleBar *jvXImagem = nullptr, *JvXMusica = nullptr, *JvXFind = nullptr,
                   *JvXSlides = nullptr;
    QTabWidget* PagC = nullptr;
    QWidget *TSPastas = nullptr, *TSFav = nullptr, *TSPartilha = nullptr;
    QTabWidget* PageFav = nullptr;
    QWidget *TSFav_Locais = nullptr, *TSFav_Net = nullptr;
    QWidget* PanelCalend = nullptr;
    QTabWidget* PageCMusic = nullptr;
    QWidget *TSPastasMusica = nullptr, *TSFavMusic = nullptr, *TSShareMusic = nullptr;
    QWidget* PanelFindParams = nullptr; // where the EXIF parameter tree goes
    QPushButton *btStartFind = nullptr, *BitBtn1 = nullptr;
    QWidget* PanelSlides = nullptr; // where the slideshow list goes
    QPushButton* btNewSlide = nullptr;

    QSplitter* Splitter1 = nullptr;
    QSplitter* SplitEXIF = nullptr;
    QWidget* PanelThumb = nullptr;
    QFrame* PanelTitThumbs = nullptr;
    QLabel *TitThumbs = nullptr, *lbBarThumb = nullptr;
    QProgressBar* pbarThumbs = nullptr;
    QPushButton* btCancelThumbs = nullptr;
    QWidget* PanelButtonsChart = nullptr;
    QToolButton *btPreviousChart = nullptr, *btNextChart = nullptr;
    QWidget* PanelDays = nullptr;
    // The thumbnail view IVThumb goes into this panel's layout.
    QWidget* PanelThumbView = nullptr;
    QWidget *PanelFindEXIF = nullptr, *PanelShare = nullptr, *PanelMusic = nullptr;

    QWidget* PanelEXIF = nullptr;
    QWidget* PanelHist = nullptr;
    QSplitter* exifSplitter = nullptr;
    QTabWidget* PageMeta = nullptr;
    QWidget *TEXIF = nullptr, *TIPTC = nullptr;
    QWidget* PanelPreview = nullptr;
    QToolButton *btRotateLeft = nullptr, *btRotateRight = nullptr;
    QLabel* lbPreviewSize = nullptr;
    QWidget* PanelPreviewImage = nullptr; // where the preview view goes

    QStatusBar* SB = nullptr;
    QLabel* mStatusPanels[5] = {};
    QLabel* lbBar0 = nullptr;
    QLabel *iconBar_Send = nullptr, *iconBar_Received = nullptr, *iconBar_Sync = nullptr;
    QProgressBar* PBar = nullptr;

    QSystemTrayIcon* SIMTray = nullptr;
    QMenu* LMDPopupMenu1 = nullptr;
    QAction *trayAcerca = nullptr, *traySkins = nullptr, *trayOpcoes = nullptr,
            *trayCorrigir = nullptr, *trayPastasFav = nullptr, *trayMaximizar = nullptr,
            *trayFechar = nullptr;

    QTimer *TimerInicio = nullptr, *TimerContextMenu = nullptr, *TimerActRENAME = nullptr,
           *TTFavCheck = nullptr, *TTCheckMail = nullptr, *TimerZoom = nullptr;
    bool mFavCheckOnceAtStart = false;
    bool mMailCheckOnceAtStart = false;

    // Reports changes made outside Vevez; paused around Vevez's own file commands.
    ChangeNotifier* ChangedFolder = nullptr;
    TFProgressInic* FProgressInic = nullptr;
    TFIni* FIni = nullptr;
    TFCanonMaker* FCanonMaker = nullptr;
    TJvTip* JvTip = nullptr;

signals:
    // The deferred start asks the folder browser and the music list for their first
    // listing; each is emitted only when the folder exists.
    void startPhotoFolderReady(const QString& folder);
    void startMusicFolderReady(const QString& folder);

public slots:
    // Commands bound by the thumbnail context menu: each clicks its control.
    void ver_ampliada();
    void export_files();
    void burn_cddvd();
    void set_desk();
    void send_by_mail();
    void Rotate_Left();
    void Rotate_Right();
    void RecycleBin_Click();

    void btExitClick();
    void AcercaClick();
    void Notas1Click();
    void mnuEXIFClick();
    void mnuHistogramaClick();
    void mnuPreviewClick();
    void TimerInicioTimer();
    void TimerContextMenuTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // mainwindow.cpp
    void BuildLayout();
    QWidget* BuildLeftColumn();
    QWidget* BuildThumbArea();
    QWidget* BuildDetailsColumn();
    void BuildStatusBar();
    void BuildTimers();
    void InitialArrangement();
    void ApplyLeftColumnMode();
    void ReadShowFlags();
    // Opens the catalogue of the home folder; a damaged one is offered its backup copy
    // or a rebuilt photo index (mainwindow_catalogue.cpp).
    bool OpenCatalogue(QString* error);
    // The open catalogue was found damaged: writing has stopped; the user is told.
    void CatalogueDamaged(const QString& detail);
    // A catalogue found missing or empty beside a backup copy that holds the user's rows:
    // the user chooses between the copy and a new catalogue (the copy then goes aside,
    // untouched). False when the user chose to quit.
    bool OfferLostCatalogueBackup(const QString& file, QString* error);
    // The backup copy was kept because it holds more of the user's rows than the
    // catalogue: the user is asked, once the window is on screen, to keep or replace it.
    void BackupHoldsMore(const UserRows& catalogue, const UserRows& backup);
    void AskAboutFullerBackup();
    std::optional<std::pair<UserRows, UserRows>> mFullerBackup;
    // Files of requests waiting for an open viewer or editor to close (ServeOpenRequest).
    QStringList mWaitingRequest;
    void OpenWhenViewerClosed();
    // mainwindow_toolbar.cpp
    void BuildToolbar();
    QToolButton* AddToolButton(const char* name, const QString& hint, const QString& icon);
    void SetToolVisible(QToolButton* button, bool visible);
    // mainwindow_menus.cpp
    void BuildMenus();
    QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption);
    void BuildDropDownMenus();
    // mainwindow_startup.cpp
    void FirstShow();
    void RestoreMainGeometry();
    void ShowTipDialog();
    // mainwindow_browser.cpp
    void BuildBrowser();
    void ApplyThumbSettings();
    void ShellTreeClick(const QString& folder);
    void ShellTreeChange(const QString& folder);
    void SetListingControls(bool listing);
    void ListingFinished(const ListingResult& result);
    void IVThumbContextMenu(const QPoint& globalPos);
    void PagCShowsFolders();
    QString mQueuedListing;
    int mListingTicket = 0; // the view's ticket of the running folder listing

public:
    // The thumbnail menu MnuThumb as it stands now: the window's state, which commands
    // have a working feature behind them, and the action each item runs.
    ThumbMenuState ThumbMenuStateNow() const;
    void ThumbMenuCommand(const QString& id, int tag);
    void PrepareThumbMenu();

private:
    // mainwindow_tray.cpp
    void BuildTray();
    void TrayAnimationStep();
    void Maximizar();
    // mainwindow_close.cpp
    bool ConfirmClose();
    void OnClose();

    QString mHomeFolder;
    QString mProgramFolder;        // with trailing separator (catalogue folder)
    QString mProgramFolderNoSlash; // to build the other paths
    QString mVersionInfoFile;
    QString mSettingsFile;
    QString mTempFolder;
    QString mContextRequestFile;
    QStringList mRequestList;
    Catalogue mCatalogue;
    QSet<QObject*> mReadyCommands;
    QHash<const QToolButton*, QAction*> mToolActions;
    QIcon mTrayIconCopy;
    QTimer* mTrayAnimation = nullptr;
    int mTrayFrame = 0;
    bool mClosing = false;
    bool mStartFailed = false;
};

} // namespace vevez

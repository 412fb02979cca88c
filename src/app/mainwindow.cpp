/*
 * Builds the main window's own widgets and runs its create step. The constructor makes the
 * toolbar, menus, layout, status bar, tray and timers, then hands the window to each feature's
 * builder, and ends with the start-up progress and ini windows. CreateStep must run after that: it
 * sets the paths, prepares the home folder and settings file, opens the catalogue and applies the
 * saved sizes and flags to widgets that already exist. The window's resize handler and event
 * filter then write sizes back to the settings file, but only once mFirstShowPending is false.
 */
#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/folderlisting.h"
#include "collapsiblebar.h"
#include "core/homefolder.h"
#include "core/logging.h"
#include "core/settings.h"
#include "core/utils.h"
#include "dialogs.h"
#include "icons.h"
#include "progressinic.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {
namespace {

// Makes an empty named container whose QVBoxLayout has no margins or spacing; the layout belongs
// to the widget, and callers that need it get it through layoutOut, which may be null when they do
// not.
QWidget* panel(const char* name, QWidget* parent, QLayout** layoutOut = nullptr)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (layoutOut)
        *layoutOut = layout;
    return w;
}

// The page is added to the tabs in call order, so the order of calls is the tab order; its layout
// is a QVBoxLayout, which lets callers add to page->layout() later (as TSFav does with PageFav).
QWidget* tab(QTabWidget* tabs, const char* name, const QString& caption)
{
    QWidget* page = panel(name, tabs);
    tabs->addTab(page, caption);
    return page;
}

QPushButton* pushButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// homeFolder is cleaned once here ("a//b/" becomes "a/b"), and every path CreateStep builds starts
// from that spelling.
TFMain::TFMain(const QString& homeFolder, QWidget* parent)
    : QMainWindow(parent), mHomeFolder(QDir::cleanPath(homeFolder))
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Vevez"));
    setWindowIcon(ProgramIcon());
    // A default size and position only: the window starts centred on the primary screen's
    // available area, and the first showing may still move it to the saved place (setVisible,
    // FirstShow).
    resize(956, 779);
    setMinimumSize(800, 600);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Create step 1: nothing is selected yet.
    mFirstShowPending = true;
    // -1 in all three means no thumbnail, contact or favourite folder is selected yet.
    mCurrentThumb = mCurrentContact = mCurrentFavFolder = -1;

    // The request file lives where the desktop entry starts us.
    mContextRequestFile = QDir::current().filePath(QStringLiteral("view_context.txt"));

    // The builders run in this order because later ones use earlier widgets: InitialArrangement
    // calls SetToolVisible on btChart from BuildToolbar, and ReadShowFlags sets mnuHistograma from
    // BuildMenus. The feature builders given *this run last, once the panels they fill exist.
    WatchSettingsWrites();
    BuildToolbar();
    BuildMenus();
    BuildDropDownMenus();
    BuildLayout();
    BuildStatusBar();
    BuildTray();
    BuildTimers();
    BuildBrowser();
    BuildDetailsPanel();
    BuildFileOps();
    BuildIndexUpdate();
    BuildSearch();
    BuildViewer(*this);
    BuildFavourites(*this);
    BuildSlideshows(*this);
    BuildMusic(*this);
    BuildFollowing(*this);
    BuildLinkRepair(*this);
    BuildInternetFavourites(*this);
    BuildSharing(*this);
    BuildEditor(*this);
    BuildOptions(*this);
    BuildSkins(*this);
    BuildDevices(*this);

    FProgressInic = new TFProgressInic(this);
    FIni = new TFIni(this);
    // When the session ends, SystemShutdown closes the window without asking the user anything.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SystemShutdown(); });
}

TFMain::~TFMain()
{
    // The catalogue is a member, so it ends before the children are deleted; the
    // listing's worker and writer threads use it until they stop, so the listing (which
    // waits for them) goes first.
    delete mListing;
    mListing = nullptr;
    // Each kept reader is waited for here, in the destructor body, so none is still running when
    // mCatalogue, a member, is destroyed after this body returns.
    for (QFuture<void>& reader : mCatalogueReaders)
        reader.waitForFinished();
}

void TFMain::KeepCatalogueReader(const QFuture<void>& reader)
{
    // Finished readers are dropped before the new one is added, so the list holds only readers
    // that may still be running and does not grow without end.
    mCatalogueReaders.removeIf([](const QFuture<void>& kept) { return kept.isFinished(); });
    mCatalogueReaders << reader;
}

// error is written on every failure without a null check, so callers must always pass a valid
// pointer. A false return leaves the window only partly set up.
bool TFMain::CreateStep(QString* error)
{
    // Paths (create step 5). The home folder stands for the program folder.
    mProgramFolderNoSlash = QDir::toNativeSeparators(mHomeFolder);
    // mProgramFolder ends with a separator, so the file and folder names below are appended
    // directly.
    mProgramFolder = WithTrailingBackslash(mProgramFolderNoSlash);
    mVersionInfoFile = mProgramFolder + QStringLiteral("vevez");
    mSettingsFile = mProgramFolder + QString::fromLatin1(kSettingsFileName);
    mTempFolder = mProgramFolder + QString::fromLatin1(kTempFolderName);

    // Nothing can be kept without a writable home folder, so it is checked before
    // anything is written.
    QString writeError;
    // The || stops at the first failure, so the settings file is only created once the home folder
    // and its subfolders exist. Either failure shows the same temp-folder message; writeError only
    // goes to the log.
    if (!PrepareHomeFolder(mHomeFolder) ||
        !CreateSettingsOnFirstStart(mSettingsFile, mHomeFolder, &writeError)) {
        qCWarning(lcApp) << "home folder not writable:" << mHomeFolder << writeError;
        *error = TempFolderErrorText();
        return false;
    }

    mFastRaw =
        ReadSettingFlag(mSettingsFile, QStringLiteral("Sizes"), QStringLiteral("ViewFastRAW"));
    // Runs after the settings file is known to exist, so a blank Path/DB key is filled with the
    // home folder before anything reads it.
    if (!RepairDatabaseFolderKey(mSettingsFile, mHomeFolder, &writeError)) {
        *error = TempFolderErrorText();
        return false;
    }

    // The catalogue is always the one in the home folder, whatever Path/DB says. A
    // damaged file is left as it is for the user to rescue.
    // A connection asked for before this point (a panel built with the window) points at
    // no file; dropping it makes open() connect to the real catalogue instead of
    // leaving every later statement on a throwaway database.
    mCatalogue.closeThreadConnection();
    // OpenCatalogue fills *error itself when it fails.
    if (!OpenCatalogue(error))
        return false;

    const QString path = QStringLiteral("Path");
    // However the folders were written in the file ("/fotos/"), the program keeps one
    // spelling, the one the catalogue's rows use.
    mStartFolder = NormalFolderPath(ReadSetting(mSettingsFile, path, QStringLiteral("BaseDir")));
    mMusicFolder =
        NormalFolderPath(ReadSetting(mSettingsFile, path, QStringLiteral("BaseDirMusic")));

    ReadShowFlags();
    ApplyStartSkin(*this);

    // 0 means no width was saved, so the default of 245 set in BuildLayout stays. Otherwise, for a
    // saved width of 300 in a 956-pixel splitter the panes become 300 and 656; qMax keeps the
    // right pane at least 1 pixel when the saved width is larger than the splitter.
    const int dirWidth =
        ReadSettingInt(mSettingsFile, QStringLiteral("Sizes"), QStringLiteral("DirFolder"), 0);
    if (dirWidth > 0) {
        const int total = Splitter1->width();
        Splitter1->setSizes({dirWidth, qMax(1, total - dirWidth)});
        PanelDir->resize(dirWidth, PanelDir->height());
    }

    // The preview's height is given by the settings and the metadata tabs take the rest: a
    // 500-pixel exifSplitter with the default 160 gives 340 and 160.
    mHeightPreview =
        ReadSettingInt(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("HeightPreview"), 160);
    exifSplitter->setSizes({qMax(1, exifSplitter->height() - mHeightPreview), mHeightPreview});

    ApplyThumbSettings();
    InitialArrangement();

    const QString mail = QStringLiteral("Mail");
    mPop3Server = ReadSetting(mSettingsFile, mail, QStringLiteral("POP3Server"));
    mPop3Port = ReadSetting(mSettingsFile, mail, QStringLiteral("POP3Port"));
    mPop3Username = ReadSetting(mSettingsFile, mail, QStringLiteral("POP3Username"));

    // Requests from the desktop are looked at from program start on.
    TimerContextMenu->start();
    // Runs last so the buttons follow the settings and arrangement read above.
    UpdateToolbar();
    return true;
}

// Each menu item is both checked and captioned by its flag, so the text always offers the opposite
// of the current state: "Ocultar" while shown, "Ver" while hidden.
void TFMain::ReadShowFlags()
{
    const QString exif = QStringLiteral("EXIF");
    mShowExif = ReadSettingFlag(mSettingsFile, exif, QStringLiteral("ShowEXIF"));
    mShowHist = ReadSettingFlag(mSettingsFile, exif, QStringLiteral("ShowHIST"));
    mnuHistograma->setChecked(mShowHist);
    mnuHistograma->setText(mShowHist ? QStringLiteral("Ocultar Histograma")
                                     : QStringLiteral("Ver Histograma"));
    mnuEXIF->setChecked(mShowExif);
    mnuEXIF->setText(mShowExif ? QStringLiteral("Ocultar EXIF") : QStringLiteral("Ver EXIF"));
}

// Splitter1 holds the left column and SplitEXIF; SplitEXIF holds the thumbnail area and the
// details column. The stretch factors give extra width only to the right side, and within it only
// to the thumbnails. The details column is the one pane that can collapse.
void TFMain::BuildLayout()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(5);

    PanelDir = BuildLeftColumn();
    Splitter1->addWidget(PanelDir);

    SplitEXIF = new QSplitter(Qt::Horizontal, Splitter1);
    SplitEXIF->setObjectName(QStringLiteral("SplitEXIF"));
    SplitEXIF->setHandleWidth(5);
    PanelThumb = BuildThumbArea();
    SplitEXIF->addWidget(PanelThumb);
    PanelEXIF = BuildDetailsColumn();
    SplitEXIF->addWidget(PanelEXIF);
    SplitEXIF->setStretchFactor(0, 1);
    SplitEXIF->setStretchFactor(1, 0);
    SplitEXIF->setCollapsible(0, false);
    Splitter1->addWidget(SplitEXIF);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({245, width() - 245});
    setCentralWidget(Splitter1);

    // Writes Sizes/DirFolder on every drag of the handle; CreateStep reads it back on the next
    // start.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        WriteSetting(mSettingsFile, QStringLiteral("Sizes"), QStringLiteral("DirFolder"),
                     QString::number(PanelDir->width()));
    });
    // These two filters let eventFilter remember the details column's width and the preview's
    // height.
    PanelEXIF->installEventFilter(this);
    PanelPreview->installEventFilter(this);
}

// The column is never narrower than 150 pixels, and its four bars are stacked in a BarGroup.
QWidget* TFMain::BuildLeftColumn()
{
    QLayout* layout = nullptr;
    QWidget* column = panel("PanelDir", this, &layout);
    column->setMinimumWidth(150);

    JvXPContainer = new BarGroup(column);
    JvXPContainer->setObjectName(QStringLiteral("JvXPContainer"));
    layout->addWidget(JvXPContainer);

    jvXImagem = new CollapsibleBar(QStringLiteral("Imagens"), QStringLiteral("Gestão de Imagem"),
                                   JvXPContainer);
    jvXImagem->setObjectName(QStringLiteral("jvXImagem"));
    PagC = new QTabWidget(jvXImagem->body());
    PagC->setObjectName(QStringLiteral("PagC"));
    TSPastas = tab(PagC, "TSPastas", QStringLiteral("Pastas"));
    TSFav = tab(PagC, "TSFav", QStringLiteral("Favoritas"));
    TSPartilha = tab(PagC, "TSPartilha", QStringLiteral("Partilha"));
    // Favourites have a second tab row at the bottom, "Locais" and "Internet", which is what
    // ToolbarInputs::favInternet reports.
    PageFav = new QTabWidget(TSFav);
    PageFav->setObjectName(QStringLiteral("PageFav"));
    PageFav->setTabPosition(QTabWidget::South);
    TSFav_Locais = tab(PageFav, "TSFav_Locais", QStringLiteral("Locais"));
    TSFav_Net = tab(PageFav, "TSFav_Net", QStringLiteral("Internet"));
    TSFav->layout()->addWidget(PageFav);
    jvXImagem->bodyLayout()->addWidget(PagC, 1);
    PanelCalend = panel("PanelCalend", jvXImagem->body());
    jvXImagem->bodyLayout()->addWidget(PanelCalend, 1);

    JvXMusica = new CollapsibleBar(QStringLiteral("Músicas"), QStringLiteral("Gestão de Músicas"),
                                   JvXPContainer);
    JvXMusica->setObjectName(QStringLiteral("JvXMusica"));
    PageCMusic = new QTabWidget(JvXMusica->body());
    PageCMusic->setObjectName(QStringLiteral("PageCMusic"));
    TSPastasMusica = tab(PageCMusic, "TSPastasMusica", QStringLiteral("Pastas"));
    TSFavMusic = tab(PageCMusic, "TSFavMusic", QStringLiteral("Favoritas"));
    TSShareMusic = tab(PageCMusic, "TSShareMusic", QStringLiteral("Partilha"));
    JvXMusica->bodyLayout()->addWidget(PageCMusic, 1);

    JvXFind = new CollapsibleBar(QStringLiteral("Pesquisar"),
                                 QStringLiteral("Pesquisa por parâmetros EXIF"), JvXPContainer);
    JvXFind->setObjectName(QStringLiteral("JvXFind"));
    PanelFindParams = panel("PanelFindParams", JvXFind->body());
    JvXFind->bodyLayout()->addWidget(PanelFindParams, 1);
    btStartFind = pushButton("btStartFind", QStringLiteral("Pesquisar fotos!"), JvXFind->body());
    BitBtn1 = pushButton("BitBtn1", QStringLiteral("Limpar todos os parâmetros"), JvXFind->body());
    // The search, clear and new-slideshow buttons start disabled.
    btStartFind->setEnabled(false);
    BitBtn1->setEnabled(false);
    JvXFind->bodyLayout()->addWidget(btStartFind);
    JvXFind->bodyLayout()->addWidget(BitBtn1);

    JvXSlides = new CollapsibleBar(QStringLiteral("SlideShows"), QString(), JvXPContainer);
    JvXSlides->setObjectName(QStringLiteral("JvXSlides"));
    btNewSlide =
        pushButton("btNewSlide", QStringLiteral("Criar novo SlideShow"), JvXSlides->body());
    btNewSlide->setEnabled(false);
    JvXSlides->bodyLayout()->addWidget(btNewSlide);
    PanelSlides = panel("PanelSlides", JvXSlides->body());
    JvXSlides->bodyLayout()->addWidget(PanelSlides, 1);

    // mode is captured by value, so each bar's header click stores that bar's position (0 images,
    // 1 music, 2 search, 3 slideshows) in mLeftMode, which ApplyLeftColumnMode reads when the
    // group's arrangement changes.
    int mode = 0;
    for (CollapsibleBar* bar : {jvXImagem, JvXMusica, JvXFind, JvXSlides}) {
        JvXPContainer->addBar(bar);
        connect(bar, &CollapsibleBar::headerClicked, this, [this, mode] { mLeftMode = mode; });
        ++mode;
    }
    connect(JvXPContainer, &BarGroup::arrangementChanged, this, &TFMain::ApplyLeftColumnMode);
    // The toolbar rule depends on the PagC page and on the PageFav tab, so a change of either
    // recomputes the buttons.
    connect(PagC, &QTabWidget::currentChanged, this, [this] { UpdateToolbar(); });
    connect(PageFav, &QTabWidget::currentChanged, this, [this] { UpdateToolbar(); });
    column->resize(245, column->height());
    return column;
}

// The thumbnail area is a fixed 30-pixel title bar, a 140-pixel day strip, and four panels of
// equal stretch, of which InitialArrangement leaves only PanelThumbView shown.
QWidget* TFMain::BuildThumbArea()
{
    QLayout* layout = nullptr;
    QWidget* area = panel("PanelThumb", this, &layout);

    PanelTitThumbs = new QFrame(area);
    PanelTitThumbs->setObjectName(QStringLiteral("PanelTitThumbs"));
    PanelTitThumbs->setFrameShape(QFrame::StyledPanel);
    PanelTitThumbs->setAutoFillBackground(true);
    // Its colours come from the window look (options/looks).
    PanelTitThumbs->setFixedHeight(30);
    auto* title = new QHBoxLayout(PanelTitThumbs);
    title->setContentsMargins(6, 2, 4, 2);
    TitThumbs = new QLabel(PanelTitThumbs);
    TitThumbs->setObjectName(QStringLiteral("TitThumbs"));
    QFont bold = TitThumbs->font();
    bold.setBold(true);
    TitThumbs->setFont(bold);
    title->addWidget(TitThumbs, 1);
    lbBarThumb = new QLabel(QStringLiteral("Aguarde um momento..."), PanelTitThumbs);
    lbBarThumb->setObjectName(QStringLiteral("lbBarThumb"));
    title->addWidget(lbBarThumb);
    pbarThumbs = new QProgressBar(PanelTitThumbs);
    pbarThumbs->setObjectName(QStringLiteral("pbarThumbs"));
    pbarThumbs->setFixedWidth(150);
    pbarThumbs->setMaximumHeight(16);
    title->addWidget(pbarThumbs);
    btCancelThumbs = pushButton("btCancelThumbs", QStringLiteral("Cancelar"), PanelTitThumbs);
    title->addWidget(btCancelThumbs);
    // The cancel button only raises mListingCancel; nothing is stopped here.
    connect(btCancelThumbs, &QPushButton::clicked, this, [this] { mListingCancel = true; });
    // The waiting line shows only while a listing runs.
    lbBarThumb->hide();
    pbarThumbs->hide();
    btCancelThumbs->hide();

    // The previous and next arrows sit in the title bar and start hidden (InitialArrangement).
    PanelButtonsChart = new QWidget(PanelTitThumbs);
    PanelButtonsChart->setObjectName(QStringLiteral("PanelButtonsChart"));
    auto* chartButtons = new QHBoxLayout(PanelButtonsChart);
    chartButtons->setContentsMargins(0, 0, 0, 0);
    btPreviousChart = new QToolButton(PanelButtonsChart);
    btPreviousChart->setObjectName(QStringLiteral("btPreviousChart"));
    btPreviousChart->setToolTip(QStringLiteral("Anteriores"));
    btPreviousChart->setArrowType(Qt::LeftArrow);
    btNextChart = new QToolButton(PanelButtonsChart);
    btNextChart->setObjectName(QStringLiteral("btNextChart"));
    btNextChart->setToolTip(QStringLiteral("Seguintes"));
    btNextChart->setArrowType(Qt::RightArrow);
    chartButtons->addWidget(btPreviousChart);
    chartButtons->addWidget(btNextChart);
    title->addWidget(PanelButtonsChart);
    layout->addWidget(PanelTitThumbs);

    PanelDays = panel("PanelDays", area);
    PanelDays->setFixedHeight(140);
    layout->addWidget(PanelDays);

    PanelThumbView = panel("PanelThumbView", area);
    PanelThumbView->setAutoFillBackground(true);
    // The thumbnail panel is filled with a near-white background (250, 250, 252).
    QPalette dark = PanelThumbView->palette();
    dark.setColor(QPalette::Window, QColor(250, 250, 252));
    PanelThumbView->setPalette(dark);
    PanelFindEXIF = panel("PanelFindEXIF", area);
    PanelShare = panel("PanelShare", area);
    PanelMusic = panel("PanelMusic", area);
    // The cast holds because panel() always gives a QVBoxLayout, and only that class takes a
    // stretch argument.
    for (QWidget* w : {PanelThumbView, PanelFindEXIF, PanelShare, PanelMusic})
        static_cast<QVBoxLayout*>(layout)->addWidget(w, 1);
    return area;
}

QWidget* TFMain::BuildDetailsColumn()
{
    QLayout* layout = nullptr;
    QWidget* column = panel("PanelEXIF", this, &layout);
    // A minimum width of 1 lets the column be dragged almost shut; eventFilter does not save
    // widths of 10 pixels or less, so the remembered width survives that.
    column->setMinimumWidth(1);

    PanelHist = panel("PanelHist", column);
    PanelHist->setFixedHeight(96);
    layout->addWidget(PanelHist);

    // A vertical splitter with the EXIF and IPTC tabs above the preview; CreateStep sets their
    // heights from EXIF/HeightPreview.
    exifSplitter = new QSplitter(Qt::Vertical, column);
    exifSplitter->setObjectName(QStringLiteral("exifSplitter"));
    PageMeta = new QTabWidget(exifSplitter);
    PageMeta->setObjectName(QStringLiteral("PageMeta"));
    TEXIF = tab(PageMeta, "TEXIF", QStringLiteral("EXIF"));
    TIPTC = tab(PageMeta, "TIPTC", QStringLiteral("IPTC"));
    exifSplitter->addWidget(PageMeta);

    QLayout* previewLayout = nullptr;
    PanelPreview = panel("PanelPreview", exifSplitter, &previewLayout);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    btRotateLeft = new QToolButton(PanelPreview);
    btRotateLeft->setObjectName(QStringLiteral("btRotateLeft"));
    btRotateLeft->setToolTip(QStringLiteral("Rodar à esquerda"));
    btRotateLeft->setText(QStringLiteral("↺"));
    btRotateRight = new QToolButton(PanelPreview);
    btRotateRight->setObjectName(QStringLiteral("btRotateRight"));
    btRotateRight->setToolTip(QStringLiteral("Rodar à direita"));
    btRotateRight->setText(QStringLiteral("↻"));
    btRotateLeft->setEnabled(false);
    btRotateRight->setEnabled(false);
    // A placeholder until a photo is shown.
    lbPreviewSize = new QLabel(QStringLiteral("0x0 - 0,0Mb"), PanelPreview);
    lbPreviewSize->setObjectName(QStringLiteral("lbPreviewSize"));
    lbPreviewSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(btRotateLeft);
    bar->addWidget(btRotateRight);
    bar->addWidget(lbPreviewSize, 1);
    static_cast<QVBoxLayout*>(previewLayout)->addLayout(bar);
    PanelPreviewImage = panel("PanelPreviewImage", PanelPreview);
    previewLayout->addWidget(PanelPreviewImage);
    // The image area takes every pixel of height below the row of rotate buttons.
    static_cast<QVBoxLayout*>(previewLayout)->setStretchFactor(PanelPreviewImage, 1);
    exifSplitter->addWidget(PanelPreview);
    layout->addWidget(exifSplitter);
    return column;
}

void TFMain::BuildStatusBar()
{
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    setStatusBar(SB);
    // The five panel widths, in order; mStatusPanels[i] is the panel at position i.
    static constexpr int kWidths[5] = {355, 120, 100, 170, 200};
    for (int i = 0; i < 5; ++i) {
        auto* cell = new QLabel(SB);
        cell->setObjectName(QStringLiteral("SBPanel%1").arg(i));
        cell->setFrameShape(QFrame::Panel);
        cell->setFrameShadow(QFrame::Sunken);
        cell->setFixedWidth(kWidths[i]);
        if (i == 0)
            cell->setAlignment(Qt::AlignCenter);
        mStatusPanels[i] = cell;
        SB->addWidget(cell);
    }

    // Panel 0 carries the mail activity pictures and the red notice line.
    QLabel* first = mStatusPanels[0];
    const std::pair<QLabel**, const char*> kIcons[] = {{&iconBar_Send, "mailsend"},
                                                       {&iconBar_Received, "mailreceived"},
                                                       {&iconBar_Sync, "mailsync"}};
    const char* kNames[] = {"iconBar_Send", "iconBar_Received", "iconBar_Sync"};
    int n = 0;
    // The three mail pictures are placed at the same spot and all start hidden; n walks kNames
    // alongside kIcons, so both lists must keep the same order and count.
    for (const auto& [member, icon] : kIcons) {
        auto* label = new QLabel(first);
        label->setObjectName(QString::fromLatin1(kNames[n++]));
        label->setPixmap(ToolIcon(QString::fromLatin1(icon)).pixmap(16, 16));
        label->move(2, 1);
        label->hide();
        *member = label;
    }
    lbBar0 = new QLabel(first);
    lbBar0->setObjectName(QStringLiteral("lbBar0"));
    lbBar0->setStyleSheet(QStringLiteral("color: red;"));
    // Placed 30 pixels in, to the right of the 16-pixel mail pictures.
    lbBar0->move(30, 1);

    // Panel 4: the progress bar over the panel's height, less 10 pixels of width.
    QLabel* last = mStatusPanels[4];
    PBar = new QProgressBar(last);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(false);
    PBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                       "QProgressBar::chunk { background: #3a72c4; }"));
    // The panel is 200 wide, so the bar starts 190 wide; eventFilter then keeps it 10 pixels
    // narrower than the panel, at the panel's full height, on every resize.
    PBar->setGeometry(0, 0, 200 - 10, 18);
    PBar->setValue(0);
    last->installEventFilter(this);
}

void TFMain::SetStatusText(int panel, const QString& text)
{
    // A panel outside 0..4 is ignored without notice.
    if (panel >= 0 && panel < 5)
        mStatusPanels[panel]->setText(text);
}

QString TFMain::StatusText(int panel) const
{
    // Gives an empty string for a panel outside 0..4.
    return panel >= 0 && panel < 5 ? mStatusPanels[panel]->text() : QString();
}

void TFMain::BuildTimers()
{
    // Each timer is owned by the window, so it is deleted with it.
    auto timer = [this](const char* name, int interval, bool singleShot) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        return t;
    };
    // TimerInicio fires once, a second after it is started; TimerContextMenu repeats every 500 ms
    // from CreateStep on, checking for desktop requests. The favourites and mail timers start with
    // interval 0, and only these first two are connected here.
    TimerInicio = timer("TimerInicio", 1000, true);
    TimerContextMenu = timer("TimerContextMenu", 500, false);
    TimerActRENAME = timer("TimerActRENAME", 1000, false);
    TTFavCheck = timer("TTFavCheck", 0, false);
    TTCheckMail = timer("TTCheckMail", 0, false);
    TimerZoom = timer("TimerZoom", 1000, false);
    connect(TimerInicio, &QTimer::timeout, this, &TFMain::TimerInicioTimer);
    connect(TimerContextMenu, &QTimer::timeout, this, &TFMain::TimerContextMenuTimer);
}

// The start state: the folders page and EXIF tab on top, only the image bar expanded, the chart
// button shown instead of the folders button, and the day, calendar, chart, share, search and
// music panels hidden.
void TFMain::InitialArrangement()
{
    PagC->setCurrentWidget(TSPastas);
    PanelShare->hide();
    PanelFindEXIF->hide();
    PageMeta->setCurrentWidget(TEXIF);
    SetToolVisible(btChart, true);
    SetToolVisible(btFolders, false);
    PanelMusic->hide();
    jvXImagem->setExpanded(true);
    for (CollapsibleBar* bar : {JvXMusica, JvXFind, JvXSlides})
        bar->setExpanded(false);
    PanelDays->hide();
    PanelCalend->hide();
    PanelButtonsChart->hide();
    PageCMusic->setCurrentWidget(TSPastasMusica);
}

void TFMain::ApplyLeftColumnMode()
{
    // Only music mode (1) changes the right side: the music panel replaces the thumbnails and
    // details. Modes 0, 2 and 3 all show the thumbnail view, with the day strip only in the
    // chronological view and the title bar only on the Pastas page. PanelFindEXIF and PanelShare
    // are left as they were.
    const bool music = mLeftMode == 1;
    PanelMusic->setVisible(music);
    PanelThumbView->setVisible(!music);
    PanelEXIF->setVisible(!music);
    PanelDays->setVisible(!music && mChronological);
    PanelTitThumbs->setVisible(!music && PagC->currentWidget() == TSPastas);
    UpdateToolbar();
}

void TFMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Nothing is saved before the first showing has placed the window, for a move that did not
    // change the size, or while hidden, so the start's own resizes never overwrite the saved
    // values.
    if (mFirstShowPending || event->size() == event->oldSize() || !isVisible())
        return;
    // Only the normal geometry is worth keeping: a maximised or minimised window would
    // come back as a normal one of that odd size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    // The client size and the frame's top-left corner: the start applies them the same
    // way (RestoreMainGeometry).
    const QRect frame = frameGeometry();
    const QString section = QStringLiteral("MainSize");
    WriteSetting(mSettingsFile, section, QStringLiteral("height"), QString::number(height()));
    WriteSetting(mSettingsFile, section, QStringLiteral("width"), QString::number(width()));
    WriteSetting(mSettingsFile, section, QStringLiteral("top"), QString::number(frame.y()));
    WriteSetting(mSettingsFile, section, QStringLiteral("left"), QString::number(frame.x()));
}

bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    // Resize events of the watched widgets only; every event still goes on to the base class, so
    // nothing is eaten here.
    if (event->type() == QEvent::Resize) {
        if (watched == mStatusPanels[4]) {
            PBar->setGeometry(0, 0, qMax(0, mStatusPanels[4]->width() - 10),
                              mStatusPanels[4]->height());
        } else if (!mFirstShowPending && watched == PanelEXIF && PanelEXIF->width() > 10) {
            WriteSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("LengthEXIF"),
                         QString::number(PanelEXIF->width()));
        } else if (!mFirstShowPending && watched == PanelPreview && PanelPreview->isVisible()) {
            WriteSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("HeightPreview"),
                         QString::number(PanelPreview->height()));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vevez

/*
 * Builds and runs a dialog that shows one photo at a time from a list, with a toolbar, menus and a
 * four-panel status bar. showEvent does the one-time start: it restores the placement, reads
 * settings, makes the prefetcher and the ViewerState from FileList and FileIndex, opens the
 * current photo and starts a short timer that picks actual size or fit. Stepping goes through
 * openPhoto, which moves the state and calls showCurrent. showCurrent takes the decoded picture
 * from the prefetcher, or draws a notice, sets the zoom and then prefetches the neighbours. Edits
 * act only on the view's picture, and placement is written on close or done.
 */
#include "tfview.h"

#include "browse/viewer/photoview.h"
#include "browse/viewer/viewericons.h"
#include "core/formats.h"
#include "core/settings.h"
#include "core/utils.h"
#include "platform/decoderpool.h"
#include "platform/imagereader.h"
#include "platform/wallpaper.h"
#include "widgets/decoderfailurenotice.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace vevez {
namespace {

// Shown alone when the list is empty, and with the path added on a new line when a file does not
// exist.
const QString kReadError = QStringLiteral("Ocorreu um erro ao ler o ficheiro!");
// Section of the main settings file that holds both ViewActualSize and ViewFastRAW.
const QString kSizes = QStringLiteral("Sizes");
const QString kViewActualSize = QStringLiteral("ViewActualSize");
// Placement lives in its own file beside the main settings file, under the ViewForm section;
// restorePlacement reads it and savePlacement writes it.
const QString kPlacementFile = QStringLiteral("ph.ini");
const QString kPlacementSection = QStringLiteral("ViewForm");

// Makes a flat 38 by 38 button with a 32 pixel icon, parented to the bar and appended to it in
// call order, so the order of calls in buildWindow is the order on the toolbar.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, ViewerGlyph glyph)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(ViewerIcon(glyph));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(38, 38);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

TFView::TFView(ViewerServices services, QWidget* parent)
    : QDialog(parent), mServices(std::move(services))
{
    setObjectName(QStringLiteral("FView"));
    setWindowTitle(QStringLiteral("Visualização de fotos"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(700, 500);
    resize(731, 500);
    // The default reporter is a modal critical box parented to this window; setErrorReporter
    // replaces it, and a null reporter makes reportError drop messages.
    mErrorReporter = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };
    // Missing services are filled with platform defaults here, so decode and setWallpaper are
    // never null later; the decode default hands fastRaw on inside its options.
    if (!mServices.decode) {
        mServices.decode = [](const QString& file, bool fastRaw) {
            return platform::LoadWithImageLibrary(file, {0, true, fastRaw});
        };
    }
    if (!mServices.setWallpaper)
        mServices.setWallpaper = [](const QString& file, QString* error) {
            return platform::SetDesktopWallpaper(file, error);
        };
    buildWindow();
    // The favourite folders menu is made once, with progress, when the window is made.
    fillFavouriteMenu(MnuFavoritas, true);
}

TFView::~TFView() = default;

void TFView::setErrorReporter(std::function<void(const QString&)> reporter)
{
    mErrorReporter = std::move(reporter);
}

// False before the first show, since the prefetcher is only made in showEvent.
bool TFView::isDecodedAhead(const QString& file) const
{
    return mPrefetcher && mPrefetcher->isReady(file);
}

void TFView::reportError(const QString& text)
{
    if (mErrorReporter)
        mErrorReporter(text);
}

void TFView::buildWindow()
{
    // No margins and no spacing, so menu bar, toolbar, photo panel and status bar sit edge to
    // edge; only the photo panel is given stretch 1 further down.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);

    TBar = new QToolBar(this);
    TBar->setObjectName(QStringLiteral("TBar"));
    TBar->setIconSize(QSize(32, 32));
    btWallpaper = toolButton(TBar, "btWallpaper", QStringLiteral("Usar como fundo do écran"),
                             ViewerGlyph::Wallpaper);
    btPS = toolButton(TBar, "btPS", QStringLiteral("Abrir foto no Photoshop"),
                      ViewerGlyph::ExternalEditor);
    TBar->addSeparator();
    btAutoWhite = toolButton(TBar, "btAutoWhite", QStringLiteral("Ajusta intensidade"),
                             ViewerGlyph::Brighten);
    btAutoGray = toolButton(TBar, "btAutoGray", QStringLiteral("Visualiza a preto e branco"),
                            ViewerGlyph::Grey);
    TBar->addSeparator();
    btFav =
        toolButton(TBar, "btFav", QStringLiteral("Adicionar às Favoritas"), ViewerGlyph::Favourite);
    // Made 50 wide where the others are 38, since this button also carries the favourites menu.
    btFav->setFixedSize(50, 38);
    PopMnuFav = new QMenu(btFav);
    PopMnuFav->setObjectName(QStringLiteral("PopMnuFav"));
    btFav->setMenu(PopMnuFav);
    // InstantPopup opens the menu on any click, so the button has no clicked handler of its own;
    // PopMnuFavPopup rebuilds the menu each time it opens.
    btFav->setPopupMode(QToolButton::InstantPopup);
    TBar->addSeparator();
    btNormalSize = toolButton(TBar, "btNormalSize", QStringLiteral("Ver no tamanho original"),
                              ViewerGlyph::ActualSize);
    btAdjustSize = toolButton(TBar, "btAdjustSize", QStringLiteral("Ajustar"), ViewerGlyph::Fit);
    // The group is exclusive by default, so checking one of actual size and fit unchecks the
    // other; showCurrent and the click handlers still set the checked state themselves.
    auto* sizeGroup = new QButtonGroup(this);
    for (QToolButton* b : {btNormalSize, btAdjustSize}) {
        b->setCheckable(true);
        sizeGroup->addButton(b);
    }
    TBar->addSeparator();
    btRotateLeft = toolButton(TBar, "btRotateLeft", QStringLiteral("Rodar 90º à esquerda"),
                              ViewerGlyph::RotateLeft);
    btRotateRight = toolButton(TBar, "btRotateRight", QStringLiteral("Rodar 90º à direita"),
                               ViewerGlyph::RotateRight);
    TBar->addSeparator();
    btPrevious =
        toolButton(TBar, "btPrevious", QStringLiteral("Foto Anterior"), ViewerGlyph::Previous);
    btNext = toolButton(TBar, "btNext", QStringLiteral("Foto Seguinte"), ViewerGlyph::Next);
    TBar->addSeparator();
    btFechar =
        toolButton(TBar, "btFechar", QStringLiteral("Fechar visualização"), ViewerGlyph::Close);
    layout->addWidget(TBar);

    PanelView = new QFrame(this);
    PanelView->setObjectName(QStringLiteral("PanelView"));
    PanelView->setFrameShape(QFrame::Panel);
    PanelView->setFrameShadow(QFrame::Sunken);
    auto* panelLayout = new QVBoxLayout(PanelView);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    // The failure notice sits above the view inside the sunken frame; showCurrent hides it for
    // every photo and shows it only when the platform has a recorded failure reason.
    PanelDecoderFailure = new DecoderFailureNotice(Qt::Horizontal, PanelView);
    panelLayout->addWidget(PanelDecoderFailure);
    IEView = new PhotoView(PanelView);
    IEView->setObjectName(QStringLiteral("IEView"));
    panelLayout->addWidget(IEView);
    layout->addWidget(PanelView, 1);

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(true);
    // Panel 0 holds the program name, 1 the zoom, 2 the path and 3 the progress bar; panel 2 gets
    // only a minimum width and stretch 1, so it takes up any extra width.
    const int widths[4] = {90, 40, 450, 50};
    for (int i = 0; i < 4; ++i) {
        mPanels[i] = new QLabel(SBar);
        mPanels[i]->setObjectName(QStringLiteral("SBarPanel%1").arg(i));
        mPanels[i]->setFrameShape(QFrame::Panel);
        mPanels[i]->setFrameShadow(QFrame::Sunken);
        if (i == 2)
            mPanels[i]->setMinimumWidth(widths[i]);
        else
            mPanels[i]->setFixedWidth(widths[i]);
        if (i < 2)
            mPanels[i]->setAlignment(Qt::AlignCenter);
        SBar->addWidget(mPanels[i], i == 2 ? 1 : 0);
    }
    mPanels[0]->setText(QStringLiteral("Vevez"));
    // The progress bar sits over panel 3, ten pixels narrower than it.
    PBar = new QProgressBar(mPanels[3]);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(false);
    PBar->setGeometry(2, 2, widths[3] - 10, 14);
    // A range of 0 to 0 turns the bar into a busy indicator, so no value is ever set; it is only
    // shown and hidden.
    PBar->setRange(0, 0);
    PBar->hide();
    layout->addWidget(SBar);

    QMenu* ficheiros = MainMenu1->addMenu(QStringLiteral("Ficheiros"));
    QAction* fechar = ficheiros->addAction(QStringLiteral("Fechar"));
    fechar->setObjectName(QStringLiteral("SairdavisualizaoEdio1"));
    QMenu* ver = MainMenu1->addMenu(QStringLiteral("Ver"));
    QAction* ajustar = ver->addAction(QStringLiteral("Ajustar ao écran"));
    QAction* real = ver->addAction(QStringLiteral("Ver no tamanho real"));
    ver->addSeparator();
    // The caption starts in the off state and is replaced in showEvent once the stored setting has
    // been read.
    mnuFull_RAW = ver->addAction(FastRawCaption(false));
    mnuFull_RAW->setObjectName(QStringLiteral("mnuFull_RAW"));
    QMenu* editar = MainMenu1->addMenu(QStringLiteral("Editar"));
    QAction* photoshop = editar->addAction(QStringLiteral("Abrir no Photoshop"));
    QAction* wallpaper = editar->addAction(QStringLiteral("Usar como fundo do écran (wallpaper)"));
    editar->addSeparator();
    QAction* clipboard = editar->addAction(QStringLiteral("Copiar para \"Clipboard\""));
    clipboard->setObjectName(QStringLiteral("CopiarparaClipboard1"));
    QMenu* classificar = MainMenu1->addMenu(QStringLiteral("Classificar"));
    MnuFavoritas = classificar->addMenu(ViewerIcon(ViewerGlyph::Favourite),
                                        QStringLiteral("Adicionar às Favoritas"));
    MnuFavoritas->setObjectName(QStringLiteral("MnuFavoritas"));
    // Sharing a photo from the viewer is not offered: the entry stays visible, disabled.
    classificar->addAction(QStringLiteral("Partilhar"))->setEnabled(false);

    // Single shot after 100 ms; started at the end of showEvent so TimerFitTimer runs once the
    // shown window has been laid out at its restored size.
    TimerFit = new QTimer(this);
    TimerFit->setObjectName(QStringLiteral("TimerFit"));
    TimerFit->setInterval(100);
    TimerFit->setSingleShot(true);

    connect(btPrevious, &QToolButton::clicked, this, &TFView::btPreviousClick);
    connect(btNext, &QToolButton::clicked, this, &TFView::btNextClick);
    connect(btNormalSize, &QToolButton::clicked, this, &TFView::btNormalSizeClick);
    connect(btAdjustSize, &QToolButton::clicked, this, &TFView::btAdjustSizeClick);
    connect(btRotateLeft, &QToolButton::clicked, this, &TFView::btRotateLeftClick);
    connect(btRotateRight, &QToolButton::clicked, this, &TFView::btRotateRightClick);
    connect(btAutoWhite, &QToolButton::clicked, this, &TFView::btAutoWhiteClick);
    connect(btAutoGray, &QToolButton::clicked, this, &TFView::btAutoGrayClick);
    connect(btWallpaper, &QToolButton::clicked, this, &TFView::btWallpaperClick);
    connect(btPS, &QToolButton::clicked, this, &TFView::btPSClick);
    connect(btFechar, &QToolButton::clicked, this, &TFView::close);
    connect(PanelDecoderFailure, &DecoderFailureNotice::readAgainClicked, this,
            &TFView::btReadAgainClick);
    connect(fechar, &QAction::triggered, this, &TFView::close);
    // The menu entries click the toolbar buttons, so both ways run the same handlers and keep the
    // checked state in step.
    connect(ajustar, &QAction::triggered, btAdjustSize, &QToolButton::click);
    connect(real, &QAction::triggered, btNormalSize, &QToolButton::click);
    connect(photoshop, &QAction::triggered, btPS, &QToolButton::click);
    connect(wallpaper, &QAction::triggered, btWallpaper, &QToolButton::click);
    connect(clipboard, &QAction::triggered, this, &TFView::CopiarparaClipboard1Click);
    connect(mnuFull_RAW, &QAction::triggered, this, &TFView::mnuFull_RAWClick);
    connect(PopMnuFav, &QMenu::aboutToShow, this, &TFView::PopMnuFavPopup);
    connect(TimerFit, &QTimer::timeout, this, &TFView::TimerFitTimer);
    connect(IEView, &PhotoView::zoomChanged, this, [this] { refreshZoomDisplay(); });
    // The view has the focus after showEvent, so it reports the arrow keys itself; this gives the
    // same stepping as keyPressEvent.
    connect(IEView, &PhotoView::keyPressed, this, [this](int key) {
        if (key == Qt::Key_Left)
            btPreviousClick();
        else if (key == Qt::Key_Right)
            btNextClick();
    });
}

// Rebuilds the menu from the favourite folders service, in the order it gives; with no service the
// menu stays empty. Each entry carries its star number as data and in the tag captured for
// Favoritas_Click. With withProgress the progress window is updated before each entry with the
// count made so far, so three folders report 0, 1 and 2 of 3, and it is hidden at the end.
void TFView::fillFavouriteMenu(QMenu* menu, bool withProgress)
{
    // The old actions are owned by the menu, so clear() deletes them and their connections before
    // the new entries are added.
    menu->clear();
    if (!mServices.photoFavouriteFolders)
        return;
    const QList<QPair<int, QString>> folders = mServices.photoFavouriteFolders();
    int made = 0;
    for (const auto& [star, name] : folders) {
        if (withProgress && mServices.showProgress)
            mServices.showProgress(static_cast<int>(folders.size()), made,
                                   QStringLiteral("A ler Favoritas..."));
        QAction* entry = menu->addAction(ViewerIcon(ViewerGlyph::Favourite), name);
        entry->setData(star);
        const int tag = star;
        connect(entry, &QAction::triggered, this, [this, tag] { Favoritas_Click(tag); });
        ++made;
    }
    if (withProgress && mServices.hideProgress)
        mServices.hideProgress();
}

// Runs on aboutToShow, so the popup always lists the folders as they are now, and without the
// progress window.
void TFView::PopMnuFavPopup()
{
    fillFavouriteMenu(PopMnuFav, false);
}

// Works on the current file even while the unreadable notice is on screen; a refused add shows the
// service's error text after a fixed first line.
void TFView::Favoritas_Click(int star)
{
    if (!mState || mState->isEmpty() || !mServices.addFavourite)
        return;
    const QFileInfo info(mState->currentFile());
    QString error;
    if (!mServices.addFavourite(star, QDir::toNativeSeparators(info.absolutePath()),
                                info.fileName(), &error))
        reportError(QStringLiteral("Não foi possível adicionar a foto às Favoritas:\n") + error);
}

// The stay-on-top flag is set just before showing, since changing window flags on a visible window
// hides it; it is only ever set here, never cleared.
void TFView::setVisible(bool visible)
{
    if (visible && StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QDialog::setVisible(visible);
}

void TFView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below runs once per dialog; showing again after a hide neither reloads the state
    // nor goes back to FileIndex.
    if (mShown)
        return;
    mShown = true;
    restorePlacement();
    // Unless the StandardMenus flag of the Skins section is set, the menu bar gets a fixed light
    // style sheet.
    if (!ReadSettingFlag(IniFileName, QStringLiteral("Skins"), QStringLiteral("StandardMenus")))
        MainMenu1->setStyleSheet(
            QStringLiteral("QMenu { background: #f4f4f4; border: 1px solid #a0a0a0; }"
                           "QMenu::item { padding: 4px 24px 4px 28px; }"
                           "QMenu::item:selected { background: #c8d8f0; color: black; }"));
    // Only the menu caption follows this setting; the prefetcher below decodes with the FastRaw
    // member, and mnuFull_RAWClick writes the setting without changing FastRaw.
    mFastRawCaptionState = ReadSettingFlag(IniFileName, kSizes, QStringLiteral("ViewFastRAW"));
    mnuFull_RAW->setText(FastRawCaption(mFastRawCaptionState));
    btFav->setEnabled(!NoFavourites);
    PBar->hide();
    // Activating the layout gives IEView its laid-out size before that size is handed to the
    // prefetcher as its fit target.
    if (layout())
        layout()->activate();

    const ResampleFilter filter = ViewerFilter(
        ReadSetting(IniFileName, QStringLiteral("ZoomCompress"), QStringLiteral("Viewer")));
    IEView->setFilter(filter);
    // The decode service and FastRaw are captured by value, so the prefetcher keeps the values it
    // had when the window was shown.
    mPrefetcher =
        std::make_unique<PhotoPrefetcher>([decode = mServices.decode, fast = FastRaw](
                                              const QString& file) { return decode(file, fast); });
    mPrefetcher->setFitTarget(IEView->size(), filter);
    // The state takes only the list and index; FileName is checked for existence but not looked up
    // in the list.
    mState = std::make_unique<ViewerState>(FileList, FileIndex);
    if (QFileInfo::exists(FileName))
        openPhoto(true, ViewerStep::Next);
    else
        reportError(kReadError + u'\n' + FileName);
    TimerFit->start();
    IEView->setFocus();
}

void TFView::openPhoto(bool first, ViewerStep step)
{
    // An empty list shows the bare read error and still refreshes the zoom panel.
    if (!mState || mState->isEmpty()) {
        reportError(kReadError);
        refreshZoomDisplay();
        return;
    }
    // The first opening shows the current position as it is; later calls move one step in the
    // given direction before showing.
    if (!first)
        mState->step(step);
    showCurrent(first);
}

void TFView::showCurrent(bool first)
{
    // The progress bar and the failure notice are reset for every photo, also when the file then
    // turns out to be missing.
    PBar->show();
    PanelDecoderFailure->hide();
    const QString path = mState->currentFile();
    if (!QFileInfo::exists(path)) {
        // One box, naming the file; the position has moved, so the next step goes on
        // from the missing entry.
        reportError(kReadError + u'\n' + path);
        PBar->hide();
        refreshZoomDisplay();
        return;
    }
    mPanels[2]->setText(ViewerPathText(QDir::toNativeSeparators(path)));
    DecodedPhoto photo;
    // A file whose name is not of a supported type is never decoded, so photo stays null and it
    // gets the unreadable notice.
    if (IsSupportedImage(QFileInfo(path).fileName())) {
        // The fit target is refreshed before take, so a photo decoded now is scaled for the
        // current view size and filter.
        mPrefetcher->setFitTarget(IEView->size(), IEView->filter());
        photo = mPrefetcher->take(path);
    }
    // A photo that cannot be decoded must not leave the previous one on screen under
    // its name: a notice with the name stands in, and no command works on it.
    mUnreadable = photo.picture.isNull();
    if (mUnreadable) {
        // A photo that made the decoder fail says so, and may be read again.
        const auto reason = platform::KnownDecoderFailure(path);
        const QString why = reason ? platform::DecoderFailureMessage(*reason) : QString();
        IEView->setPicture(UnreadablePhotoPicture(QFileInfo(path).fileName(), why));
        if (reason)
            PanelDecoderFailure->showReason(why);
    } else
        IEView->setPicture(photo.picture, photo.fitted);
    // The state chooses the opening zoom from the picture size, the view size and the stored
    // actual-size setting; the two buttons then mirror its fit mode.
    const OpeningZoom zoom = mState->openingZoom(first, IEView->picture().size(), IEView->size(),
                                                 ReadSetting(IniFileName, kSizes, kViewActualSize));
    IEView->setZoom(zoom.zoom);
    btAdjustSize->setChecked(mState->fitMode());
    btNormalSize->setChecked(!mState->fitMode());
    PBar->hide();
    refreshZoomDisplay();
    // Neighbours are queued once the current photo or notice is on screen, so their decoding comes
    // after it.
    prefetchNeighbours();
}

// Clears the platform's failure record and the prefetcher's stored result for the path, then shows
// the same position again without stepping, since only openPhoto steps; the service is told only
// afterwards.
void TFView::btReadAgainClick()
{
    if (!mState || mState->isEmpty() || !mPrefetcher)
        return;
    const QString path = mState->currentFile();
    platform::ForgetDecoderFailure(path);
    mPrefetcher->forget(path);
    showCurrent(false);
    if (mServices.photoReadAgain)
        mServices.photoReadAgain(path);
}

bool TFView::hasPhoto() const
{
    // The notice is a real picture, so mUnreadable is what keeps rotation, edits, wallpaper and
    // clipboard off it.
    return !mUnreadable && !IEView->picture().isNull();
}

// Keeps only the current, next and previous photos in the prefetcher and then queues next before
// previous. value() gives an empty string for a position outside the list, which fails the exists
// check; a neighbour equal to the current file is skipped.
void TFView::prefetchNeighbours()
{
    if (!mState || !mPrefetcher)
        return;
    const QString current = mState->currentFile();
    const QString next = mState->files().value(mState->peek(ViewerStep::Next));
    const QString previous = mState->files().value(mState->peek(ViewerStep::Previous));
    mPrefetcher->keepOnly({current, next, previous});
    // The next photo first: stepping forwards is what people do most.
    for (const QString& file : {next, previous}) {
        if (file != current && QFileInfo::exists(file) &&
            IsSupportedImage(QFileInfo(file).fileName()))
            mPrefetcher->prefetch(file);
    }
}

void TFView::refreshZoomDisplay()
{
    mPanels[1]->setText(ZoomText(IEView->zoom()));
}

// Wraps each synchronous edit; the override cursor is stacked, so every workStarted needs its
// workEnded.
void TFView::workStarted()
{
    PBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFView::workEnded()
{
    QApplication::restoreOverrideCursor();
    PBar->hide();
}

void TFView::btPreviousClick()
{
    openPhoto(false, ViewerStep::Previous);
}

void TFView::btNextClick()
{
    openPhoto(false, ViewerStep::Next);
}

void TFView::btNormalSizeClick()
{
    // Actual size is zoom 1.0; the choice is stored as ViewActualSize Yes, which later openings
    // read through openingZoom.
    IEView->setZoom(1.0);
    if (mState)
        mState->setFitMode(false);
    btNormalSize->setChecked(true);
    refreshZoomDisplay();
    WriteSetting(IniFileName, kSizes, kViewActualSize, QStringLiteral("Yes"));
}

void TFView::btAdjustSizeClick()
{
    // The fit zoom comes from the view; the choice is stored as ViewActualSize No.
    IEView->fit();
    if (mState)
        mState->setFitMode(true);
    btAdjustSize->setChecked(true);
    refreshZoomDisplay();
    WriteSetting(IniFileName, kSizes, kViewActualSize, QStringLiteral("No"));
}

void TFView::btRotateLeftClick()
{
    if (!hasPhoto())
        return;
    workStarted();
    // Rotation keeps the user's zoom unless in fit mode, where the turned picture is fitted again,
    // its width and height having swapped.
    const double zoom = IEView->zoom();
    IEView->replacePicture(RotateQuarter(IEView->picture(), 90));
    if (fitMode())
        IEView->fit();
    else
        IEView->setZoom(zoom);
    refreshZoomDisplay();
    workEnded();
}

void TFView::btRotateRightClick()
{
    if (!hasPhoto())
        return;
    workStarted();
    const double zoom = IEView->zoom();
    IEView->replacePicture(RotateQuarter(IEView->picture(), -90));
    if (fitMode())
        IEView->fit();
    else
        IEView->setZoom(zoom);
    refreshZoomDisplay();
    workEnded();
}

void TFView::btAutoWhiteClick()
{
    if (!hasPhoto())
        return;
    workStarted();
    // Fixed arguments; the result replaces only the view's picture, so a second click adjusts the
    // already adjusted picture again.
    IEView->replacePicture(AdjustBrightnessContrastSaturation(IEView->picture(), 64, 10, 0));
    workEnded();
}

void TFView::btAutoGrayClick()
{
    if (!hasPhoto())
        return;
    workStarted();
    IEView->replacePicture(ConvertToGray(IEView->picture()));
    workEnded();
}

// Saves the picture as it is shown, with rotation and edits, as a 32-bit BMP into wallpaperFolder
// or else the settings file's folder, then hands that file to the wallpaper service. A failed save
// stops before the service is called; the service's error text is shown as it is.
void TFView::btWallpaperClick()
{
    if (!mState || mState->isEmpty() || !hasPhoto())
        return;
    QString folder = mServices.wallpaperFolder;
    if (folder.isEmpty())
        folder = QFileInfo(IniFileName).absolutePath();
    // The file name is made from the current photo's path, so each photo writes its own bitmap
    // name and the same photo overwrites its earlier one.
    const QString file = WithTrailingBackslash(folder) + ViewerWallpaperName(mState->currentFile());
    // The displayed copy, with whatever was done to it here; never the photo file.
    if (!IEView->picture().convertToFormat(QImage::Format_RGB32).save(file, "BMP")) {
        reportError(QStringLiteral("Não foi possível gravar o ficheiro \"%1\".").arg(file));
        return;
    }
    QString error;
    if (!mServices.setWallpaper(file, &error))
        reportError(error);
}

void TFView::btPSClick()
{
    if (!mState || mState->isEmpty())
        return;
    // The program path comes from ExternalProg/PS; a blank or missing path does nothing and shows
    // no message.
    const QString program =
        ReadSetting(IniFileName, QStringLiteral("ExternalProg"), QStringLiteral("PS"));
    if (program.trimmed().isEmpty() || !QFileInfo::exists(program))
        return;
    // Started detached with the photo file as its only argument, so the viewer neither waits for
    // it nor sees its result; edits made here are not passed on.
    QProcess::startDetached(program, {mState->currentFile()});
}

void TFView::CopiarparaClipboard1Click()
{
    // Copies the view's picture with any edits, not the file's contents.
    if (hasPhoto())
        QApplication::clipboard()->setImage(IEView->picture());
}

void TFView::mnuFull_RAWClick()
{
    // Flips the caption state and stores it as TRUE or FALSE in Sizes/ViewFastRAW.
    mFastRawCaptionState = !mFastRawCaptionState;
    mnuFull_RAW->setText(FastRawCaption(mFastRawCaptionState));
    WriteSetting(IniFileName, kSizes, QStringLiteral("ViewFastRAW"),
                 mFastRawCaptionState ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// Picks the opening size once after showing: FirstPhotoFitsView compares the view with the photo's
// stored size, and the button handler it calls also writes ViewActualSize. With no current file,
// stored stays an invalid size.
void TFView::TimerFitTimer()
{
    TimerFit->stop();
    QSize stored;
    const QString path = mState ? mState->currentFile() : QString();
    if (QFileInfo::exists(path)) {
        // The header alone; a format the header reader does not know (RAW) falls back
        // to the picture on screen.
        QImageReader reader(path);
        // Without auto transform the reader reports the stored width and height, not swapped for
        // the orientation tag.
        reader.setAutoTransform(false);
        stored = reader.size();
        if (!stored.isValid())
            stored = IEView->picture().size();
    }
    if (FirstPhotoFitsView(IEView->size(), stored))
        btNormalSizeClick();
    else
        btAdjustSizeClick();
}

void TFView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only fit mode follows resizing; at actual size the zoom stays as it is.
    if (fitMode()) {
        IEView->fit();
        refreshZoomDisplay();
    }
}

void TFView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left) {
        btPreviousClick();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        btNextClick();
        return;
    }
    // Every other key goes to QDialog, where Escape rejects, which reaches done and so saves the
    // placement.
    QDialog::keyPressEvent(event);
}

// Missing values read as -1 or INT_MIN: a width or height below the minimum leaves the size alone,
// and without both Left and Top the window is centred on its screen. State 2 maximizes after the
// normal geometry is set, so that geometry is what restoring returns to.
void TFView::restorePlacement()
{
    const QString file = QFileInfo(IniFileName).absoluteDir().filePath(kPlacementFile);
    const int w = ReadSettingInt(file, kPlacementSection, QStringLiteral("Width"), -1);
    const int h = ReadSettingInt(file, kPlacementSection, QStringLiteral("Height"), -1);
    const int left = ReadSettingInt(file, kPlacementSection, QStringLiteral("Left"), INT_MIN);
    const int top = ReadSettingInt(file, kPlacementSection, QStringLiteral("Top"), INT_MIN);
    if (w >= minimumWidth() && h >= minimumHeight())
        resize(w, h);
    if (left != INT_MIN && top != INT_MIN) {
        move(left, top);
    } else if (QScreen* screen = this->screen()) {
        // Example: a 731 by 500 window on an available area of 1920 by 1040 at the origin; the
        // centres are (959, 519) and (365, 249), so the window moves to (594, 270).
        move(screen->availableGeometry().center() - rect().center());
    }
    if (ReadSetting(file, kPlacementSection, QStringLiteral("State")) == QLatin1String("2"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFView::savePlacement()
{
    // Only the first call writes: closeEvent and done can both run for one closing, and the flag
    // is never reset. Nothing is written without a settings file name.
    if (mPlacementSaved || IniFileName.isEmpty())
        return;
    mPlacementSaved = true;
    const QString file = QFileInfo(IniFileName).absoluteDir().filePath(kPlacementFile);
    // normalGeometry gives the unmaximized rectangle, so a maximized window still stores the size
    // it returns to, with State 2.
    const QRect g = normalGeometry();
    WriteSetting(file, kPlacementSection, QStringLiteral("Left"), QString::number(g.x()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Top"), QString::number(g.y()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Width"), QString::number(g.width()));
    WriteSetting(file, kPlacementSection, QStringLiteral("Height"), QString::number(g.height()));
    WriteSetting(file, kPlacementSection, QStringLiteral("State"),
                 isMaximized() ? QStringLiteral("2") : QStringLiteral("0"));
}

void TFView::closeEvent(QCloseEvent* event)
{
    savePlacement();
    QDialog::closeEvent(event);
}

void TFView::done(int result)
{
    // Accept and reject end in done without passing through closeEvent, so placement is saved here
    // as well.
    savePlacement();
    QDialog::done(result);
}

} // namespace vevez

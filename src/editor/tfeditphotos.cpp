// The editor window: its controls and menus. What the commands do is in the other
// tfeditphotos_*.cpp files.

#include "tfeditphotos.h"

#include "browse/viewer/photoview.h"
#include "browse/viewer/viewericons.h"
#include "browse/viewer/viewerstate.h"
#include "core/settings.h"
#include "editor/brushespanel.h"
#include "editor/editorbar.h"
#include "editor/editorrules.h"
#include "editor/editview.h"
#include "editor/effectspanel.h"
#include "editor/imageops.h"
#include "platform/imagereader.h"
#include "platform/wallpaper.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez::editor {

namespace {

// Makes a 38x38 auto-raised button with a 32x32 icon and appends it to the bar. The bar wraps the
// button in an action, which is how buildWindow can later hide it by action.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, const QIcon& icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(38, 38);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// Creates a named line edit holding text and adds it as a labelled form row; its numbers are read
// back from that text.
QLineEdit* field(QFormLayout* form, const char* name, const QString& label, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    form->addRow(label, edit);
    return edit;
}

// A named push button with no parent, which gets one once it is added to a layout or form row.
QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Creates an empty named page and adds it as a tab; the caller gives it a layout afterwards.
QWidget* tab(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, caption);
    return page;
}

} // namespace

// Any service the caller left unset gets a default. Then the widgets are built, the favourites
// menu is filled with progress and the undo buttons are refreshed. mLoading is set false only
// after all of that has run.
TFEditPhotos::TFEditPhotos(EditorServices services, QWidget* parent)
    : QDialog(parent), mServices(std::move(services)),
      mDoc(std::make_unique<EditDocument>(mServices.spillFolder))
{
    setObjectName(QStringLiteral("FEditPhotos"));
    setWindowTitle(QStringLiteral("Editar fotos"));
    // Qt::Window gives the dialog its own top-level frame with minimise, maximise and close
    // buttons.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(700, 500);
    resize(977, 765);
    // Tahoma 8 pt is set on the dialog, so every child that sets no font of its own inherits it.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // The selector matches this dialog's object name, so the silver background does not spread to
    // child frames or other dialogs. That is why setObjectName has to come first.
    setStyleSheet(QStringLiteral("QDialog#FEditPhotos { background: silver; }"));
    // Errors and questions go through replaceable callbacks; setErrorReporter and setQuestion can
    // swap out these message boxes.
    mErrorReporter = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };
    mQuestion = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, QStringLiteral("Vevez"), text, buttons);
    };
    ViewerServices& viewer = mServices.viewer;
    // Only the services the caller left empty get these defaults, so a decoder or wallpaper setter
    // supplied by the caller is kept.
    if (!viewer.decode) {
        viewer.decode = [](const QString& file, bool fastRaw) {
            return platform::LoadWithImageLibrary(file, {0, true, fastRaw});
        };
    }
    if (!viewer.setWallpaper) {
        viewer.setWallpaper = [](const QString& file, QString* error) {
            return platform::SetDesktopWallpaper(file, error);
        };
    }
    // The default save chooser receives the index of the proposed filter through filter and writes
    // back the index of the filter the user picked.
    if (!mServices.chooseSaveFile) {
        mServices.chooseSaveFile = [](QWidget* parent, const QString& folder,
                                      const QString& proposed, const QStringList& filters,
                                      int* filter) {
            QFileDialog dialog(parent, QStringLiteral("Gravar foto"), folder);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilters(filters);
            dialog.selectNameFilter(filters.value(*filter));
            dialog.selectFile(proposed);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
            // A cancel, or a dialog closed with no file, returns an empty QString and leaves
            // *filter as it was.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            *filter = int(filters.indexOf(dialog.selectedNameFilter()));
            return dialog.selectedFiles().constFirst();
        };
    }
    // MnuFavoritas is created inside buildWindow, through buildMenus, so the menu can only be
    // filled after this call.
    buildWindow();
    // true reports progress through the viewer's progress callbacks while the folders are listed.
    fillFavouriteMenu(MnuFavoritas, true);
    RefreshUndoButtons();
    mLoading = false;
}

TFEditPhotos::~TFEditPhotos() = default;

// Replacing the reporter changes how reportError shows errors; an empty function makes reportError
// drop them.
void TFEditPhotos::setErrorReporter(std::function<void(const QString&)> reporter)
{
    mErrorReporter = std::move(reporter);
}

// Replaces the question box used by ask; with an empty function ask answers No.
void TFEditPhotos::setQuestion(
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>
        question)
{
    mQuestion = std::move(question);
}

// With no reporter set, the error is dropped without any message.
void TFEditPhotos::reportError(const QString& text)
{
    if (mErrorReporter)
        mErrorReporter(text);
}

QMessageBox::StandardButton TFEditPhotos::ask(const QString& text,
                                              QMessageBox::StandardButtons buttons)
{
    // With no question callback the answer is No, so a missing callback declines every question.
    return mQuestion ? mQuestion(text, buttons) : QMessageBox::No;
}

void TFEditPhotos::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // setMenuBar places the bar above every item of the layout instead of as one of them.
    layout->setMenuBar(MainMenu1);

    TBar = new QToolBar(this);
    TBar->setObjectName(QStringLiteral("TBar"));
    QStyle* style = this->style();
    btWallpaper = toolButton(TBar, "btWallpaper", QStringLiteral("Usar como fundo do écran"),
                             ViewerIcon(ViewerGlyph::Wallpaper));
    btPS = toolButton(TBar, "btPS", QStringLiteral("Abrir foto no Photoshop"),
                      ViewerIcon(ViewerGlyph::ExternalEditor));
    btFav = toolButton(TBar, "btFav", QStringLiteral("Adicionar às Favoritas"),
                       ViewerIcon(ViewerGlyph::Favourite));
    // The popup is refilled without progress each time it opens, so folders added since
    // construction appear in it.
    PopMnuFav = new QMenu(btFav);
    PopMnuFav->setObjectName(QStringLiteral("PopMnuFav"));
    btFav->setMenu(PopMnuFav);
    btFav->setPopupMode(QToolButton::InstantPopup);
    connect(PopMnuFav, &QMenu::aboutToShow, this, [this] { fillFavouriteMenu(PopMnuFav, false); });
    TBar->addSeparator();
    btUndo = toolButton(TBar, "btUndo", QStringLiteral("Repor..."),
                        style->standardIcon(QStyle::SP_ArrowBack));
    btRedo = toolButton(TBar, "btRedo", QStringLiteral("Avançar"),
                        style->standardIcon(QStyle::SP_ArrowForward));
    TBar->addSeparator();
    btNormalSize = toolButton(TBar, "btNormalSize", QStringLiteral("Ver no tamanho original"),
                              ViewerIcon(ViewerGlyph::ActualSize));
    btAdjustSize =
        toolButton(TBar, "btAdjustSize", QStringLiteral("Ajustar"), ViewerIcon(ViewerGlyph::Fit));
    // QButtonGroup is exclusive by default, so checking one of the two size buttons unchecks the
    // other.
    auto* sizeGroup = new QButtonGroup(this);
    for (QToolButton* b : {btNormalSize, btAdjustSize}) {
        b->setCheckable(true);
        sizeGroup->addButton(b);
    }
    btRotateLeft = toolButton(TBar, "btRotateLeft", QStringLiteral("Rodar 90º à esquerda"),
                              ViewerIcon(ViewerGlyph::RotateLeft));
    btRotateRight = toolButton(TBar, "btRotateRight", QStringLiteral("Rodar 90º à direita"),
                               ViewerIcon(ViewerGlyph::RotateRight));
    btPrevious = toolButton(TBar, "btPrevious", QStringLiteral("Foto Anterior"),
                            ViewerIcon(ViewerGlyph::Previous));
    btNext =
        toolButton(TBar, "btNext", QStringLiteral("Foto Seguinte"), ViewerIcon(ViewerGlyph::Next));
    // Stepping is done with the arrow keys on the lower view.
    for (QAction* a : TBar->actions())
        if (TBar->widgetForAction(a) == btPrevious || TBar->widgetForAction(a) == btNext)
            a->setVisible(false);
    TBar->addSeparator();
    btFechar = toolButton(TBar, "btFechar", QStringLiteral("Fechar visualização"),
                          ViewerIcon(ViewerGlyph::Close));
    // The toolbar goes into the layout before the splitter body and the status bar, which fixes
    // their top-to-bottom order.
    layout->addWidget(TBar);

    connect(btWallpaper, &QToolButton::clicked, this, &TFEditPhotos::btWallpaperClick);
    connect(btPS, &QToolButton::clicked, this, &TFEditPhotos::btPSClick);
    connect(btUndo, &QToolButton::clicked, this, &TFEditPhotos::btUndoClick);
    connect(btRedo, &QToolButton::clicked, this, &TFEditPhotos::btRedoClick);
    connect(btNormalSize, &QToolButton::clicked, this, &TFEditPhotos::btNormalSizeClick);
    connect(btAdjustSize, &QToolButton::clicked, this, &TFEditPhotos::btAdjustSizeClick);
    connect(btRotateLeft, &QToolButton::clicked, this, &TFEditPhotos::btRotateLeftClick);
    connect(btRotateRight, &QToolButton::clicked, this, &TFEditPhotos::btRotateRightClick);
    // Closing goes through close(), so the dialog's close handling runs just as for the frame's
    // own close button.
    connect(btFechar, &QToolButton::clicked, this, &TFEditPhotos::close);

    auto* body = new QSplitter(Qt::Horizontal, this);
    body->setChildrenCollapsible(true);
    body->addWidget(buildLeftColumn());

    auto* PanelBase = new QFrame;
    PanelBase->setObjectName(QStringLiteral("PanelBase"));
    auto* baseLayout = new QVBoxLayout(PanelBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    // The vertical splitter stacks the editable view above the lower view, which steps between
    // photos on arrow keys.
    splitFotos = new QSplitter(Qt::Vertical, PanelBase);
    splitFotos->setObjectName(QStringLiteral("splitFotos"));
    PanelEdit = new QFrame;
    PanelEdit->setObjectName(QStringLiteral("PanelEdit"));
    auto* editLayout = new QVBoxLayout(PanelEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    IEViewEdit = new EditView(PanelEdit);
    editLayout->addWidget(IEViewEdit);
    PanelBottom = new QFrame;
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottomLayout = new QVBoxLayout(PanelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    IEView = new PhotoView(PanelBottom);
    IEView->setObjectName(QStringLiteral("IEView"));
    bottomLayout->addWidget(IEView);
    splitFotos->addWidget(PanelEdit);
    splitFotos->addWidget(PanelBottom);
    baseLayout->addWidget(splitFotos);
    body->addWidget(PanelBase);
    body->addWidget(buildRightColumn());
    // Index 1 is the middle photo area, and only it takes the extra width when the window grows,
    // starting from the sizes 238, 539 and 200.
    body->setStretchFactor(1, 1);
    body->setSizes({238, 539, 200});
    layout->addWidget(body, 1);

    // Once the divider is dragged, both views are refitted first and mFitReference is set
    // afterwards.
    connect(splitFotos, &QSplitter::splitterMoved, this, [this] {
        fitViews(true);
        mFitReference = true;
    });
    // After the white balance has run, the view leaves white-point picking: it goes back to crop
    // selection if the crop box is ticked, and to zoom otherwise.
    connect(IEViewEdit, &EditView::whitePicked, this, [this](const QPoint& pixel) {
        runOperation([&](const QImage& i) { return WhiteBalanceWhiteAt(i, pixel); });
        IEViewEdit->setMode(cbAreaCorte->isChecked() ? EditView::Mode::CropSelect
                                                     : EditView::Mode::Zoom);
    });
    connect(IEViewEdit, &PhotoView::zoomChanged, this, [this] { ShowZoom(); });
    // Right arrow steps forward, and every other key the lower view passes on steps back.
    connect(IEView, &PhotoView::keyPressed, this,
            [this](int key) { stepPhoto(key == Qt::Key_Right); });
    connect(IEViewEdit, &EditView::pressed, this, [this](Qt::MouseButton) {
        // A press ends zooming modes other than cropping and white-point picking.
        if (IEViewEdit->mode() == EditView::Mode::Zoom)
            IEViewEdit->setMode(EditView::Mode::Zoom);
    });

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(true);
    // The first two panels get a minimum of 60 and the last a minimum of 150; 0 means no minimum
    // is set. The third panel, with stretch 1, takes whatever width is left.
    const int widths[4] = {60, 60, 0, 150};
    for (int i = 0; i < 4; ++i) {
        mPanels[i] = new QLabel(SBar);
        if (widths[i])
            mPanels[i]->setMinimumWidth(widths[i]);
        // The last panel sits at the right, beside where the progress bar shows.
        if (i < 3)
            SBar->addWidget(mPanels[i], i == 2 ? 1 : 0);
        else
            SBar->addPermanentWidget(mPanels[i]);
    }
    mPanels[0]->setText(QStringLiteral("Vevez"));
    // The progress bar starts hidden with a range of 0..100. It is added as a permanent widget
    // after panel 3, so it sits at the far right.
    PBar = new QProgressBar(SBar);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 100);
    PBar->setMaximumWidth(150);
    PBar->hide();
    SBar->addPermanentWidget(PBar);
    layout->addWidget(SBar);

    // A one-second timer for TimerFitTimer; it is only created here and is not started.
    TimerFit = new QTimer(this);
    TimerFit->setObjectName(QStringLiteral("TimerFit"));
    TimerFit->setInterval(1000);
    connect(TimerFit, &QTimer::timeout, this, &TFEditPhotos::TimerFitTimer);

    // buildMenus adds to MainMenu1, so it has to run after the bar has been created above.
    buildMenus();
}

QWidget* TFEditPhotos::buildLeftColumn()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Panel2"));
    // widgetResizable lets the column follow the scroll area's width, so with the horizontal bar
    // off it scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(238);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#Panel2 { background: grey; }"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    PageEfeitos = new QTabWidget;
    PageEfeitos->setObjectName(QStringLiteral("PageEfeitos"));
    PageEfeitos->setUsesScrollButtons(true);
    // Each of the three EditorBars wraps one page and can be collapsed, and openBar keeps exactly
    // one of them open.
    JvXEfeitos = new EditorBar(QStringLiteral("Efeitos"), PageEfeitos, column);
    JvXEfeitos->setObjectName(QStringLiteral("JvXEfeitos"));

    PageRes = new QTabWidget;
    PageRes->setObjectName(QStringLiteral("PageRes"));
    TSResize = tab(PageRes, "TSResize", QStringLiteral("Dimensões"));
    auto* resizeForm = new QFormLayout(TSResize);
    resizeForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // Both size fields start at 0; RefreshSizeFields fills them when the Dimensões tab becomes
    // current or the resize bar collapses.
    edResAltura = field(resizeForm, "edResAltura", QStringLiteral("Altura (pixels)"), "0");
    edResLargura = field(resizeForm, "edResLargura", QStringLiteral("Largura (pixels)"), "0");
    cbResProp = new QCheckBox(QStringLiteral("Manter proporção"));
    cbResProp->setObjectName(QStringLiteral("cbResProp"));
    cbResProp->setChecked(true);
    resizeForm->addRow(cbResProp);
    dxResFilter = new QComboBox;
    dxResFilter->setObjectName(QStringLiteral("dxResFilter"));
    dxResFilter->addItems({"Nenhum", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3",
                           "Mitchell", "Nearest", "Linear", "FastLinear", "Bilinear", "Bicubic",
                           "ProjectBW", "ProjectWB"});
    // The position in the list is the filter's index, and 11 selects Bicubic.
    dxResFilter->setCurrentIndex(11);
    resizeForm->addRow(QStringLiteral("Filtro"), dxResFilter);
    btResize = button("btResize", QStringLiteral("Executar"));
    resizeForm->addRow(btResize);
    TSCut = tab(PageRes, "TSCut", QStringLiteral(" Cortar "));
    auto* cutLayout = new QVBoxLayout(TSCut);
    cbAreaCorte = new QCheckBox(QStringLiteral("Definir área de corte"));
    cbAreaCorte->setObjectName(QStringLiteral("cbAreaCorte"));
    btExecCut = button("btExecCut", QStringLiteral("Executar"));
    cutLayout->addWidget(cbAreaCorte);
    cutLayout->addWidget(btExecCut);
    cutLayout->addStretch();
    TSRotateFree = tab(PageRes, "TSRotateFree", QStringLiteral("Rodar"));
    auto* rotateForm = new QFormLayout(TSRotateFree);
    edGraus = field(rotateForm, "edGraus", QStringLiteral("Graus"), "0");
    rotateForm->addRow(new QLabel(QStringLiteral("(Valores negativos roda à direita)")));
    btRotate = button("btRotate", QStringLiteral("Executar"));
    rotateForm->addRow(btRotate);
    JvXSizes = new EditorBar(QStringLiteral("Redimensionar"), PageRes, column);
    JvXSizes->setObjectName(QStringLiteral("JvXSizes"));

    auto* saveGroup = new QGroupBox(QStringLiteral(" Gravar "));
    auto* saveForm = new QFormLayout(saveGroup);
    btSavePhoto = button("btSavePhoto", QStringLiteral("Gravar foto"));
    saveForm->addRow(btSavePhoto);
    edDPI =
        field(saveForm, "edDPI", QStringLiteral("Resolução (dpi)"), QString::number(kDefaultDpi));
    JvXSave = new EditorBar(QStringLiteral("Gravar foto"), saveGroup, column);
    JvXSave->setObjectName(QStringLiteral("JvXSave"));

    // Expanding a bar collapses the other two, and collapsing the resize bar refreshes its size
    // fields.
    for (EditorBar* bar : {JvXEfeitos, JvXSizes, JvXSave}) {
        layout->addWidget(bar);
        connect(bar, &EditorBar::collapsing, this, [this, bar](bool collapsed) {
            if (!collapsed)
                openBar(bar);
            else if (bar == JvXSizes)
                RefreshSizeFields();
        });
    }
    layout->addStretch();
    scroll->setWidget(column);

    connect(PageRes, &QTabWidget::currentChanged, this, [this] {
        if (PageRes->currentWidget() == TSResize)
            RefreshSizeFields();
    });
    // With the proportion kept, typing a height rewrites the width from mProportion, and text that
    // yields no width leaves the field alone. textEdited fires only on typing, so this setText
    // does not set off the width handler in turn.
    connect(edResAltura, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (cbResProp->isChecked())
            if (const auto width = WidthForHeight(text, mProportion))
                edResLargura->setText(QString::number(*width));
    });
    connect(edResLargura, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (cbResProp->isChecked())
            if (const auto height = HeightForWidth(text, mProportion))
                edResAltura->setText(QString::number(*height));
    });
    connect(btResize, &QPushButton::clicked, this, &TFEditPhotos::btResizeClick);
    // Unticking also clears the selection drawn in crop mode and returns the view to zoom.
    connect(cbAreaCorte, &QCheckBox::toggled, this, [this](bool on) {
        IEViewEdit->setMode(on ? EditView::Mode::CropSelect : EditView::Mode::Zoom);
        if (!on)
            IEViewEdit->clearSelection();
    });
    connect(btExecCut, &QPushButton::clicked, this, &TFEditPhotos::btExecCutClick);
    connect(btRotate, &QPushButton::clicked, this, &TFEditPhotos::btRotateClick);
    connect(btSavePhoto, &QPushButton::clicked, this, [this] { btSavePhotoClick(); });
    buildEffects();
    return scroll;
}

QWidget* TFEditPhotos::buildRightColumn()
{
    auto* PanelRight = new QFrame;
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelRight->setMinimumWidth(150);
    auto* layout = new QVBoxLayout(PanelRight);
    layout->setContentsMargins(0, 0, 0, 0);
    PageC_Right = new QTabWidget(PanelRight);
    PageC_Right->setObjectName(QStringLiteral("PageC_Right"));
    // Narrow tabs, so that the four of them fit the narrow column without scroll arrows.
    PageC_Right->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 4px; }"));
    TS_Camadas = tab(PageC_Right, "TS_Camadas", QStringLiteral("Camadas"));
    buildLayersTab();
    // BrushesPanel builds its own page, which is taken from it and added here as the second tab.
    mBrushes = new BrushesPanel(*this);
    TS_Pinceis = mBrushes->TS_Pinceis;
    PageC_Right->addTab(TS_Pinceis, QStringLiteral("Pincéis"));
    TS_Canais = tab(PageC_Right, "TS_Canais", QStringLiteral("Canais"));
    auto* channels = new QVBoxLayout(TS_Canais);
    const QString hsvTabs[3] = {"Canal \"H\"", "Canal \"S\"", "Canal \"V\""};
    const QString rgbTabs[3] = {"Canal \"R\"", "Canal \"G\"", "Canal \"B\""};
    PageHSV = new QTabWidget;
    PageRGB = new QTabWidget;
    // One view per channel in each tab widget: indices 0..2 are H, S, V in PageHSV and R, G, B in
    // PageRGB.
    for (int i = 0; i < 3; ++i) {
        ImvChannel[i] = new PhotoView;
        ImvChannel[i]->setObjectName(QStringLiteral("ImvChannel%1").arg(i + 1));
        PageHSV->addTab(ImvChannel[i], hsvTabs[i]);
        ImvRGB[i] = new PhotoView;
        ImvRGB[i]->setObjectName(QStringLiteral("ImvRGB%1").arg(i + 1));
        PageRGB->addTab(ImvRGB[i], rgbTabs[i]);
    }
    channels->addWidget(new QLabel(QStringLiteral("HSV")));
    channels->addWidget(PageHSV, 1);
    channels->addWidget(new QLabel(QStringLiteral("RGB")));
    channels->addWidget(PageRGB, 1);
    // The small views only know their size once shown: they are fitted then.
    auto fitChannels = [this] {
        for (int i = 0; i < 3; ++i) {
            ImvChannel[i]->fit();
            ImvRGB[i]->fit();
        }
    };
    // A page change in any of the three tab widgets refits all six views, because the view just
    // shown may only now have its size.
    connect(PageC_Right, &QTabWidget::currentChanged, this, fitChannels);
    connect(PageHSV, &QTabWidget::currentChanged, this, fitChannels);
    connect(PageRGB, &QTabWidget::currentChanged, this, fitChannels);
    // buildCurves adds its tab after Canais; Camadas is then made current, so the column opens on
    // the layers.
    buildCurves(PageC_Right);
    PageC_Right->setCurrentWidget(TS_Camadas);
    // This is connected after setCurrentWidget, so the brushes panel does not receive the page
    // change made while the window is built.
    connect(PageC_Right, &QTabWidget::currentChanged, mBrushes, &BrushesPanel::PageC_RightChange);
    layout->addWidget(PageC_Right);
    return PanelRight;
}

void TFEditPhotos::buildMenus()
{
    QMenu* files = MainMenu1->addMenu(QStringLiteral("Ficheiros"));
    mnuGravar = files->addAction(QStringLiteral("Gravar foto"));
    mnuGravar->setObjectName(QStringLiteral("mnuGravar"));
    // The save bar is opened first, so the save options are in view next to the save command.
    connect(mnuGravar, &QAction::triggered, this, [this] {
        openBar(JvXSave);
        btSavePhotoClick();
    });
    files->addSeparator();
    QAction* close = files->addAction(QStringLiteral("Fechar"));
    close->setObjectName(QStringLiteral("SairdavisualizaoEdio1"));
    connect(close, &QAction::triggered, this, &TFEditPhotos::close);

    QMenu* view = MainMenu1->addMenu(QStringLiteral("Ver"));
    connect(view->addAction(QStringLiteral("Ajustar ao écran")), &QAction::triggered, this,
            &TFEditPhotos::btAdjustSizeClick);
    connect(view->addAction(QStringLiteral("Ver no tamanho real")), &QAction::triggered, this,
            &TFEditPhotos::btNormalSizeClick);
    view->addSeparator();
    mnuFull_RAW = view->addAction(FastRawCaption(false));
    mnuFull_RAW->setObjectName(QStringLiteral("mnuFull_RAW"));
    connect(mnuFull_RAW, &QAction::triggered, this, &TFEditPhotos::mnuFull_RAWClick);

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("Editar"));
    QAction* undo = edit->addAction(QStringLiteral("Repor"));
    undo->setObjectName(QStringLiteral("mnuRepor"));
    connect(undo, &QAction::triggered, this, &TFEditPhotos::btUndoClick);
    edit->addSeparator();
    connect(edit->addAction(QStringLiteral("Abrir no Photoshop")), &QAction::triggered, this,
            &TFEditPhotos::btPSClick);
    connect(edit->addAction(QStringLiteral("Usar como fundo do écran (wallpaper)")),
            &QAction::triggered, this, &TFEditPhotos::btWallpaperClick);
    edit->addSeparator();
    QAction* copy = edit->addAction(QStringLiteral("Copiar para \"Clipboard\""));
    copy->setObjectName(QStringLiteral("CopiarparaClipboard1"));
    connect(copy, &QAction::triggered, this, &TFEditPhotos::CopiarparaClipboard1Click);
    PasteClipboard = edit->addAction(QStringLiteral("Ler do \"Clipboard\""));
    PasteClipboard->setObjectName(QStringLiteral("PasteClipboard"));
    // Paste starts disabled, and nothing in this construction enables it.
    PasteClipboard->setEnabled(false);
    connect(PasteClipboard, &QAction::triggered, this, &TFEditPhotos::PasteClipboardClick);

    Camadas1 = MainMenu1->addMenu(QStringLiteral("Camadas"));
    Camadas1->setObjectName(QStringLiteral("Camadas1"));
    buildLayersMenu(Camadas1);

    Efeitos1 = MainMenu1->addMenu(QStringLiteral("Efeitos"));
    Efeitos1->setObjectName(QStringLiteral("Efeitos1"));
    buildEffectsMenu(Efeitos1);

    // The Plugins menu is created empty here.
    PluginsMenu = MainMenu1->addMenu(QStringLiteral("Plugins"));
    PluginsMenu->setObjectName(QStringLiteral("PluginsMenu"));

    QMenu* classify = MainMenu1->addMenu(QStringLiteral("Classificar"));
    // MnuFavoritas is filled once, with progress, in the constructor; unlike PopMnuFav it is not
    // refilled when it opens.
    MnuFavoritas = classify->addMenu(QStringLiteral("Adicionar às Favoritas"));
    MnuFavoritas->setObjectName(QStringLiteral("MnuFavoritas"));
    mnuPartilhar = classify->addAction(QStringLiteral("Partilhar"));
    mnuPartilhar->setObjectName(QStringLiteral("mnuPartilhar"));
    connect(mnuPartilhar, &QAction::triggered, this, &TFEditPhotos::mnuPartilharClick);
}

void TFEditPhotos::fillFavouriteMenu(QMenu* menu, bool withProgress)
{
    // Clearing first makes every refill start over. The menu deletes the actions it owns, and
    // their click connections go with them.
    menu->clear();
    const ViewerServices& s = mServices.viewer;
    // Without the favourites service the menu stays empty.
    if (!s.photoFavouriteFolders)
        return;
    const QList<QPair<int, QString>> folders = s.photoFavouriteFolders();
    int made = 0;
    // Each entry keeps its star both as action data and in the click handler's capture.
    for (const auto& [star, name] : folders) {
        // Progress is reported before each entry is added, so three folders report 0, 1 and 2 of
        // 3.
        if (withProgress && s.showProgress)
            s.showProgress(int(folders.size()), made, QStringLiteral("A ler Favoritas..."));
        QAction* entry = menu->addAction(ViewerIcon(ViewerGlyph::Favourite), name);
        entry->setData(star);
        connect(entry, &QAction::triggered, this, [this, star] { Favoritas_Click(star); });
        ++made;
    }
    // Called whenever progress was asked for, even if no folder was listed.
    if (withProgress && s.hideProgress)
        s.hideProgress();
}

void TFEditPhotos::openBar(EditorBar* bar)
{
    // Every bar except the given one is collapsed, so a bar not in this list leaves all three
    // collapsed.
    for (EditorBar* other : {JvXEfeitos, JvXSizes, JvXSave})
        other->setCollapsed(other != bar);
}

void TFEditPhotos::openEffectsTab(QWidget* page)
{
    // The effects bar is opened before the page is chosen, so the chosen tab shows at once.
    openBar(JvXEfeitos);
    PageEfeitos->setCurrentWidget(page);
}

} // namespace vevez::editor

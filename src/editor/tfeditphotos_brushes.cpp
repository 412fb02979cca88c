// The editor's "Pincéis" tab: its controls, the mouse tools of the working view and the
// brush modes. The strokes themselves and red-eye correction are in
// tfeditphotos_strokes.cpp.

#include "editor/brushespanel.h"

#include "browse/resample/resample.h"
#include "browse/viewer/photoview.h"
#include "editor/editview.h"
#include "editor/hsvbox.h"
#include "editor/tfeditphotos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez::editor {

namespace {

// Both "Modo" combos, on the "Cor" and "Textura" tabs, are filled from this one list, so the same
// index names the same blend in either.
const QStringList& BlendNames()
{
    static const QStringList names{"Normal",    "Average",  "Colorize", "Overlay",
                                   "Hardlight", "Multiply", "Screen",   "Difference"};
    return names;
}

// The glyphs of the five tools, drawn rather than shipped.
QIcon ToolIcon(BrushesPanel::Tool tool)
{
    // 24 by 24 to match the icon size the tool bar sets; the transparent fill leaves only the
    // strokes drawn below visible.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    // The switch has no default, so a Tool value without a case gets a blank transparent icon.
    switch (tool) {
    case BrushesPanel::Tool::Paint:
        p.drawLine(QPointF(19, 3), QPointF(9, 14));
        p.setBrush(QColor(170, 40, 40));
        p.drawEllipse(QPointF(7, 17), 4, 4);
        break;
    case BrushesPanel::Tool::Zoom:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case BrushesPanel::Tool::SelectRectangle:
        p.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        p.drawRect(QRectF(3.5, 5.5, 17, 13));
        break;
    case BrushesPanel::Tool::SelectArea:
        p.drawLine(QPointF(4, 20), QPointF(14, 10));
        p.setPen(QPen(QColor(200, 150, 0), 2));
        p.drawLine(QPointF(17, 3), QPointF(17, 9));
        p.drawLine(QPointF(14, 6), QPointF(20, 6));
        break;
    case BrushesPanel::Tool::MoveLayer:
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF{{9, 6}, {12, 3}, {15, 6}});
        p.drawPolyline(QPolygonF{{9, 18}, {12, 21}, {15, 18}});
        p.drawPolyline(QPolygonF{{6, 9}, {3, 12}, {6, 15}});
        p.drawPolyline(QPolygonF{{18, 9}, {21, 12}, {18, 15}});
        break;
    }
    return QIcon(pixmap);
}

// Builds a slider with range 0..maximum and a label showing its value, in one row of the form. For
// example, TrackBar(form, "x", "Raio", 150, 50) gives a slider from 0 to 150 set at 50 with "50"
// beside it.
QSlider* TrackBar(QFormLayout* form, const char* name, const QString& label, int maximum, int value)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, maximum);
    slider->setValue(value);
    auto* shown = new QLabel(QString::number(value));
    shown->setMinimumWidth(24);
    // The label is the context of the connection, so the update stops if the label is destroyed
    // before the slider.
    QObject::connect(slider, &QSlider::valueChanged, shown,
                     [shown](int v) { shown->setText(QString::number(v)); });
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(shown);
    form->addRow(label, row);
    return slider;
}

QCheckBox* CheckBox(const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QPushButton* Button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Stores the page through `out` and also returns it, so a caller can keep the member and wrap the
// page in a layout in one expression.
QWidget* Tab(QTabWidget* pages, QWidget** out, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, caption);
    *out = page;
    return page;
}

PhotoView* Preview(const char* name, int side)
{
    auto* view = new PhotoView;
    view->setObjectName(QLatin1String(name));
    view->setMinimumSize(side, side);
    // Previews are small, so the picture is scaled with a bilinear filter.
    view->setFilter(ResampleFilter::Bilinear);
    return view;
}

} // namespace

// The window is the QObject parent, so the panel is deleted with it. The window's IEViewEdit and
// PageC_Right must already exist, because this constructor and buildPage use them.
BrushesPanel::BrushesPanel(TFEditPhotos& window) : QObject(&window), mWindow(window)
{
    setObjectName(QStringLiteral("BrushesPanel"));
    // The default image chooser is the platform's open dialog; setImageChooser replaces it, for
    // instance so tests can answer it without a person.
    mChooseImage = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Abrir imagem"), QString(),
            QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.tga *.pcx "
                           "*.ico *.webp);;Todos os ficheiros (*)"));
    };
    // Single-shot with a zero interval: drain runs once, after control returns to the event loop.
    // Several starts before then still give only one call.
    mDrain.setSingleShot(true);
    mDrain.setInterval(0);
    connect(&mDrain, &QTimer::timeout, this, &BrushesPanel::drain);
    buildPage();

    EditView* view = mWindow.IEViewEdit;
    // A press starts a stroke only while the "Pincéis" page is showing and the Paint tool is
    // chosen.
    auto onBrushes = [this] { return mWindow.PageC_Right->currentWidget() == TS_Pinceis; };
    connect(view, &EditView::strokePressed, this, [this, onBrushes](const QPointF& at) {
        if (onBrushes() && mTool == Tool::Paint)
            StartStroke(at);
    });
    // Moves and releases are passed on here with no check of the page or the tool.
    connect(view, &EditView::strokeMoved, this, &BrushesPanel::moveStroke);
    connect(view, &EditView::strokeReleased, this, [this] { StopStroke(); });
}

void BrushesPanel::setImageChooser(std::function<QString(QWidget*)> chooser)
{
    mChooseImage = std::move(chooser);
}

void BrushesPanel::buildPage()
{
    TS_Pinceis = new QWidget;
    TS_Pinceis->setObjectName(QStringLiteral("TS_Pinceis"));
    auto* layout = new QVBoxLayout(TS_Pinceis);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    Panel5 = new QGroupBox;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* form = new QFormLayout(Panel5);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(2);
    // Radius is 0..150 starting at 50, transparency 0..255 starting at 255, and feather 0..100
    // starting at 75.
    SpinEdit_BrushRadius = TrackBar(form, "SpinEdit_BrushRadius", QStringLiteral("Raio"), 150, 50);
    SpinEdit_BrushOpacity =
        TrackBar(form, "SpinEdit_BrushOpacity", QStringLiteral("Transparência"), 255, 255);
    SpinEdit_BrushFeather =
        TrackBar(form, "SpinEdit_BrushFeather", QStringLiteral("Intensidade (feather)"), 100, 75);
    cbRotateBrush = CheckBox("cbRotateBrush", QStringLiteral("Rodar pincel"), false);
    CheckBox_LargeSteps = CheckBox("CheckBox_LargeSteps", QStringLiteral("Espaçar"), false);
    auto* steps = new QHBoxLayout;
    steps->addWidget(cbRotateBrush);
    steps->addWidget(CheckBox_LargeSteps);
    form->addRow(steps);

    auto* kind = new QGroupBox(QStringLiteral(" Tipo "));
    kind->setObjectName(QStringLiteral("rgBrushKind"));
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(4, 2, 4, 2);
    auto* kindBoxes = new QVBoxLayout;
    rgBrushKind_Normal = CheckBox("rgBrushKind_Normal", QStringLiteral("Normal"), true);
    rgBrushKind_File = CheckBox("rgBrushKind_File", QStringLiteral("Ficheiro"), false);
    kindBoxes->addWidget(rgBrushKind_Normal);
    kindBoxes->addWidget(rgBrushKind_File);
    kindLayout->addLayout(kindBoxes);
    IVBrush = Preview("IVBrush", 44);
    IVBrush->setFixedSize(44, 44);
    kindLayout->addWidget(IVBrush);
    btBrush = Button("btBrush", QStringLiteral("Ler"));
    // "Ler" stays disabled while the "Normal" kind is checked; only the "Ficheiro" kind uses it.
    btBrush->setEnabled(false);
    kindLayout->addWidget(btBrush);
    form->addRow(kind);
    CheckBox_PaintOnlyOnce =
        CheckBox("CheckBox_PaintOnlyOnce", QStringLiteral("Pintar apenas uma vez"), true);
    CheckBox_EnableAlpha =
        CheckBox("CheckBox_EnableAlpha", QStringLiteral("Permitir edição do canal Alfa"), true);
    form->addRow(CheckBox_PaintOnlyOnce);
    form->addRow(CheckBox_EnableAlpha);
    layout->addWidget(Panel5);

    // The mode tabs must exist before buildModeRows, which makes one button per tab. The tool bar
    // is built last; the retouch handler reads ToolButton_paint only when clicked, so it is set by
    // then.
    buildModeTabs();
    layout->addWidget(buildModeRows());
    layout->addWidget(PageC_PinceisMode, 1);
    buildToolBar();
    layout->addWidget(ToolBar1);

    // Exactly one kind of brush is checked: a click on either sets the other opposite.
    connect(rgBrushKind_Normal, &QCheckBox::clicked, this, [this](bool on) {
        // `clicked` fires only for the user's clicks, not for setChecked, so the two handlers
        // never trigger each other. A click that unchecks "Normal" checks "Ficheiro", so one box
        // is always left checked.
        rgBrushKind_File->setChecked(!on);
        btBrush->setEnabled(rgBrushKind_File->isChecked());
    });
    connect(rgBrushKind_File, &QCheckBox::clicked, this, [this](bool on) {
        rgBrushKind_Normal->setChecked(!on);
        btBrush->setEnabled(rgBrushKind_File->isChecked());
    });
    connect(btBrush, &QPushButton::clicked, this, &BrushesPanel::btBrushClick);
    // The track bars are read at the next stroke; moving one redraws the view.
    for (QSlider* s : {SpinEdit_BrushRadius, SpinEdit_BrushOpacity, SpinEdit_BrushFeather})
        connect(s, &QSlider::valueChanged, mWindow.IEViewEdit, qOverload<>(&QWidget::update));
}

void BrushesPanel::buildModeTabs()
{
    PageC_PinceisMode = new QTabWidget;
    PageC_PinceisMode->setObjectName(QStringLiteral("PageC_PinceisMode"));
    // Scroll buttons and no eliding keep the full captions of the six tabs.
    PageC_PinceisMode->setUsesScrollButtons(true);
    PageC_PinceisMode->setElideMode(Qt::ElideNone);

    // The tabs are added in this order: Cor 0, Textura 1, Retocar 2, Apagar 3, Clone 4, Olhos
    // Vermelhos 5. buildModeRows and the index handlers rely on these indexes.
    auto* colour = new QVBoxLayout(Tab(PageC_PinceisMode, &TS_Cor, "TS_Cor", "Cor"));
    auto* colourForm = new QFormLayout;
    ComboBox_BlendMode1 = new QComboBox;
    ComboBox_BlendMode1->setObjectName(QStringLiteral("ComboBox_BlendMode1"));
    ComboBox_BlendMode1->addItems(BlendNames());
    colourForm->addRow(QStringLiteral("Modo"), ComboBox_BlendMode1);
    ShapeColor = new QFrame;
    ShapeColor->setObjectName(QStringLiteral("ShapeColor"));
    ShapeColor->setFixedSize(42, 42);
    ShapeColor->setFrameShape(QFrame::Box);
    colourForm->addRow(QStringLiteral("Cor"), ShapeColor);
    colour->addLayout(colourForm);
    HSVBox1 = new HSVBox;
    HSVBox1->setObjectName(QStringLiteral("HSVBox1"));
    colour->addWidget(HSVBox1, 1);
    // Called once before the connection, so the swatch and mColour show the box's starting colour.
    setSwatch(HSVBox1->colour());
    connect(HSVBox1, &HSVBox::colourChanged, this, &BrushesPanel::setSwatch);

    auto* texture = new QVBoxLayout(Tab(PageC_PinceisMode, &TS_Textura, "TS_Textura", "Textura"));
    auto* textureForm = new QFormLayout;
    ComboBox_BlendMode2 = new QComboBox;
    ComboBox_BlendMode2->setObjectName(QStringLiteral("ComboBox_BlendMode2"));
    ComboBox_BlendMode2->addItems(BlendNames());
    textureForm->addRow(QStringLiteral("Modo"), ComboBox_BlendMode2);
    texture->addLayout(textureForm);
    IVTextura = Preview("IVTextura", 80);
    texture->addWidget(IVTextura, 1);
    btTextura = Button("btTextura", QStringLiteral("Importar textura"));
    texture->addWidget(btTextura);
    connect(btTextura, &QPushButton::clicked, this, &BrushesPanel::btTexturaClick);

    auto* retouch = new QVBoxLayout(Tab(PageC_PinceisMode, &TS_Retocar, "TS_Retocar", "Retocar"));
    RadioGroup_Retouch = new QGroupBox(QStringLiteral(" Modos "));
    RadioGroup_Retouch->setObjectName(QStringLiteral("RadioGroup_Retouch"));
    auto* retouchGrid = new QGridLayout(RadioGroup_Retouch);
    retouchItems = new QButtonGroup(this);
    const QStringList retouchNames{"Blur",    "Sharpen", "Dodge",    "Burn",
                                   "Lighten", "Darken",  "Saturate", "Desaturate"};
    for (int i = 0; i < retouchNames.size(); ++i) {
        auto* item = new QRadioButton(retouchNames[i]);
        item->setObjectName(QStringLiteral("Retouch_") + retouchNames[i]);
        retouchItems->addButton(item, i);
        // Eight items fill two columns of four. For example, "Saturate" (i = 6) goes to row 6 % 4
        // = 2, column 6 / 4 = 1.
        retouchGrid->addWidget(item, i % 4, i / 4);
    }
    retouchItems->button(0)->setChecked(true);
    retouch->addWidget(RadioGroup_Retouch);
    retouch->addStretch();
    // Retouch ids 0..7 become PaintMode 6..13. Picking one also switches the tool back to the
    // brush.
    connect(retouchItems, &QButtonGroup::idClicked, this, [this](int item) {
        mMode = PaintMode(6 + item);
        SelectTool(ToolButton_paint);
    });

    auto* erase = new QVBoxLayout(Tab(PageC_PinceisMode, &TS_Apagar, "TS_Apagar", "Apagar"));
    RadioGroup_LayerEditMode = new QGroupBox(QStringLiteral(" Modo "));
    RadioGroup_LayerEditMode->setObjectName(QStringLiteral("RadioGroup_LayerEditMode"));
    auto* eraseItems = new QVBoxLayout(RadioGroup_LayerEditMode);
    layerEditItems = new QButtonGroup(this);
    const QStringList eraseNames{"Apagar camada", "Repor camada"};
    for (int i = 0; i < eraseNames.size(); ++i) {
        auto* item = new QRadioButton(eraseNames[i]);
        item->setObjectName(i == 0 ? QStringLiteral("LayerEdit_Erase")
                                   : QStringLiteral("LayerEdit_Restore"));
        layerEditItems->addButton(item, i);
        eraseItems->addWidget(item);
    }
    layerEditItems->button(0)->setChecked(true);
    erase->addWidget(RadioGroup_LayerEditMode);
    erase->addStretch();
    // Erase ids 0 ("Apagar camada") and 1 ("Repor camada") become PaintMode 4 and 5. Unlike
    // retouch, the tool is left as it is.
    connect(layerEditItems, &QButtonGroup::idClicked, this,
            [this](int item) { mMode = PaintMode(4 + item); });

    auto* clone = new QVBoxLayout(Tab(PageC_PinceisMode, &TS_Clone, "TS_Clone", "Clone"));
    IEClone = Preview("IEClone", 80);
    clone->addWidget(IEClone, 1);
    btClone = Button("btClone", QStringLiteral("Importar imagem"));
    clone->addWidget(btClone);
    connect(btClone, &QPushButton::clicked, this, &BrushesPanel::btCloneClick);

    auto* redEye =
        new QVBoxLayout(Tab(PageC_PinceisMode, &TSRedEye, "TSRedEye", "Olhos Vermelhos"));
    redEye->addWidget(new QLabel(QStringLiteral("Marque a zona de cada olho ")));
    redEye->addWidget(new QLabel(QStringLiteral("e clique em \"Corrigir\".")));
    btRedEyes = Button("btRedEyes", QStringLiteral("Corrigir"));
    redEye->addWidget(btRedEyes);
    redEye->addStretch();
    connect(btRedEyes, &QPushButton::clicked, this, &BrushesPanel::btRedEyesClick);

    // Set before currentChanged is connected, so PageC_PinceisModeChange does not run for this
    // first choice. mMode keeps its initial value until a tab or item is changed.
    PageC_PinceisMode->setCurrentWidget(TS_Retocar);
    connect(PageC_PinceisMode, &QTabWidget::currentChanged, this,
            &BrushesPanel::PageC_PinceisModeChange);
}

QWidget* BrushesPanel::buildModeRows()
{
    // The six mode tabs in rows of three: one row of tabs would not fit the column.
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("PageC_PinceisModeTabs"));
    rows->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #9a9a9a; border-bottom: none; padding: 2px 4px;"
        " background: #dcdcdc; }"
        "QToolButton:checked { background: white; font-weight: bold; }"));
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* group = new QButtonGroup(rows);
    for (int i = 0; i < PageC_PinceisMode->count(); ++i) {
        auto* b = new QToolButton(rows);
        // Each button takes its page's name plus "_Tab", for example "TS_Cor_Tab".
        b->setObjectName(PageC_PinceisMode->widget(i)->objectName() + QStringLiteral("_Tab"));
        b->setText(PageC_PinceisMode->tabText(i));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(b, i);
        mModeButtons.push_back(b);
    }
    // The real tab bar is hidden, so these buttons are the only way to switch mode tabs.
    PageC_PinceisMode->tabBar()->hide();
    placeModeButtons();
    // Marks the button of the starting tab (Retocar, index 2), since the group's click handler is
    // not run for it.
    mModeButtons[size_t(PageC_PinceisMode->currentIndex())]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, PageC_PinceisMode, &QTabWidget::setCurrentIndex);
    connect(PageC_PinceisMode, &QTabWidget::currentChanged, this,
            [this](int index) { mModeButtons[size_t(index)]->setChecked(true); });
    return rows;
}

void BrushesPanel::placeModeButtons()
{
    // The shown ones only, so a hidden tab leaves no hole in its row.
    auto* grid = static_cast<QGridLayout*>(mModeButtons.front()->parentWidget()->layout());
    int place = 0;
    for (size_t i = 0; i < mModeButtons.size(); ++i) {
        QToolButton* b = mModeButtons[i];
        // Every button is taken out and put back in tab order, so the layout can be rebuilt from
        // any earlier state.
        grid->removeWidget(b);
        if (PageC_PinceisMode->isTabVisible(int(i))) {
            // With "Apagar" hidden, "Clone" gets place 3 and goes to row 1, column 0, next to
            // "Olhos Vermelhos".
            grid->addWidget(b, place / 3, place % 3);
            b->show();
            ++place;
        } else {
            b->hide();
        }
    }
}

void BrushesPanel::widenColumn()
{
    // The column is narrow for the brush controls: it grows to show them whole.
    QWidget* column = mWindow.PageC_Right->parentWidget();
    if (column)
        WidenColumn(column,
                    TS_Pinceis->sizeHint().width() + (column->width() - TS_Pinceis->width()));
}

void BrushesPanel::buildToolBar()
{
    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    // Exclusive, so checking one tool unchecks the others.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Captures `group` by reference; this works because `add` is only called inside this function.
    auto add = [&](const char* name, const QString& hint, Tool tool) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(ToolIcon(tool));
        b->setCheckable(true);
        b->setAutoRaise(true);
        group->addButton(b);
        ToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { SelectTool(b); });
        return b;
    };
    ToolButton_paint = add("ToolButton_paint", QStringLiteral("Pincel"), Tool::Paint);
    ToolButton_zoom = add("ToolButton_zoom", QStringLiteral("Zoom"), Tool::Zoom);
    ToolButton_Select =
        add("ToolButton_Select", QStringLiteral("Selecionar rectângulo"), Tool::SelectRectangle);
    ToolButton_Select_area =
        add("ToolButton_Select_area", QStringLiteral("Selecionar área"), Tool::SelectArea);
    ToolButton_MoveLayer =
        add("ToolButton_MoveLayer", QStringLiteral("Mover camada"), Tool::MoveLayer);
    // Checked directly, not through SelectTool, so mTool and the view's mode are not set here.
    ToolButton_paint->setChecked(true);
}

void BrushesPanel::setSwatch(const QColor& colour)
{
    mColour = colour;
    // The selector names the frame by its object name, so the colour does not spread to anything
    // inside it.
    ShapeColor->setStyleSheet(
        QStringLiteral("QFrame#ShapeColor { background: %1; border: 1px solid black; }")
            .arg(colour.name()));
}

void BrushesPanel::SelectTool(QToolButton* button)
{
    // A button that matches no tool leaves mTool as it was but is still checked; `button` must not
    // be null.
    if (button == ToolButton_paint)
        mTool = Tool::Paint;
    else if (button == ToolButton_zoom)
        mTool = Tool::Zoom;
    else if (button == ToolButton_Select)
        mTool = Tool::SelectRectangle;
    else if (button == ToolButton_Select_area)
        mTool = Tool::SelectArea;
    else if (button == ToolButton_MoveLayer)
        mTool = Tool::MoveLayer;
    button->setChecked(true);
    applyToolToView();
}

void BrushesPanel::applyToolToView()
{
    // The view's mouse mode is changed only while the "Pincéis" page is showing. Otherwise the
    // tool is only remembered.
    if (mWindow.PageC_Right->currentWidget() != TS_Pinceis)
        return;
    EditView* view = mWindow.IEViewEdit;
    // The red-eye tab marks the eyes with circles, whatever the tool.
    if (PageC_PinceisMode->currentWidget() == TSRedEye) {
        // Returns before the tool switch, so the chosen tool applies again once another mode tab
        // is picked.
        view->setMode(EditView::Mode::SelectCircle);
        return;
    }
    switch (mTool) {
    case Tool::Paint:
        view->setMode(EditView::Mode::Paint);
        break;
    case Tool::SelectRectangle:
        view->setMode(EditView::Mode::CropSelect);
        break;
    case Tool::SelectArea:
        view->setMode(EditView::Mode::SelectArea);
        break;
    case Tool::Zoom:
        view->setMode(EditView::Mode::Zoom);
        break;
    case Tool::MoveLayer:
        view->setMode(EditView::Mode::MoveLayer);
        break;
    }
}

void BrushesPanel::PageC_RightChange()
{
    // "Apagar" works on the transparency of a layer above the photo.
    const int erase = PageC_PinceisMode->indexOf(TS_Apagar);
    // "Apagar" is offered only when a layer other than the first (index 0) is current.
    PageC_PinceisMode->setTabVisible(erase, mWindow.document().currentLayer() > 0);
    placeModeButtons();
    EditView* view = mWindow.IEViewEdit;
    if (mWindow.PageC_Right->currentWidget() == TS_Pinceis) {
        widenColumn();
        // Strokes and red-eye work on a copy of the layer: it is made while the user
        // chooses the brush.
        mWindow.document().prepareCopy();
    } else {
        // Leaving the tab gives the mouse back to zooming (or to the crop it was set to).
        const EditView::Mode mode = view->mode();
        // Only the modes this panel sets are reset. MoveLayer and Zoom are kept as they are.
        if (mode == EditView::Mode::Paint || mode == EditView::Mode::SelectArea ||
            mode == EditView::Mode::SelectCircle || mode == EditView::Mode::CropSelect)
            view->setMode(mWindow.cbAreaCorte->isChecked() ? EditView::Mode::CropSelect
                                                           : EditView::Mode::Zoom);
    }
    // The tool goes back to the brush on every page change. Away from "Pincéis", applyToolToView
    // returns at once, so the view mode set above is not touched.
    SelectTool(ToolButton_paint);
}

void BrushesPanel::PageC_PinceisModeChange()
{
    QWidget* page = PageC_PinceisMode->currentWidget();
    // The "Clone" and "Olhos Vermelhos" tabs leave mMode as it was.
    if (page == TS_Cor)
        mMode = PaintMode::Colour;
    else if (page == TS_Textura)
        mMode = PaintMode::Texture;
    else if (page == TS_Retocar)
        mMode = PaintMode(6 + std::max(0, retouchItems->checkedId()));
    else if (page == TS_Apagar)
        mMode = PaintMode(4 + std::max(0, layerEditItems->checkedId()));
    // Also switches the view into or out of circle marking when the red-eye tab is entered or
    // left.
    applyToolToView();
}

} // namespace vevez::editor

/*
 * Switches the whole application between the platform's own style and numbered looks drawn with
 * Fusion, a palette and a style sheet, and draws small previews of a look. ApplyLook remembers in
 * file-level globals what it last applied, so repeating the same choice returns at once. The
 * platform's style name is captured on the first call, before any look replaces it, so switching
 * back can recreate it. RenderLookPreview builds an off-screen sample window, styles only that
 * window with the chosen look and grabs it as a picture, leaving the application's own look
 * untouched.
 */
#include "skinapply.h"

#include "skinlooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace vevez {
namespace {

// -1 means the native style is applied; otherwise it is the look's position.
int gApplied = -1;
bool gStyledMenus = false;
// Without this, a first call asking for the native style and plain menus would match the starting
// values and apply nothing.
bool gEverApplied = false;
QString gNativeStyle; // the platform's style, remembered before any look replaces it

QStyle* LookStyle()
{
    // Style sheets draw the same on every platform over the Fusion style.
    static QPointer<QStyle> fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    return fusion;
}

// Sets the style on the root and on every descendant widget, since a style set on a widget alone
// does not reach its children.
void StyleTree(QWidget* root, QStyle* style)
{
    root->setStyle(style);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->setStyle(style);
}

} // namespace

void ApplyLook(bool skinning, int position, bool styledMenus)
{
    if (gNativeStyle.isEmpty() && QApplication::style())
        gNativeStyle = QApplication::style()->name();
    // An out-of-range position becomes 0, so a position of kLookCount applies look 0.
    if (position < 0 || position >= kLookCount)
        position = 0;
    // The same look again changes nothing, and restyling every widget of the program
    // takes a good part of its start.
    if (gEverApplied && gStyledMenus == styledMenus && gApplied == (skinning ? position : -1))
        return;
    gEverApplied = true;
    gStyledMenus = styledMenus;
    if (skinning) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(LookPalette(position));
        qApp->setStyleSheet(LookStyleSheet(position, styledMenus));
        gApplied = position;
    } else {
        // Rebuilds the style captured on the first call and resets to its standard palette,
        // undoing the look's palette.
        QApplication::setStyle(QStyleFactory::create(gNativeStyle));
        QApplication::setPalette(QApplication::style()->standardPalette());
        qApp->setStyleSheet(NativeStyleSheet(styledMenus));
        gApplied = -1;
    }
}

int AppliedLook()
{
    return gApplied;
}

bool AppliedStyledMenus()
{
    return gStyledMenus;
}

QPixmap RenderLookPreview(int position, const QSize& size)
{
    // Drawn at a comfortable size, then reduced: the picture shows the look, not text
    // to be read.
    auto sample = std::make_unique<QWidget>();
    // Lets show() lay out and polish the sample without a window appearing.
    sample->setAttribute(Qt::WA_DontShowOnScreen);
    sample->setObjectName(QStringLiteral("LookPreview"));
    auto* layout = new QVBoxLayout(sample.get());
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);

    auto* menu = new QMenuBar(sample.get());
    menu->addMenu(QStringLiteral("Ficheiros"));
    menu->addMenu(QStringLiteral("Visualizar"));
    layout->addWidget(menu);
    auto* tools = new QToolBar(sample.get());
    tools->addAction(QStringLiteral("Ver"));
    tools->addAction(QStringLiteral("Editar"));
    tools->addSeparator();
    tools->addAction(QStringLiteral("Sair"));
    layout->addWidget(tools);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(4, 0, 4, 0);
    auto* header = new QToolButton(sample.get());
    header->setObjectName(QStringLiteral("header"));
    header->setText(QStringLiteral("Imagens"));
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    body->addWidget(header);
    auto* tabs = new QTabWidget(sample.get());
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto* top = new QTreeWidgetItem(tree, {QStringLiteral("Fotos")});
    new QTreeWidgetItem(top, {QStringLiteral("Férias")});
    auto* chosen = new QTreeWidgetItem(top, {QStringLiteral("Família")});
    new QTreeWidgetItem(top, {QStringLiteral("Natal")});
    tree->expandAll();
    chosen->setSelected(true);
    // The tab widget takes ownership of the tree and of the empty second page.
    tabs->addTab(tree, QStringLiteral("Pastas"));
    tabs->addTab(new QWidget, QStringLiteral("Favoritas"));
    body->addWidget(tabs, 1);
    auto* grid = new QTableWidget(2, 2, sample.get());
    grid->setHorizontalHeaderLabels({QStringLiteral("EXIF"), QStringLiteral("Valor")});
    grid->verticalHeader()->hide();
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("ISO")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("200")));
    grid->setItem(1, 0, new QTableWidgetItem(QStringLiteral("F")));
    grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("5.6")));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFixedHeight(72);
    body->addWidget(grid);
    auto* check = new QCheckBox(QStringLiteral("Mostrar EXIF"), sample.get());
    check->setChecked(true);
    body->addWidget(check);
    auto* slider = new QSlider(Qt::Horizontal, sample.get());
    slider->setValue(60);
    body->addWidget(slider);
    auto* progress = new QProgressBar(sample.get());
    progress->setValue(45);
    progress->setTextVisible(false);
    progress->setFixedHeight(12);
    body->addWidget(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("&Ok"), sample.get()));
    buttons->addWidget(new QPushButton(QStringLiteral("&Cancelar"), sample.get()));
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    StyleTree(sample.get(), LookStyle());
    sample->setPalette(LookPalette(position));
    sample->setAutoFillBackground(true);
    // The sheet is set on the sample itself, so it wins over the look in use.
    sample->setStyleSheet(QStringLiteral("#LookPreview { background: %1; }")
                              .arg(LookValues(position).value(QStringLiteral("window"))) +
                          LookStyleSheet(position, true));
    // For a 200x150 preview the sample is laid out at 250x188, 187.5 rounding up, then smoothly
    // reduced back within 200x150 with its proportions kept.
    const QSize drawn(qRound(size.width() * 1.25), qRound(size.height() * 1.25));
    sample->resize(drawn);
    sample->show();
    const QPixmap picture = sample->grab();
    sample->hide();
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace vevez

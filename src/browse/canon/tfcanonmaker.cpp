/*
 * Builds a dialog that lists the Canon maker-note settings of one file as label and value rows,
 * between a silver strip with a drawn camera picture at the top and a silver strip holding the
 * close button, with a status bar at the bottom. The list is not filled at construction. Each time
 * the window is activated, event() calls FormActivate, which reads the maker note of the file
 * given through setFile and turns it into rows with CanonMakerRows. setFile must therefore be
 * called before the window is activated for the rows to describe that file.
 */
#include "tfcanonmaker.h"

#include "browse/canon/canonrows.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vevez {
namespace {

// Returns a frame of fixed height with a light grey background; setAutoFillBackground is what
// makes the palette's Window colour actually get painted.
QFrame* silverStrip(QWidget* parent, int height)
{
    auto* strip = new QFrame(parent);
    strip->setFixedHeight(height);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    strip->setPalette(palette);
    return strip;
}

// The picture of the top strip: a small camera.
QPixmap cameraPicture()
{
    // The pixmap is cleared to transparent so that only the drawn shapes show on the grey strip: a
    // rounded body, a small block on top, a bluish lens centred at (20,19) with radius 8, and a
    // red dot.
    QPixmap pixmap(40, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(70, 70, 76));
    p.drawRoundedRect(QRectF(2, 8, 36, 22), 4, 4);
    p.drawRect(QRectF(8, 4, 10, 5));
    p.setBrush(QColor(150, 170, 200));
    p.drawEllipse(QPointF(20, 19), 8, 8);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(33, 12), 2, 2);
    return pixmap;
}

} // namespace

TFCanonMaker::TFCanonMaker(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCanonMaker"));
    setWindowTitle(QStringLiteral("Dados complementares"));
    resize(562, 511);

    // Zero margins and spacing let the strips, the list and the status bar meet edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFrame* top = silverStrip(this, 44);
    auto* topLayout = new QHBoxLayout(top);
    auto* picture = new QLabel(top);
    picture->setPixmap(cameraPicture());
    topLayout->addWidget(picture);
    topLayout->addStretch();
    layout->addWidget(top);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Tag Name"), QStringLiteral("Valor")});
    ListView1->header()->resizeSection(0, 150);
    ListView1->header()->resizeSection(1, 400);
    ListView1->setAlternatingRowColors(true);
    // Stretch factor 1 gives the list all the extra height, while the strips keep their fixed
    // heights.
    layout->addWidget(ListView1, 1);

    QFrame* bottom = silverStrip(this, 40);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch();
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("Fechar"), bottom);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bottomLayout->addWidget(BitBtn1);
    layout->addWidget(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto* vevez = new QLabel(QStringLiteral("Vevez"), StatusBar1);
    vevez->setFixedWidth(100);
    vevez->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(vevez);
    layout->addWidget(StatusBar1);

    // Clicking "Fechar" accepts the dialog, which closes it.
    connect(BitBtn1, &QPushButton::clicked, this, &TFCanonMaker::accept);
}

void TFCanonMaker::FormActivate()
{
    // The list is cleared first so that each activation rebuilds it instead of adding a second
    // copy of the rows.
    ListView1->clear();
    const QList<CanonRow> rows = CanonMakerRows(platform::ReadCanonMakerNote(mFile));
    for (const CanonRow& row : rows)
        ListView1->addTopLevelItem(new QTreeWidgetItem({row.label, row.value}));
}

bool TFCanonMaker::event(QEvent* event)
{
    // WindowActivate arrives every time the dialog becomes active, not only the first time, so the
    // maker note is read again on every return to the window. The event is still passed on to
    // QDialog afterwards.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

} // namespace vevez

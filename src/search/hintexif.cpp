/*
 * Shows a borderless, always-on-top balloon saying that a disk search is running. It has a stop
 * button that emits stopRequested, an OK button and a box to stop showing it. Callers check Wanted
 * against the settings; popUp then places it near the main window and starts a single-shot
 * 15-second timer that closes it. paintEvent draws the rounded body and the pointer on a
 * translucent background, and the layout's top margin leaves room for the pointer.
 */
#include "hintexif.h"

#include "core/settings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez::search {
namespace {
constexpr int kPointer = 14; // height of the balloon's pointer
}

TFHintEXIF::TFHintEXIF(const QString& settingsFile, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mSettingsFile(settingsFile)
{
    setObjectName(QStringLiteral("FHintEXIF"));
    // The translucent background lets the area outside the painted balloon show through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* text = new QLabel(
        QStringLiteral("Pesquisa de fotos a decorrer. Aguarde um momento por favor..."), this);
    text->setWordWrap(true);
    auto* cancelText = new QLabel(QStringLiteral("Para cancelar clique no botão"), this);
    auto* stop = new QToolButton(this);
    stop->setObjectName(QStringLiteral("btStopHint"));
    stop->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    stop->setToolTip(QStringLiteral("Interromper a pesquisa de fotos por dados EXIF"));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    mNotShow = new QCheckBox(QStringLiteral("Não voltar a mostrar esta mensagem."), this);
    mNotShow->setObjectName(QStringLiteral("chNotShow"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btOK"));

    auto* cancelRow = new QHBoxLayout;
    cancelRow->addWidget(cancelText);
    cancelRow->addWidget(stop);
    cancelRow->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mNotShow, 1);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    // The top margin adds kPointer, so the widgets sit below the pointer drawn at the top.
    layout->setContentsMargins(14, 12 + kPointer, 14, 12);
    layout->addWidget(text);
    layout->addLayout(cancelRow);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setFixedWidth(390);

    mTimer = new QTimer(this);
    mTimer->setObjectName(QStringLiteral("Timer2"));
    // Single shot: each popUp starts it again, and it closes the balloon once.
    mTimer->setSingleShot(true);
    mTimer->setInterval(15000);
    connect(mTimer, &QTimer::timeout, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    connect(stop, &QToolButton::clicked, this, &TFHintEXIF::stopRequested);
    connect(mNotShow, &QCheckBox::toggled, this, [this] {
        WriteSetting(mSettingsFile, QStringLiteral("ParamsEXIF"), QStringLiteral("ShowHint"),
                     QStringLiteral("False"));
    });
}

// The check ignores case: "false" or "FALSE" hides the hint, while a missing key or any other text
// shows it.
bool TFHintEXIF::Wanted(const QString& settingsFile)
{
    return ReadSetting(settingsFile, QStringLiteral("ParamsEXIF"), QStringLiteral("ShowHint"))
               .toUpper() != QLatin1String("FALSE");
}

void TFHintEXIF::popUp(QWidget* mainWindow)
{
    // adjustSize runs first so the fixed 390-pixel width and the wrapped text settle the final
    // height before showing.
    adjustSize();
    if (mainWindow)
        move(mainWindow->geometry().topLeft() + QPoint(260, 70));
    show();
    raise();
    mTimer->start();
}

void TFHintEXIF::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The body leaves a 1-pixel inset plus kPointer pixels at the top; for example, a
    // 200-pixel-high rect gives a body from y 15 to y 199.
    const QRectF body = QRectF(rect()).adjusted(1, kPointer + 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    QPainterPath pointer;
    // The pointer's base runs from 18 to 34 pixels right of the body's left edge, and its tip sits
    // at x 12, y 1, so it leans left.
    pointer.moveTo(body.left() + 18, body.top() + 1);
    pointer.lineTo(body.left() + 12, 1);
    pointer.lineTo(body.left() + 34, body.top() + 1);
    pointer.closeSubpath();
    // Uniting the two shapes makes the outline run around body and pointer without a line across
    // the join.
    path = path.united(pointer);
    painter.setPen(QPen(QColor(0, 0, 128), 1.5));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(path);
}

} // namespace vevez::search

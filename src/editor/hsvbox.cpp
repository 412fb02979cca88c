/*
 * HSVBox keeps a hue from 0 to 359 and a saturation and a value from 0 to 255. It paints a square
 * of saturation by value for the current hue, cached in mSquare, and a hue strip at the right. A
 * press decides by its x position whether the strip or the square is being dragged, and later
 * moves stay with that part. pick turns a position into components by the same linear scales the
 * painting uses and emits colourChanged, while setColour changes the components without emitting.
 */
#include "hsvbox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vevez::editor {

namespace {

constexpr int kStripWidth = 16;
constexpr int kGap = 4;

} // namespace

HSVBox::HSVBox(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(80, 60);
    setCursor(Qt::CrossCursor);
}

void HSVBox::setColour(const QColor& colour)
{
    const QColor hsv = colour.toHsv();
    // Greys have no hue: keep the one shown.
    if (hsv.hsvHue() >= 0)
        mHue = hsv.hsvHue();
    mSaturation = hsv.hsvSaturation();
    mValue = hsv.value();
    update();
}

QRect HSVBox::squareRect() const
{
    // The square takes the width left after the strip and gap, so 150 wide gives 130, and at least
    // 1 pixel on a narrow widget.
    return QRect(0, 0, std::max(1, width() - kStripWidth - kGap), height());
}

QRect HSVBox::stripRect() const
{
    return QRect(width() - kStripWidth, 0, kStripWidth, height());
}

void HSVBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Forces the cached square to be rebuilt on the next paint.
    mSquareHue = -1;
}

void HSVBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect square = squareRect(), strip = stripRect();
    if (mSquareHue != mHue || mSquare.size() != square.size()) {
        mSquare = QImage(square.size(), QImage::Format_RGB32);
        const int w = square.width(), h = square.height();
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(mSquare.scanLine(y));
            // Value runs from 255 at the top to 0 at the bottom; with h = 101, row 50 gives 255 -
            // 12750 / 100 = 128.
            const int value = h > 1 ? 255 - y * 255 / (h - 1) : 255;
            for (int x = 0; x < w; ++x)
                line[x] = QColor::fromHsv(mHue, w > 1 ? x * 255 / (w - 1) : 255, value).rgb();
        }
        mSquareHue = mHue;
    }
    painter.drawImage(square.topLeft(), mSquare);
    for (int y = 0; y < strip.height(); ++y) {
        // Hue runs from 0 at the top to 359 at the bottom, one line per row, drawn on every paint.
        const int hue = strip.height() > 1 ? y * 359 / (strip.height() - 1) : 0;
        painter.setPen(QColor::fromHsv(hue, 255, 255));
        painter.drawLine(strip.left(), y, strip.right(), y);
    }
    // Markers: a ring at the chosen saturation and value, a bar at the hue.
    const int mx = square.width() > 1 ? mSaturation * (square.width() - 1) / 255 : 0;
    const int my = square.height() > 1 ? (255 - mValue) * (square.height() - 1) / 255 : 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A black ring on bright colours and a white one on dark, so the marker stays visible.
    painter.setPen(QPen(mValue > 128 ? Qt::black : Qt::white, 1.5));
    painter.drawEllipse(QPointF(mx, my), 4, 4);
    // The hue bar reaches 2 pixels past each side of the strip.
    const int hy = strip.height() > 1 ? mHue * (strip.height() - 1) / 359 : 0;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(strip.left() - 2, hy, strip.right() + 2, hy);
}

void HSVBox::pick(const QPoint& at, bool inStrip)
{
    if (inStrip) {
        const QRect strip = stripRect();
        // Clamping lets a drag past the ends give hue 0 or 359, and max(1, ...) avoids dividing by
        // 0 when the strip is 1 pixel tall. With a height of 120, y = 60 gives 60 * 359 / 119 =
        // 181.
        mHue = std::clamp(at.y(), 0, strip.height() - 1) * 359 / std::max(1, strip.height() - 1);
    } else {
        const QRect square = squareRect();
        mSaturation =
            std::clamp(at.x(), 0, square.width() - 1) * 255 / std::max(1, square.width() - 1);
        // Inverted, so the top row gives value 255, matching the painted square.
        mValue = 255 - std::clamp(at.y(), 0, square.height() - 1) * 255 /
                           std::max(1, square.height() - 1);
    }
    update();
    // Emitted on every pick, including each move of a drag.
    emit colourChanged(colour());
}

void HSVBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The gap counts as strip: every x to the right of the square picks the hue.
    mDraggingStrip = at.x() >= stripRect().left() - kGap;
    // Remembered so a drag that starts in one part keeps changing only that part, even when it
    // crosses into the other.
    pick(at, mDraggingStrip);
}

void HSVBox::mouseMoveEvent(QMouseEvent* event)
{
    // Moves change the colour only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint(), mDraggingStrip);
}

} // namespace vevez::editor

// The motion effects: the pictures are moved, scaled or clipped by a growing shape.
// Each function draws a whole frame; dx and dy give the direction of the movement (-1,
// 0, 1 on each axis) or, for growing and shrinking, the side or corner it is anchored
// to (kFree: that axis keeps its full size).

#include "transitions_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vevez::slideshow::detail {
namespace {

constexpr int kFree = 9;

QSizeF sizeOf(const QImage& image)
{
    return QSizeF(image.size());
}

void drawAt(QPainter& painter, const QImage& image, double x, double y)
{
    painter.drawImage(QPointF(std::round(x), std::round(y)), image);
}

void drawInto(QPainter& painter, const QImage& image, const QRectF& target,
              const QRectF& source = QRectF())
{
    if (target.width() < 1 || target.height() < 1)
        return;
    const QRectF from = source.isNull() ? QRectF(image.rect()) : source;
    painter.drawImage(target.toAlignedRect(), image, from.toAlignedRect());
}

// A rectangle of the frame, scaled by s and anchored: -1 at the left/top, 0 centred,
// 1 at the right/bottom, kFree not scaled on that axis.
QRectF anchored(const QSizeF& frame, double s, int ax, int ay)
{
    const double w = ax == kFree ? frame.width() : frame.width() * s;
    const double h = ay == kFree ? frame.height() : frame.height() * s;
    const auto place = [](int anchor, double full, double part) {
        if (anchor == -1 || anchor == kFree)
            return 0.0;
        return anchor == 0 ? (full - part) / 2 : full - part;
    };
    return QRectF(place(ax, frame.width(), w), place(ay, frame.height(), h), w, h);
}

// The new picture comes in over the old one.
void slideIn(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    const QSizeF s = sizeOf(from);
    painter.drawImage(0, 0, from);
    drawAt(painter, to, -dx * (1 - p) * s.width(), -dy * (1 - p) * s.height());
}

// Both move: the new picture pushes the old one out.
void push(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    const QSizeF s = sizeOf(from);
    drawAt(painter, from, dx * p * s.width(), dy * p * s.height());
    drawAt(painter, to, dx * (p - 1) * s.width(), dy * (p - 1) * s.height());
}

// The old picture slides away and uncovers the new one.
void slideOut(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    const QSizeF s = sizeOf(from);
    painter.drawImage(0, 0, to);
    drawAt(painter, from, dx * p * s.width(), dy * p * s.height());
}

// The old picture slides out while the new one follows at half the distance below it.
void pushAndSlideOut(QPainter& painter, const QImage& from, const QImage& to, double p, int dx,
                     int dy)
{
    const QSizeF s = sizeOf(from);
    painter.fillRect(QRectF(QPointF(0, 0), s), Qt::black);
    drawAt(painter, to, dx * (p - 1) * s.width() / 2, dy * (p - 1) * s.height() / 2);
    drawAt(painter, from, dx * p * s.width(), dy * p * s.height());
}

// The new picture pushes in and the old one is squeezed into the room that is left.
void pushAndSqueeze(QPainter& painter, const QImage& from, const QImage& to, double p, int dx,
                    int dy)
{
    const QSizeF s = sizeOf(from);
    const double w = s.width(), h = s.height();
    drawAt(painter, to, dx * (p - 1) * w, dy * (p - 1) * h);
    QRectF rest(0, 0, w, h);
    if (dx < 0)
        rest = QRectF(0, 0, (1 - p) * w, h);
    else if (dx > 0)
        rest = QRectF(p * w, 0, (1 - p) * w, h);
    else if (dy < 0)
        rest = QRectF(0, 0, w, (1 - p) * h);
    else
        rest = QRectF(0, p * h, w, (1 - p) * h);
    drawInto(painter, from, rest);
}

// The new picture grows from the anchor over the old one.
void expand(QPainter& painter, const QImage& from, const QImage& to, double p, int ax, int ay)
{
    painter.drawImage(0, 0, from);
    drawInto(painter, to, anchored(sizeOf(from), p, ax, ay));
}

// The old picture shrinks to the anchor and uncovers the new one.
void shrink(QPainter& painter, const QImage& from, const QImage& to, double p, int ax, int ay)
{
    painter.drawImage(0, 0, to);
    drawInto(painter, from, anchored(sizeOf(from), 1 - p, ax, ay));
}

// The new picture grows from the side (dx, dy point into the frame) and the old one is
// pressed into the rest.
void expandIn(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    const QSizeF s = sizeOf(from);
    const double w = s.width(), h = s.height();
    if (dx != 0) {
        const double grown = p * w;
        const QRectF mine = dx > 0 ? QRectF(0, 0, grown, h) : QRectF(w - grown, 0, grown, h);
        const QRectF rest = dx > 0 ? QRectF(grown, 0, w - grown, h) : QRectF(0, 0, w - grown, h);
        drawInto(painter, from, rest);
        drawInto(painter, to, mine);
    } else {
        const double grown = p * h;
        const QRectF mine = dy > 0 ? QRectF(0, 0, w, grown) : QRectF(0, h - grown, w, grown);
        const QRectF rest = dy > 0 ? QRectF(0, grown, w, h - grown) : QRectF(0, 0, w, h - grown);
        drawInto(painter, from, rest);
        drawInto(painter, to, mine);
    }
}

// The two halves of the new picture. dx != 0: left and right halves, else top and bottom.
// mode 0: they grow from the outer edges to meet in the middle; 1: they slide in; 2: they
// slide in while the old picture's halves slide out the other way.
void halves(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int mode)
{
    const QSizeF s = sizeOf(from);
    const double w = s.width(), h = s.height();
    const bool sides = dx != 0;
    const QRectF firstHalf = sides ? QRectF(0, 0, w / 2, h) : QRectF(0, 0, w, h / 2);
    const QRectF secondHalf = sides ? QRectF(w / 2, 0, w / 2, h) : QRectF(0, h / 2, w, h / 2);
    if (mode == 2) {
        painter.fillRect(QRectF(0, 0, w, h), Qt::black);
        const QPointF out = sides ? QPointF(p * w / 2, 0) : QPointF(0, p * h / 2);
        drawInto(painter, from, firstHalf.translated(out), firstHalf);
        drawInto(painter, from, secondHalf.translated(-out), secondHalf);
    } else {
        painter.drawImage(0, 0, from);
    }
    if (mode == 0) {
        const QRectF a = sides ? QRectF(0, 0, p * w / 2, h) : QRectF(0, 0, w, p * h / 2);
        const QRectF b =
            sides ? QRectF(w - p * w / 2, 0, p * w / 2, h) : QRectF(0, h - p * h / 2, w, p * h / 2);
        drawInto(painter, to, a, firstHalf);
        drawInto(painter, to, b, secondHalf);
        return;
    }
    const QPointF shift = sides ? QPointF((1 - p) * w / 2, 0) : QPointF(0, (1 - p) * h / 2);
    drawInto(painter, to, firstHalf.translated(-shift), firstHalf);
    drawInto(painter, to, secondHalf.translated(shift), secondHalf);
}

// A window growing from the centre shows the new picture zooming in from twice its
// size down to its own.
void zoomIn(QPainter& painter, const QImage& from, const QImage& to, double p, int, int)
{
    const QSizeF s = sizeOf(from);
    painter.drawImage(0, 0, from);
    const QRectF window = anchored(s, p, 0, 0);
    const double zoom = 2 - p;
    // The part of the new picture that, zoomed, falls into the window.
    const QSizeF seen(window.width() / zoom, window.height() / zoom);
    const QRectF source(QPointF((s.width() - seen.width()) / 2, (s.height() - seen.height()) / 2),
                        seen);
    drawInto(painter, to, window, source);
}

// Each quarter of the new picture comes from its outer corner: mode 0 growing, 1 sliding.
void quarters(QPainter& painter, const QImage& from, const QImage& to, double p, int mode, int)
{
    const QSizeF s = sizeOf(from);
    const double w = s.width() / 2, h = s.height() / 2;
    painter.drawImage(0, 0, from);
    for (int q = 0; q < 4; ++q) {
        const int cx = q % 2, cy = q / 2; // 0: left/top quarter, 1: right/bottom
        const QRectF source(cx * w, cy * h, w, h);
        QRectF target;
        if (mode == 0) {
            const double gw = p * w, gh = p * h;
            target = QRectF(cx ? 2 * w - gw : 0, cy ? 2 * h - gh : 0, gw, gh);
        } else {
            target = source.translated((cx ? 1 : -1) * (1 - p) * w, (cy ? 1 : -1) * (1 - p) * h);
        }
        drawInto(painter, to, target, source);
    }
}

// The new picture is built strip by strip: each strip flies in from the far side and
// settles next to the ones before it. dx, dy name the side where building starts.
void buildUp(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    constexpr int kStrips = 8;
    const QSizeF s = sizeOf(from);
    const double w = s.width(), h = s.height();
    painter.drawImage(0, 0, from);
    for (int k = 0; k < kStrips; ++k) {
        const double t = std::clamp(p * kStrips - k, 0.0, 1.0);
        if (t <= 0)
            break;
        QRectF place;
        QPointF travel;
        if (dx != 0) {
            const double x = dx < 0 ? k * w / kStrips : w - (k + 1) * w / kStrips;
            place = QRectF(x, 0, w / kStrips, h);
            travel = QPointF((dx < 0 ? w - x : -x - w / kStrips) * (1 - t), 0);
        } else {
            const double y = dy < 0 ? k * h / kStrips : h - (k + 1) * h / kStrips;
            place = QRectF(0, y, w, h / kStrips);
            travel = QPointF(0, (dy < 0 ? h - y : -y - h / kStrips) * (1 - t));
        }
        drawInto(painter, to, place.translated(travel), place);
    }
}

// The new picture unrolls from the side: what is unrolled lies flat, and a narrow roll
// at the edge shows the next part pressed together.
void unroll(QPainter& painter, const QImage& from, const QImage& to, double p, int dx, int dy)
{
    const QSizeF s = sizeOf(from);
    const double w = s.width(), h = s.height();
    painter.drawImage(0, 0, from);
    if (dx != 0) {
        const double flat = p * w, roll = std::min({w / 12, flat, w - flat});
        const QRectF done = dx < 0 ? QRectF(0, 0, flat, h) : QRectF(w - flat, 0, flat, h);
        drawInto(painter, to, done, done);
        const double rollX = dx < 0 ? flat : w - flat - roll;
        const double srcX = dx < 0 ? flat : std::max(0.0, w - flat - 2 * roll);
        drawInto(painter, to, QRectF(rollX, 0, roll, h),
                 QRectF(srcX, 0, std::min(2 * roll, w - srcX), h));
    } else {
        const double flat = p * h, roll = std::min({h / 12, flat, h - flat});
        const QRectF done = dy < 0 ? QRectF(0, 0, w, flat) : QRectF(0, h - flat, w, flat);
        drawInto(painter, to, done, done);
        const double rollY = dy < 0 ? flat : h - flat - roll;
        const double srcY = dy < 0 ? flat : std::max(0.0, h - flat - 2 * roll);
        drawInto(painter, to, QRectF(0, rollY, w, roll),
                 QRectF(0, srcY, w, std::min(2 * roll, h - srcY)));
    }
}

// A turning shape growing from the centre shows the new picture: mode 0 a rectangle,
// 1 a five-pointed star. At the end the shape covers the whole frame.
void rotatingShape(QPainter& painter, const QImage& from, const QImage& to, double p, int mode, int)
{
    const QSizeF s = sizeOf(from);
    const double diagonal = std::hypot(s.width(), s.height());
    QPainterPath shape;
    if (mode == 0) {
        const double side = p * diagonal * 1.01;
        shape.addRect(QRectF(-side / 2, -side / 2, side, side));
    } else {
        const double outer = p * diagonal * 1.1, inner = outer * 0.5;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? inner : outer;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(r * std::cos(a), r * std::sin(a));
            i == 0 ? shape.moveTo(point) : shape.lineTo(point);
        }
        shape.closeSubpath();
    }
    QTransform turn;
    turn.translate(s.width() / 2, s.height() / 2);
    turn.rotate(p * 180);
    painter.drawImage(0, 0, from);
    if (p <= 0)
        return;
    painter.setClipPath(turn.map(shape));
    painter.drawImage(0, 0, to);
    painter.setClipping(false);
}

struct Row
{
    int effect;
    MotionSpec recipe;
};

const Row kRows[] = {
    {13, {slideIn, 1, 1}},
    {14, {slideIn, -1, 1}},
    {15, {slideIn, 1, -1}},
    {16, {slideIn, -1, -1}},
    {17, {push, 1, 0}},
    {18, {slideOut, 1, 0}},
    {19, {push, -1, 0}},
    {20, {slideOut, -1, 0}},
    {21, {push, 0, 1}},
    {22, {slideOut, 0, 1}},
    {23, {push, 0, -1}},
    {24, {slideOut, 0, -1}},
    {29, {expand, 0, 0}},
    {30, {zoomIn, 0, 0}},
    {31, {expand, -1, kFree}},
    {32, {expand, 1, kFree}},
    {33, {expand, kFree, -1}},
    {34, {expand, kFree, 1}},
    {35, {expand, -1, -1}},
    {36, {expand, 1, -1}},
    {37, {expand, -1, 1}},
    {38, {expand, 1, 1}},
    {39, {expandIn, 1, 0}},
    {40, {expandIn, -1, 0}},
    {41, {expandIn, 0, 1}},
    {42, {expandIn, 0, -1}},
    {43, {halves, 1, 0}},
    {44, {halves, 0, 0}},
    {45, {halves, 1, 1}},
    {46, {halves, 0, 1}},
    {47, {expand, kFree, 0}},
    {48, {expand, 0, kFree}},
    {56, {buildUp, -1, 0}},
    {57, {buildUp, 1, 0}},
    {58, {buildUp, 0, -1}},
    {59, {buildUp, 0, 1}},
    {60, {unroll, -1, 0}},
    {61, {unroll, 1, 0}},
    {62, {unroll, 0, -1}},
    {63, {unroll, 0, 1}},
    {64, {slideIn, 1, 0}},
    {65, {slideIn, -1, 0}},
    {66, {slideIn, 0, 1}},
    {67, {slideIn, 0, -1}},
    {68, {halves, 0, 2}},
    {69, {shrink, -1, -1}},
    {70, {shrink, 1, -1}},
    {71, {shrink, -1, 1}},
    {72, {shrink, 1, 1}},
    {73, {shrink, 0, 0}},
    {75, {quarters, 0, 0}},
    {76, {quarters, 1, 0}},
    {140, {rotatingShape, 0, 0}},
    {141, {rotatingShape, 1, 0}},
    {146, {pushAndSlideOut, -1, 0}},
    {147, {pushAndSlideOut, 1, 0}},
    {148, {pushAndSlideOut, 0, -1}},
    {149, {pushAndSlideOut, 0, 1}},
    {150, {pushAndSqueeze, -1, 0}},
    {151, {pushAndSqueeze, 1, 0}},
    {152, {pushAndSqueeze, 0, -1}},
    {153, {pushAndSqueeze, 0, 1}},
};

} // namespace

bool MotionSpecOf(int effect, MotionSpec* recipe)
{
    for (const Row& row : kRows) {
        if (row.effect == effect) {
            *recipe = row.recipe;
            return true;
        }
    }
    return false;
}

} // namespace vevez::slideshow::detail

/*
 * Paints the viewer's icons with QPainter into 32 by 32 transparent pixmaps, one drawing per
 * glyph, and paints the 800 by 600 picture shown in place of a photo that cannot be decoded. The
 * star, arrow head and rotation helpers are shared by several glyphs. Nothing is cached, so every
 * call paints anew.
 */
#include "viewericons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace vevez {
namespace {

// Ten points alternate between the outer and inner radius, 36 degrees apart, starting straight up
// at -90 degrees, which gives a five-pointed star; point 0 lies at the centre's x, outer above it.
QPainterPath star(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// The two back corners lie 6 pixels behind the tip, 0.5 radian either side of the reverse of
// angle, so the head points along angle; it is filled with the pen colour.
void arrowHead(QPainter& p, QPointF tip, double angle)
{
    const double s = 6;
    QPolygonF head;
    head << tip << QPointF(tip.x() - s * std::cos(angle - 0.5), tip.y() - s * std::sin(angle - 0.5))
         << QPointF(tip.x() - s * std::cos(angle + 0.5), tip.y() - s * std::sin(angle + 0.5));
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
}

// The arc lies on a circle of radius 10 round (16, 16) and is 260 degrees long; Qt arc angles are
// in sixteenths of a degree, counter-clockwise positive. With left the arc starts at 30 degrees
// and turns counter-clockwise, otherwise it starts at 150 and turns clockwise.
void rotateGlyph(QPainter& p, bool left)
{
    p.setPen(QPen(QColor(30, 90, 170), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(6, 6, 20, 20);
    p.drawArc(arc, left ? 30 * 16 : 150 * 16, left ? 260 * 16 : -260 * 16);
    const double a = (left ? 30.0 : 150.0) * std::numbers::pi / 180;
    // The head sits at the arc's start; y is subtracted because screen y grows downwards while arc
    // angles count upwards.
    const QPointF tip(16 + 10 * std::cos(a), 16 - 10 * std::sin(a));
    arrowHead(p, tip, left ? -std::numbers::pi / 2 - 0.6 : -std::numbers::pi / 2 + 0.6);
}

} // namespace

// Each case paints on a fresh transparent pixmap with antialiasing; a glyph with no case gives an
// empty icon.
QIcon ViewerIcon(ViewerGlyph glyph)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 48);
    switch (glyph) {
    case ViewerGlyph::Wallpaper:
        p.setPen(QPen(ink, 2));
        p.setBrush(QColor(90, 150, 220));
        p.drawRect(QRectF(4, 5, 24, 17));
        p.setBrush(QColor(60, 140, 60));
        p.drawPolygon(
            QPolygonF({QPointF(5, 21), QPointF(13, 12), QPointF(19, 18), QPointF(27, 21)}));
        p.setPen(QPen(ink, 3));
        p.drawLine(QPointF(16, 22), QPointF(16, 27));
        p.drawLine(QPointF(10, 28), QPointF(22, 28));
        break;
    case ViewerGlyph::ExternalEditor:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(0, 30, 60));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 4, 4);
        p.setPen(QPen(QColor(80, 180, 250), 2.5));
        p.drawLine(QPointF(10, 22), QPointF(22, 10));
        p.drawLine(QPointF(9, 23), QPointF(12, 23));
        break;
    case ViewerGlyph::Brighten:
        p.setPen(QPen(QColor(230, 170, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(16 + 9 * std::cos(a), 16 + 9 * std::sin(a)),
                       QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
        }
        p.setBrush(QColor(255, 210, 40));
        p.drawEllipse(QPointF(16, 16), 6, 6);
        break;
    case ViewerGlyph::Grey:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 11, 11);
        p.setBrush(Qt::black);
        p.drawPie(QRectF(5, 5, 22, 22), 90 * 16, 180 * 16);
        break;
    case ViewerGlyph::Favourite:
        p.setPen(QPen(QColor(150, 110, 0), 1.5));
        p.setBrush(QColor(255, 205, 40));
        p.drawPath(star(QPointF(16, 17), 13, 5.5));
        break;
    case ViewerGlyph::ActualSize: {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 6, 26, 20));
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(3, 6, 26, 20), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case ViewerGlyph::Fit:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setPen(QPen(QColor(30, 90, 170), 2));
        // The line joins the two heads, which point outwards along the 3 by 2 slope, away from
        // each other.
        p.drawLine(QPointF(9, 12), QPointF(23, 20));
        arrowHead(p, QPointF(6, 10), std::atan2(-2, -3));
        arrowHead(p, QPointF(26, 22), std::atan2(2, 3));
        break;
    case ViewerGlyph::RotateLeft:
        rotateGlyph(p, false); // the arrow head points counter-clockwise
        break;
    case ViewerGlyph::RotateRight:
        rotateGlyph(p, true);
        break;
    case ViewerGlyph::Previous:
    // The previous arrow is the next arrow mirrored about x = 16, point for point: 6 becomes 26,
    // 17 becomes 15 and 28 becomes 4.
    case ViewerGlyph::Next: {
        const bool next = glyph == ViewerGlyph::Next;
        p.setPen(QPen(QColor(20, 110, 40), 1.5));
        p.setBrush(QColor(60, 180, 80));
        QPolygonF arrow;
        if (next)
            arrow << QPointF(6, 11) << QPointF(17, 11) << QPointF(17, 5) << QPointF(28, 16)
                  << QPointF(17, 27) << QPointF(17, 21) << QPointF(6, 21);
        else
            arrow << QPointF(26, 11) << QPointF(15, 11) << QPointF(15, 5) << QPointF(4, 16)
                  << QPointF(15, 27) << QPointF(15, 21) << QPointF(26, 21);
        p.drawPolygon(arrow);
        break;
    }
    case ViewerGlyph::Close:
        p.setPen(QPen(QColor(120, 20, 20), 1.5));
        p.setBrush(QColor(210, 50, 50));
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    }
    return QIcon(pixmap);
}

// A dark 800 by 600 picture with a torn frame, a fixed title, the file name cut in the middle to
// 760 pixels, and the reason wrapped below only when why is not empty.
QImage UnreadablePhotoPicture(const QString& fileName, const QString& why)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(32, 32, 32));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A picture frame torn in two.
    const QRectF frame(300, 140, 200, 160);
    p.setPen(QPen(QColor(170, 170, 170), 6));
    p.setBrush(QColor(60, 60, 60));
    // The halves share a zigzag tear between x 385 and 430 with a gap between them; the red dot is
    // drawn on the left half.
    QPolygonF left;
    left << frame.topLeft() << QPointF(410, frame.top()) << QPointF(385, 200) << QPointF(415, 250)
         << QPointF(390, frame.bottom()) << frame.bottomLeft();
    QPolygonF right;
    right << QPointF(425, frame.top()) << frame.topRight() << frame.bottomRight()
          << QPointF(405, frame.bottom()) << QPointF(430, 250) << QPointF(400, 200);
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 60));
    p.drawEllipse(QPointF(340, 180), 14, 14);

    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 340, 800, 50), Qt::AlignCenter,
               QStringLiteral("Não é possível mostrar esta foto"));
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(210, 210, 210));
    const QString shown = p.fontMetrics().elidedText(fileName, Qt::ElideMiddle, 760);
    p.drawText(QRectF(20, 400, 760, 40), Qt::AlignCenter, shown);
    if (!why.isEmpty()) {
        font.setPixelSize(17);
        p.setFont(font);
        p.setPen(QColor(235, 190, 120));
        p.drawText(QRectF(40, 450, 720, 140), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   why);
    }
    return image;
}

} // namespace vevez

/*
 * Draws every program picture at run time with QPainter on a 32 by 32 transparent pixmap. A table
 * built once maps each tool name to a lambda that paints it, mostly from shared helpers for a
 * photo frame, envelope, arrow, folder, magnifier and star. ToolIcon looks the name up and renders
 * a new pixmap on every call; ProgramIcon paints the camera picture with its lens highlight placed
 * by the frame number. The helpers leave the painter's pen and brush as they set them, so each
 * drawing step sets its own colours first.
 */
#include "icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace vevez {
namespace {

// Every coordinate below is in this 32-pixel square; render does not scale, so changing kSize
// alone crops or pads the pictures instead of resizing them.
constexpr int kSize = 32;

// Ten vertices 36 degrees apart, alternating outer and inner radius and starting straight up: i =
// 0 sits at angle -90 degrees, giving (cx, cy - outer), so the star points upwards with five tips.
QPainterPath starPath(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    // Joins the last inner vertex back to the top tip.
    path.closeSubpath();
    return path;
}

// The shared photo or screen frame, a rounded 24 by 18 rectangle at (4, 7); drawPhoto,
// "presentation" and "ps" draw inside it.
void drawFrame(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 7, 24, 18), 2, 2);
}

// Frame, then a sun at the upper left and a green hill whose base at y = 24 lies just inside the
// frame's bottom edge at 25.
void drawPhoto(QPainter& p)
{
    drawFrame(p, QColor(235, 244, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(11, 12), 2.5, 2.5);
    p.setBrush(QColor(70, 150, 80));
    QPolygonF hill;
    hill << QPointF(5, 24) << QPointF(13, 15) << QPointF(19, 21) << QPointF(22, 18)
         << QPointF(27, 24);
    p.drawPolygon(hill);
}

// The two flap lines run from the top corners to one pixel below the rectangle's centre.
void drawEnvelope(QPainter& p, QRectF r, const QColor& fill)
{
    p.setPen(QPen(QColor(70, 70, 80), 1.5));
    p.setBrush(fill);
    p.drawRect(r);
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 1));
}

// u is the unit direction from from to to, n its perpendicular; the head's tip lies 3 px past to
// and its base 5 px back, 5 px to either side. From (10, 20) to (24, 6): u is about (0.707,
// -0.707) and the tip is about (26.1, 3.9).
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u(d.x() / len, d.y() / len);
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 3 << to - u * 5 + n * 5 << to - u * 5 - n * 5;
    // The head is filled with no outline; pen and brush stay like this for whatever is drawn next.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// A six-point outline: the tab runs from x 3 to 12 at y 9, slopes down to y 12 at x 15, and the
// body spans to x 29 and down to y 26.
void drawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1.5));
    p.setBrush(QColor(250, 210, 90));
    QPolygonF folder;
    folder << QPointF(3, 9) << QPointF(12, 9) << QPointF(15, 12) << QPointF(29, 12)
           << QPointF(29, 26) << QPointF(3, 26);
    p.drawPolygon(folder);
}

// The handle is drawn first so the half-transparent lens (alpha 200) covers its inner end; with r
// = 5 the handle runs from c + (3.5, 3.5) to c + (8, 8).
void drawMagnifier(QPainter& p, QPointF c, double r)
{
    p.setPen(QPen(QColor(60, 60, 70), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.6, r * 1.6));
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(c, r, r);
}

using Painter = std::function<void(QPainter&)>;

// Built on the first call and kept for the program's life; its keys are the names ToolIcon
// accepts, so a new picture needs just a new entry here.
const QHash<QString, Painter>& painters()
{
    static const QHash<QString, Painter> kPainters = {
        {QStringLiteral("view"),
         [](QPainter& p) {
             drawPhoto(p);
             drawMagnifier(p, QPointF(20, 18), 5);
         }},
        {QStringLiteral("presentation"),
         [](QPainter& p) {
             drawFrame(p, QColor(40, 60, 100));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(120, 220, 120));
             QPolygonF play;
             play << QPointF(13, 11) << QPointF(22, 16) << QPointF(13, 21);
             p.drawPolygon(play);
         }},
        {QStringLiteral("edit"),
         [](QPainter& p) {
             drawPhoto(p);
             p.setPen(QPen(QColor(200, 120, 30), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(14, 27), QPointF(27, 10));
             p.setPen(QPen(QColor(40, 40, 40), 2));
             p.drawPoint(QPointF(13, 28));
         }},
        {QStringLiteral("ps"),
         [](QPainter& p) {
             drawFrame(p, QColor(30, 50, 90));
             p.setPen(QColor(140, 200, 255));
             QFont f(QStringLiteral("DejaVu Sans"), 10, QFont::Bold);
             p.setFont(f);
             p.drawText(QRectF(4, 7, 24, 18), Qt::AlignCenter, QStringLiteral("Ext"));
         }},
        {QStringLiteral("wallpaper"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(60, 60, 70), 1.5));
             p.setBrush(QColor(90, 90, 100));
             // The stand and foot come before the screen so the screen's lower edge overlaps the
             // stand.
             p.drawRect(QRectF(13, 24, 6, 4));
             p.drawRect(QRectF(9, 27, 14, 2));
             p.setBrush(QColor(110, 170, 230));
             p.drawRoundedRect(QRectF(3, 5, 26, 19), 2, 2);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(70, 150, 80));
             QPolygonF hill;
             hill << QPointF(4.5, 22.5) << QPointF(12, 14) << QPointF(18, 19) << QPointF(22, 16)
                  << QPointF(27.5, 22.5);
             p.drawPolygon(hill);
         }},
        {QStringLiteral("export"),
         [](QPainter& p) {
             drawFolder(p);
             drawArrow(p, QPointF(10, 20), QPointF(24, 6), QColor(40, 130, 40));
         }},
        {QStringLiteral("burn"),
         [](QPainter& p) {
             // A disc shaded by a radial gradient, a white centre hole and a red dot at the lower
             // right.
             QRadialGradient g(QPointF(16, 16), 13);
             g.setColorAt(0, QColor(240, 240, 255));
             g.setColorAt(0.5, QColor(190, 220, 255));
             g.setColorAt(0.8, QColor(240, 200, 250));
             g.setColorAt(1, QColor(170, 190, 210));
             p.setPen(QPen(QColor(90, 90, 110), 1.2));
             p.setBrush(g);
             p.drawEllipse(QPointF(16, 16), 13, 13);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 16), 3, 3);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(230, 60, 30));
             p.drawEllipse(QPointF(26, 26), 4, 4);
         }},
        {QStringLiteral("star"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(20, 100, 30), 1.5));
             p.setBrush(QColor(80, 200, 80));
             p.drawPath(starPath(QPointF(16, 17), 14, 6));
         }},
        {QStringLiteral("musicstar"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(150, 110, 10), 1.5));
             p.setBrush(QColor(250, 205, 50));
             p.drawPath(starPath(QPointF(14, 15), 12, 5));
             p.setPen(QPen(QColor(30, 30, 120), 2));
             p.drawLine(QPointF(26, 14), QPointF(26, 26));
             // The note's stem and flag, beside the star.
             p.drawLine(QPointF(26, 14), QPointF(30, 16));
             p.setBrush(QColor(30, 30, 120));
             p.drawEllipse(QPointF(24, 27), 2.5, 2);
         }},
        {QStringLiteral("findexif"),
         [](QPainter& p) {
             drawPhoto(p);
             p.setPen(QColor(180, 30, 30));
             QFont f(QStringLiteral("DejaVu Sans"), 6, QFont::Bold);
             p.setFont(f);
             // The label sits in the strip from y 0 to 8, above the photo frame that starts at y
             // 7.
             p.drawText(QRectF(4, 0, 24, 8), Qt::AlignCenter, QStringLiteral("EXIF"));
             drawMagnifier(p, QPointF(19, 18), 5);
         }},
        {QStringLiteral("chart"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(60, 60, 70), 1.5));
             p.drawLine(QPointF(4, 28), QPointF(29, 28));
             p.drawLine(QPointF(4, 28), QPointF(4, 4));
             const double heights[] = {8, 16, 11, 20};
             const QColor colours[] = {QColor(220, 80, 60), QColor(60, 130, 220),
                                       QColor(80, 180, 80), QColor(230, 170, 40)};
             // Bars are 5.5 px apart with their bottoms at y 27, one pixel above the axis; the
             // fourth starts at x 23.5 and rises 20 px to y 7.
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(colours[i]);
                 p.drawRect(QRectF(7 + i * 5.5, 27 - heights[i], 4, heights[i]));
             }
         }},
        {QStringLiteral("folders"), [](QPainter& p) { drawFolder(p); }},
        {QStringLiteral("stop"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(120, 20, 20), 1.5));
             p.setBrush(QColor(220, 50, 40));
             p.drawRoundedRect(QRectF(7, 7, 18, 18), 3, 3);
         }},
        {QStringLiteral("readmail"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(4, 9, 24, 16), QColor(255, 250, 225));
             drawArrow(p, QPointF(26, 2), QPointF(26, 11), QColor(40, 110, 200));
         }},
        {QStringLiteral("sendmail"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(2, 9, 22, 15), QColor(255, 250, 225));
             drawArrow(p, QPointF(18, 26), QPointF(30, 26), QColor(40, 140, 40));
         }},
        {QStringLiteral("sendmusic"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(2, 9, 22, 15), QColor(235, 235, 255));
             p.setPen(QPen(QColor(30, 30, 120), 2));
             p.drawLine(QPointF(27, 3), QPointF(27, 13));
             p.setBrush(QColor(30, 30, 120));
             p.drawEllipse(QPointF(25, 14), 2.5, 2);
             drawArrow(p, QPointF(18, 27), QPointF(30, 27), QColor(40, 140, 40));
         }},
        {QStringLiteral("delete"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(70, 70, 80), 1.5));
             p.setBrush(QColor(200, 205, 215));
             p.drawRect(QRectF(9, 10, 14, 18));
             p.drawRect(QRectF(7, 7, 18, 3));
             p.drawLine(QPointF(13, 13), QPointF(13, 25));
             p.drawLine(QPointF(16, 13), QPointF(16, 25));
             p.drawLine(QPointF(19, 13), QPointF(19, 25));
         }},
        {QStringLiteral("exit"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(90, 60, 30), 1.5));
             p.setBrush(QColor(170, 120, 70));
             p.drawRect(QRectF(5, 4, 14, 24));
             p.setBrush(QColor(240, 220, 120));
             p.drawEllipse(QPointF(16, 17), 1.2, 1.2);
             drawArrow(p, QPointF(16, 16), QPointF(29, 16), QColor(200, 50, 40));
         }},
        {QStringLiteral("mailsend"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(3, 8, 26, 17), QColor(255, 250, 225));
             drawArrow(p, QPointF(14, 28), QPointF(30, 28), QColor(40, 140, 40));
         }},
        {QStringLiteral("mailreceived"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(3, 8, 26, 17), QColor(255, 250, 225));
             drawArrow(p, QPointF(30, 28), QPointF(14, 28), QColor(40, 110, 200));
         }},
        {QStringLiteral("mailsync"),
         [](QPainter& p) {
             drawEnvelope(p, QRectF(3, 8, 26, 17), QColor(255, 250, 225));
             p.setPen(QPen(QColor(230, 140, 20), 2.5));
             p.setBrush(Qt::NoBrush);
             // Angles are in sixteenths of a degree: the arc starts at 30 degrees and spans 280,
             // leaving an 80-degree gap.
             p.drawArc(QRectF(17, 16, 13, 13), 30 * 16, 280 * 16);
         }},
    };
    return kPainters;
}

QPixmap render(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pixmap;
}

} // namespace

// The highlight sits 2.5 px from the lens centre at -45 degrees plus 90 per frame; with y pointing
// down, frame 0 puts a white dot at the upper right, and frames 1 to 3 put a gold dot a quarter
// turn further round each time.
QIcon ProgramIcon(int frame)
{
    return QIcon(render([frame](QPainter& p) {
        // A camera lens over a note: photos and music. The frames turn the lens
        // highlight so the tray shows that something changed.
        QLinearGradient body(0, 0, 0, kSize);
        body.setColorAt(0, QColor(70, 110, 190));
        body.setColorAt(1, QColor(30, 60, 130));
        p.setPen(QPen(QColor(20, 35, 80), 1.5));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(2, 6, 28, 22), 5, 5);
        p.drawRect(QRectF(9, 3, 9, 4));
        p.setBrush(QColor(225, 235, 250));
        p.drawEllipse(QPointF(16, 17), 8, 8);
        p.setBrush(QColor(40, 70, 140));
        p.drawEllipse(QPointF(16, 17), 5, 5);
        const double a = -M_PI / 4 + frame * M_PI / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(frame == 0 ? QColor(255, 255, 255, 220) : QColor(255, 200, 60));
        p.drawEllipse(QPointF(16 + 2.5 * std::cos(a), 17 + 2.5 * std::sin(a)), 1.8, 1.8);
    }));
}

QIcon ToolIcon(const QString& name)
{
    const auto& table = painters();
    const auto it = table.find(name);
    // The lookup is exact and case-sensitive; any other name gives a null QIcon.
    if (it == table.end())
        return {};
    // Nothing is cached: each call paints a new pixmap.
    return QIcon(render(it.value()));
}

} // namespace vevez

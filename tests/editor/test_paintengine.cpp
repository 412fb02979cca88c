// The brush engine, selections and red-eye removal on small pictures: the spacing of dabs
// and their interpolation between far-apart pointer positions, painting once, the modes,
// erasing and restoring a layer, the selection's limit, and strokes leaving the picture.

#include "editor/documentstroke.h"
#include "editor/paintengine.h"
#include "editor/redeye.h"
#include "editor/selection.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace vevez::editor;

namespace {

QImage Plain(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

BrushSettings ColourBrush(int radius, QColor colour = Qt::black)
{
    BrushSettings s;
    s.mode = PaintMode::Colour;
    s.radius = radius;
    s.spacing = BrushSpacing(radius, false);
    s.feather = 0;
    s.colour = colour;
    return s;
}

// One stroke through the points, painted whole; returns the union of changed rects.
QRect Stroke(QImage& layer, const BrushSettings& settings, const std::vector<QPointF>& points,
             const Selection& selection = {}, const QImage& restore = {})
{
    PaintEngine engine;
    const QImage before = layer.copy();
    EXPECT_TRUE(engine.begin(&layer, before, settings, selection, restore, points.front()));
    for (size_t i = 1; i < points.size(); ++i)
        engine.moveTo(points[i]);
    const QRect changed = engine.paintQueued(INT_MAX);
    engine.end();
    return changed;
}

} // namespace

TEST(BrushSpacing, FollowsTheRadiusWithHalvesToEven)
{
    struct Case
    {
        int radius;
        bool large;
        int spacing;
    };
    const Case cases[] = {
        {50, false, 8},   {30, false, 4},  {5, false, 1}, {0, false, 1},    {10, false, 2},
        {150, false, 22}, {50, true, 200}, {0, true, 1},  {300, false, 30}, {300, true, 800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrushSpacing(c.radius, c.large), c.spacing) << c.radius << " " << c.large;
}

TEST(PaintStroke, TwoFarApartPositionsGiveAContinuousLine)
{
    // A fast movement: the pointer reports the press and then one position 380 pixels away.
    for (const QPointF& end : {QPointF(390, 50), QPointF(390, 190)}) {
        QImage layer = Plain(400, 200, qRgb(255, 255, 255));
        Stroke(layer, ColourBrush(6), {QPointF(10, 10), end});
        const QLineF path(QPointF(10, 10), end);
        for (int i = 0; i <= 400; ++i) {
            const QPointF p = path.pointAt(i / 400.0);
            EXPECT_EQ(layer.pixel(p.toPoint()), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        }
    }
}

TEST(PaintStroke, LargeStepsLeaveGapsAndSmallMovesKeepTheSpacing)
{
    // "Espaçar": radius 6 dabs 24 pixels apart leave the middle between two untouched.
    QImage layer = Plain(400, 100, qRgb(255, 255, 255));
    BrushSettings wide = ColourBrush(6);
    wide.spacing = BrushSpacing(6, true);
    Stroke(layer, wide, {QPointF(10, 50), QPointF(390, 50)});
    EXPECT_EQ(layer.pixel(10, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layer.pixel(34, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layer.pixel(22, 50), qRgb(255, 255, 255));

    // Many tiny movements add up: 50 pixels walked in half-pixel steps with dabs every 8
    // pixels give the first dab and six more.
    QImage small = Plain(200, 100, qRgb(255, 255, 255));
    PaintEngine engine;
    BrushSettings s = ColourBrush(50);
    ASSERT_TRUE(engine.begin(&small, small.copy(), s, {}, {}, QPointF(20, 50)));
    for (int i = 1; i <= 100; ++i)
        engine.moveTo(QPointF(20 + i * 0.5, 50));
    EXPECT_EQ(engine.queued(), 7);
}

TEST(PaintStroke, PaintingOnceDoesNotPileUpOverlappingDabs)
{
    struct Case
    {
        bool once;
        int expected; // grey level of the pixel crossed many times at half strength
    };
    for (const Case c : {Case{true, 128}, Case{false, 0}}) {
        QImage layer = Plain(200, 60, qRgb(255, 255, 255));
        BrushSettings s = ColourBrush(10);
        s.transparency = 127; // "Transparência" at 128
        s.paintOnce = c.once;
        // Back and forth over the same pixels, many dabs each way.
        Stroke(layer, s, {QPointF(20, 30), QPointF(180, 30), QPointF(20, 30), QPointF(180, 30)});
        EXPECT_NEAR(qRed(layer.pixel(100, 30)), c.expected, 1) << c.once;
    }
}

TEST(PaintStroke, ModesActOnTheLayerAsNamed)
{
    struct Case
    {
        PaintMode mode;
        QRgb before;
        QRgb after; // at the dab's centre, one dab, strength 80
    };
    // Strength 80 of 255 moves each channel 80/255 of the way to the mode's aim.
    const Case cases[] = {
        {PaintMode::Lighten, qRgb(100, 100, 100), qRgb(120, 120, 120)},
        {PaintMode::Darken, qRgb(100, 100, 100), qRgb(80, 80, 80)},
        {PaintMode::Dodge, qRgb(64, 64, 64), qRgb(84, 84, 84)},
        {PaintMode::Burn, qRgb(128, 128, 128), qRgb(108, 108, 108)},
        {PaintMode::Desaturate, qRgb(200, 100, 0), qRgb(175, 106, 37)},
        {PaintMode::Saturate, qRgb(150, 100, 100), qRgb(161, 95, 95)},
        {PaintMode::Blur, qRgb(90, 90, 90), qRgb(90, 90, 90)}, // uniform: nothing to soften
    };
    for (const Case& c : cases) {
        QImage layer = Plain(40, 40, c.before);
        BrushSettings s;
        s.mode = c.mode;
        s.radius = 5;
        s.feather = 0;
        Stroke(layer, s, {QPointF(20, 20)});
        const QRgb got = layer.pixel(20, 20);
        EXPECT_NEAR(qRed(got), qRed(c.after), 1) << int(c.mode);
        EXPECT_NEAR(qGreen(got), qGreen(c.after), 1) << int(c.mode);
        EXPECT_NEAR(qBlue(got), qBlue(c.after), 1) << int(c.mode);
        EXPECT_EQ(layer.pixel(2, 2), c.before) << "outside the dab, mode " << int(c.mode);
    }

    // Blur narrows a hard edge, sharpen steepens it.
    auto edge = [] {
        QImage image = Plain(40, 40, qRgb(40, 40, 40));
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixel(x, y, qRgb(200, 200, 200));
        return image;
    };
    for (const PaintMode mode : {PaintMode::Blur, PaintMode::Sharpen}) {
        QImage layer = edge();
        BrushSettings s;
        s.mode = mode;
        s.radius = 8;
        s.feather = 0;
        Stroke(layer, s, {QPointF(20, 20)});
        const int step = qRed(layer.pixel(20, 20)) - qRed(layer.pixel(19, 20));
        if (mode == PaintMode::Blur)
            EXPECT_LT(step, 160);
        else
            EXPECT_GT(step, 160);
    }
}

TEST(PaintStroke, BlendsFollowTheirFormulas)
{
    struct Case
    {
        BrushBlend blend;
        QRgb base, paint, expected;
    };
    const Case cases[] = {
        {BrushBlend::Normal, qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(200, 100, 50)},
        {BrushBlend::Average, qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(105, 60, 40)},
        {BrushBlend::Multiply, qRgb(255, 128, 0), qRgb(128, 128, 255), qRgb(128, 64, 0)},
        {BrushBlend::Screen, qRgb(255, 128, 0), qRgb(128, 128, 255), qRgb(255, 192, 255)},
        {BrushBlend::Difference, qRgb(10, 200, 30), qRgb(200, 100, 30), qRgb(190, 100, 0)},
        {BrushBlend::Overlay, qRgb(64, 192, 0), qRgb(128, 128, 200), qRgb(64, 193, 0)},
        {BrushBlend::Hardlight, qRgb(64, 192, 0), qRgb(64, 192, 255), qRgb(32, 224, 255)},
        {BrushBlend::Colorize, qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        const QRgb got = BlendPixel(c.blend, c.base, c.paint);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1) << int(c.blend);
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1) << int(c.blend);
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1) << int(c.blend);
    }
}

TEST(PaintStroke, EraseThenRestoreGivesTheLayerBack)
{
    // A layer with colour everywhere and a half-transparent band of its own.
    QImage layer(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            layer.setPixel(x, y, qRgba(x * 2, y * 3, 90, y < 20 ? 100 : 255));
    const QImage original = layer.copy();
    QImage keptAlpha(original.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            keptAlpha.scanLine(y)[x] = uchar(qAlpha(original.pixel(x, y)));

    BrushSettings erase = ColourBrush(15);
    erase.mode = PaintMode::Erase;
    Stroke(layer, erase, {QPointF(10, 15), QPointF(110, 40)}, {}, keptAlpha);
    EXPECT_EQ(qAlpha(layer.pixel(60, 28)), 0);
    EXPECT_EQ(qRed(layer.pixel(60, 28)), 120); // the colour stays under the erased alpha
    EXPECT_EQ(layer.pixel(60, 75), original.pixel(60, 75));

    BrushSettings restore = ColourBrush(20);
    restore.mode = PaintMode::Restore;
    // Restoring more widely than erased must not lift the band above its own alpha.
    Stroke(layer, restore, {QPointF(0, 12.5), QPointF(120, 42.5)}, {}, keptAlpha);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(layer.pixel(x, y), original.pixel(x, y)) << x << "," << y;

    // A layer without transparency has nothing to erase.
    QImage opaque = Plain(40, 40, qRgb(1, 2, 3));
    EXPECT_TRUE(Stroke(opaque, erase, {QPointF(20, 20)}).isEmpty());
    EXPECT_EQ(opaque, Plain(40, 40, qRgb(1, 2, 3)));
}

TEST(PaintStroke, StaysInsideTheSelectionAndThePicture)
{
    QImage layer = Plain(100, 100, qRgb(255, 255, 255));
    const Selection circle = Selection::ellipse(QRect(30, 30, 40, 40));
    const QRect changed =
        Stroke(layer, ColourBrush(30), {QPointF(-50, 50), QPointF(150, 50)}, circle);
    EXPECT_TRUE(circle.bounds().contains(changed));
    EXPECT_EQ(layer.pixel(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layer.pixel(25, 50), qRgb(255, 255, 255));
    EXPECT_EQ(layer.pixel(32, 32), qRgb(255, 255, 255)); // inside the bounds, outside the circle

    // A stroke that starts and ends far outside is clipped, not a crash.
    QImage small = Plain(50, 50, qRgb(255, 255, 255));
    const QRect clipped =
        Stroke(small, ColourBrush(10), {QPointF(-1000, -1000), QPointF(1000, 1000)});
    EXPECT_EQ(clipped, small.rect());
    EXPECT_TRUE(Stroke(small, ColourBrush(10), {QPointF(-500, 5), QPointF(-100, 5)}).isEmpty());
}

TEST(PaintStroke, AFileBrushPaintsItsDarkPartAtTheBrushSizeAndTurnsWithTheStroke)
{
    // A 4x4 brush: the left half black. At radius 20 it is painted 40 pixels square.
    QImage brush = Plain(4, 4, qRgb(255, 255, 255));
    for (int y = 0; y < 4; ++y)
        brush.setPixel(0, y, qRgb(0, 0, 0)), brush.setPixel(1, y, qRgb(0, 0, 0));
    BrushSettings s = ColourBrush(20);
    s.brush = brush;
    QImage layer = Plain(100, 100, qRgb(255, 255, 255));
    Stroke(layer, s, {QPointF(50, 50)});
    EXPECT_EQ(layer.pixel(35, 50), qRgb(0, 0, 0));
    EXPECT_EQ(layer.pixel(65, 50), qRgb(255, 255, 255));
    EXPECT_EQ(layer.pixel(35, 32), qRgb(0, 0, 0));
    EXPECT_EQ(layer.pixel(35, 25), qRgb(255, 255, 255)); // 40 pixels tall, not more

    // Turned, the brush's left-to-right follows the stroke: going down, the black half
    // trails above the dab's centre instead of lying left of it.
    s.rotate = true;
    s.spacing = 100; // one dab after the press, 100 pixels down
    QImage turned = Plain(100, 300, qRgb(255, 255, 255));
    PaintEngine engine;
    ASSERT_TRUE(engine.begin(&turned, turned.copy(), s, {}, {}, QPointF(50, -200)));
    engine.moveTo(QPointF(50, 150));
    engine.paintQueued(INT_MAX);
    EXPECT_EQ(turned.pixel(50, 85), qRgb(0, 0, 0));
    EXPECT_EQ(turned.pixel(50, 115), qRgb(255, 255, 255));
    EXPECT_EQ(turned.pixel(35, 108), qRgb(255, 255, 255));
}

TEST(PaintStroke, TextureIsTiledAndMissingTexturePaintsNothing)
{
    BrushSettings s = ColourBrush(10);
    s.mode = PaintMode::Texture;
    QImage layer = Plain(60, 60, qRgb(255, 255, 255));
    EXPECT_TRUE(Stroke(layer, s, {QPointF(30, 30)}).isEmpty());

    QImage texture(2, 1, QImage::Format_RGB32);
    texture.setPixel(0, 0, qRgb(255, 0, 0));
    texture.setPixel(1, 0, qRgb(0, 0, 255));
    s.texture = texture;
    Stroke(layer, s, {QPointF(30, 30)});
    EXPECT_EQ(layer.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(layer.pixel(31, 30), qRgb(0, 0, 255));
}

TEST(Selection, SimilarAreaTakesTheConnectedSimilarPixelsOnly)
{
    // Two grey fields split by a dark line; noise within the tolerance.
    QImage image = Plain(50, 30, qRgb(120, 120, 120));
    for (int y = 0; y < 30; ++y)
        image.setPixel(25, y, qRgb(0, 0, 0));
    image.setPixel(5, 5, qRgb(140, 110, 125));
    const Selection area = Selection::similarArea(image, QPoint(3, 3), kDefaultWandTolerance);
    EXPECT_EQ(area.bounds(), QRect(0, 0, 25, 30));
    EXPECT_EQ(area.coverage(5, 5), 255);
    EXPECT_EQ(area.coverage(30, 5), 0);
    EXPECT_EQ(Selection::similarArea(image, QPoint(3, 3), 10).coverage(5, 5), 0);
    EXPECT_TRUE(Selection::similarArea(image, QPoint(60, 3), 32).isEmpty());

    const Selection circle = Selection::ellipse(QRect(10, 10, 20, 20));
    EXPECT_EQ(circle.coverage(20, 20), 255);
    EXPECT_EQ(circle.coverage(10, 10), 0);
    const Selection both = circle.united(Selection::rectangle(QRect(40, 0, 5, 5)));
    EXPECT_EQ(both.coverage(20, 20), 255);
    EXPECT_EQ(both.coverage(42, 2), 255);
    EXPECT_EQ(both.coverage(35, 2), 0);
}

TEST(RedEye, ChangesOnlyRedPixelsInsideTheSelection)
{
    const QRgb pupil = qRgb(210, 40, 35), skin = qRgb(225, 170, 140), iris = qRgb(90, 58, 32);
    QImage image = Plain(80, 40, skin);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, (x + y) % 5 == 0 ? iris : pupil);
    for (int y = 10; y < 30; ++y)
        for (int x = 50; x < 70; ++x)
            image.setPixel(x, y, pupil); // the other eye, not selected
    const QImage before = image.copy();
    const Selection eye = Selection::ellipse(QRect(5, 5, 30, 30));
    EXPECT_GT(RemoveRedEyes(image, eye), 0);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const QRgb was = before.pixel(x, y), now = image.pixel(x, y);
            if (was == pupil && eye.coverage(x, y) == 255) {
                EXPECT_LE(qRed(now), 40) << x << "," << y;
                EXPECT_EQ(qGreen(now), qGreen(was));
                EXPECT_EQ(qBlue(now), qBlue(was));
            } else if (was != pupil || eye.coverage(x, y) == 0) {
                EXPECT_EQ(now, was) << x << "," << y;
            }
        }
    }
    QImage untouched = before.copy();
    EXPECT_EQ(RemoveRedEyes(untouched, Selection()), 0);
    EXPECT_EQ(untouched, before);
}

TEST(DocumentStroke, IsOneUndoStepAndShowsWhatTheWholeShows)
{
    EditDocument document;
    document.loadPhoto(Plain(300, 200, qRgb(200, 200, 200)));
    document.apply(Plain(300, 200, qRgb(180, 180, 180)));
    ASSERT_TRUE(document.undo()); // a redo step waiting
    const QImage photo = document.image();

    DocumentStroke stroke;
    ASSERT_TRUE(stroke.begin(document, ColourBrush(8), {}, QPointF(20, 100)));
    for (int x = 40; x <= 280; x += 40)
        stroke.moveTo(QPointF(x, 100));
    const QRect changed = stroke.paint(INT_MAX);
    stroke.end();
    EXPECT_EQ(changed, QRect(QPoint(12, 92), QPoint(288, 108)));
    EXPECT_EQ(document.undoCount(), 1);
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(photo.pixel(150, 100), qRgb(200, 200, 200)); // the snapshot was not painted on
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.image(), photo);
    EXPECT_FALSE(document.undo()); // past the first step: nothing
    EXPECT_EQ(document.image(), photo);

    // On an upper layer placed elsewhere, in picture pixels; the part shown equals the
    // same part of the whole stack.
    Layer upper;
    upper.image = Plain(100, 100, qRgba(0, 0, 255, 255), QImage::Format_ARGB32);
    // Positions count from the photo layer's own.
    document.layer(0).position = QPoint(7, 3);
    upper.position = QPoint(157, 53);
    upper.transparency = 128;
    document.addLayer(upper);
    BrushSettings erase = ColourBrush(10);
    erase.mode = PaintMode::Erase;
    ASSERT_TRUE(stroke.begin(document, erase, {}, QPointF(200, 100)));
    const QRect erased = stroke.paint(INT_MAX);
    stroke.end();
    EXPECT_EQ(erased, QRect(190, 90, 21, 21));
    EXPECT_EQ(qAlpha(document.layer(1).image.pixel(50, 50)), 0);
    EXPECT_EQ(document.layer(1).restoreAlpha.size(), QSize(100, 100));
    const QRect area(140, 80, 40, 40); // across the layer's edge
    EXPECT_EQ(CompositeArea(document, area), document.composite().copy(area));
    EXPECT_EQ(CompositeArea(document, erased), document.composite().copy(erased));
}

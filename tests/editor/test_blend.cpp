// The layer blend modes against their formulas, and the combination of whole layers
// (clipping, transparency, alpha) against the per-pixel function.

#include "editor/blend.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vevez::editor;

namespace {

struct Case
{
    BlendMode mode;
    int rgb[3];
};

// Below (200, 60, 0) and above (100, 180, 255): each channel pair takes another branch of
// most formulas, and 0 against 255 probes the divisions. Worked out from the published
// formulas of each mode (W3C for the soft light and the four non-separable modes).
const Case kCases[] = {
    {BlendMode::Normal, {100, 180, 255}},
    {BlendMode::Add, {255, 240, 255}},
    {BlendMode::Sub, {100, 120, 255}},
    {BlendMode::Div, {255, 85, 0}},
    {BlendMode::Multiply, {78, 42, 0}},
    {BlendMode::Or, {236, 188, 255}},
    {BlendMode::And, {64, 52, 0}},
    {BlendMode::Xor, {172, 136, 255}},
    {BlendMode::Max, {200, 180, 255}},
    {BlendMode::Min, {100, 60, 0}},
    {BlendMode::Average, {150, 120, 127}},
    {BlendMode::Screen, {222, 198, 255}},
    {BlendMode::Negation, {210, 240, 255}},
    {BlendMode::Exclusion, {143, 155, 255}},
    {BlendMode::Overlay, {188, 85, 0}},
    {BlendMode::HardLight, {157, 140, 255}},
    {BlendMode::SoftLight, {191, 86, 0}},
    {BlendMode::XFader, {135, 138, 165}},
    {BlendMode::ColorEdge, {255, 204, 0}},
    {BlendMode::ColorBurn, {115, 0, 0}},
    {BlendMode::InverseColorDodge, {255, 235, 255}},
    {BlendMode::InverseColorBurn, {57, 0, 255}},
    {BlendMode::SoftDodge, {156, 102, 255}},
    {BlendMode::SoftBurn, {185, 118, 128}},
    {BlendMode::Reflect, {255, 48, 255}},
    {BlendMode::Glow, {182, 166, 255}},
    {BlendMode::Freeze, {225, 44, 0}},
    {BlendMode::Eat, {135, 161, 0}},
    {BlendMode::Subtractive, {45, 0, 0}},
    {BlendMode::Interpolation, {156, 119, 128}},
    {BlendMode::Stamp, {145, 165, 255}},
    {BlendMode::Red, {100, 60, 0}},
    {BlendMode::Green, {200, 180, 0}},
    {BlendMode::Blue, {200, 60, 255}},
    {BlendMode::Hue, {12, 116, 212}},
    {BlendMode::Saturation, {176, 68, 21}},
    {BlendMode::Color, {31, 111, 186}},
    {BlendMode::Luminosity, {255, 134, 81}},
};

const QRgb kBelow = qRgb(200, 60, 0);
const QRgb kAbove = qRgb(100, 180, 255);

void ExpectNear(QRgb got, int r, int g, int b, int alpha = 255, const char* what = "")
{
    EXPECT_LE(std::abs(qRed(got) - r), 1) << what << " red " << qRed(got);
    EXPECT_LE(std::abs(qGreen(got) - g), 1) << what << " green " << qGreen(got);
    EXPECT_LE(std::abs(qBlue(got) - b), 1) << what << " blue " << qBlue(got);
    EXPECT_LE(std::abs(qAlpha(got) - alpha), 1) << what << " alpha " << qAlpha(got);
}

QImage Noise(int w, int h, QImage::Format format, quint32 seed)
{
    QImage image(w, h, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           random.generate() | (format == QImage::Format_RGB32 ? 0xff000000u : 0u));
    return image;
}

} // namespace

TEST(Blend, EveryModeFollowsItsFormula)
{
    static_assert(std::size(kCases) == kBlendModeCount);
    for (int i = 0; i < kBlendModeCount; ++i) {
        const Case& c = kCases[i];
        ASSERT_EQ(int(c.mode), i); // the table is in the list's order
        const QString name = BlendModeName(c.mode);
        SCOPED_TRACE(name.toStdString());
        ExpectNear(BlendColour(c.mode, kBelow, kAbove), c.rgb[0], c.rgb[1], c.rgb[2]);
        // Fully there, the pixel is the blend.
        ExpectNear(BlendPixel(c.mode, kBelow, kAbove, 255), c.rgb[0], c.rgb[1], c.rgb[2]);
    }
    EXPECT_EQ(BlendModeName(BlendMode::Add), "Add (Additive)");
    EXPECT_EQ(BlendModeName(BlendMode::Min), "MIN (Darken)");
    EXPECT_EQ(BlendModeName(BlendMode::Luminosity), "Luminosity");
    EXPECT_EQ(BlendModeFromIndex(37), BlendMode::Luminosity);
    EXPECT_EQ(BlendModeFromIndex(38), BlendMode::Normal);
    EXPECT_EQ(BlendModeFromIndex(-1), BlendMode::Normal);
}

TEST(Blend, TransparencyAndAlphaWeighTheBlendOverWhatIsBelow)
{
    // Multiply of (200, 60, 0) by (100, 180, 255) is (78, 42, 0).
    ExpectNear(BlendPixel(BlendMode::Multiply, kBelow, kAbove, 0), 200, 60, 0);
    ExpectNear(BlendPixel(BlendMode::Multiply, kBelow, kAbove, 128), 139, 51, 0);
    // The layer pixel's own alpha counts as its transparency does, and the two multiply.
    const QRgb halfAbove = qRgba(100, 180, 255, 128);
    ExpectNear(BlendPixel(BlendMode::Multiply, kBelow, halfAbove, 255), 139, 51, 0);
    ExpectNear(BlendPixel(BlendMode::Multiply, kBelow, halfAbove, 128), 169, 55, 0);
    ExpectNear(BlendPixel(BlendMode::Screen, kBelow, qRgba(1, 2, 3, 0), 255), 200, 60, 0);
    // Over nothing the layer shows as it is, whatever the mode; over half of something
    // the result is the usual "over" with the blend where both are.
    ExpectNear(BlendPixel(BlendMode::Multiply, qRgba(0, 0, 0, 0), kAbove, 255), 100, 180, 255);
    ExpectNear(BlendPixel(BlendMode::Normal, qRgba(0, 0, 0, 0), halfAbove, 255), 100, 180, 255,
               128);
    ExpectNear(BlendPixel(BlendMode::Multiply, qRgba(200, 60, 0, 128), kAbove, 255), 89, 111, 127);
}

TEST(Blend, CombiningALayerIsThePixelFunctionInsideAndNothingOutside)
{
    const QImage base = Noise(300, 200, QImage::Format_RGB32, 1);
    const QImage pristine = base.copy();
    const QImage layer = Noise(150, 120, QImage::Format_ARGB32, 2);
    struct Placement
    {
        QPoint at;
        BlendMode mode;
        int transparency;
    };
    // Overhanging the left and bottom edges, the top and right ones, wholly inside, and
    // wholly outside.
    const Placement placements[] = {{{-40, 120}, BlendMode::Multiply, 255},
                                    {{200, -30}, BlendMode::Hue, 200},
                                    {{10, 10}, BlendMode::SoftLight, 90},
                                    {{10, 10}, BlendMode::Normal, 255},
                                    {{300, 0}, BlendMode::Screen, 255}};
    for (const Placement& p : placements) {
        SCOPED_TRACE(BlendModeName(p.mode).toStdString());
        QImage combined = base;
        CombineLayer(combined, layer, p.at, p.mode, p.transparency);
        EXPECT_EQ(base, pristine) << "a shared copy was written through";
        ASSERT_EQ(combined.size(), base.size());
        const QRect covered = QRect(p.at, layer.size());
        int mismatches = 0;
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                const QRgb want =
                    covered.contains(x, y)
                        ? BlendPixel(p.mode, base.pixel(x, y),
                                     layer.pixel(x - p.at.x(), y - p.at.y()), p.transparency)
                        : base.pixel(x, y);
                mismatches += combined.pixel(x, y) != want;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Blend, AnOpaqueLayerWithoutAlphaCombinesAsFullyThere)
{
    QImage base(4, 4, QImage::Format_RGB32);
    base.fill(kBelow);
    QImage layer(2, 2, QImage::Format_RGB888); // converted on the way in
    layer.fill(QColor(kAbove));
    CombineLayer(base, layer, {1, 1}, BlendMode::Multiply, 255);
    ExpectNear(base.pixel(1, 1), 78, 42, 0);
    ExpectNear(base.pixel(0, 0), 200, 60, 0);
    ExpectNear(base.pixel(3, 3), 200, 60, 0);
}

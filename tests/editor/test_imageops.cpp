// The editor's image operations on small pictures whose right answer is known.

#include "editor/imageops.h"

#include <QImage>
#include <QSet>

#include <array>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vevez::editor;

namespace {

// A picture whose every pixel differs: red follows x, green y, blue both.
QImage Ramp(int w = 7, int h = 5)
{
    // RGB32 keeps alpha at 255 throughout. With the default 7 x 5 size no channel wraps: red peaks
    // at 180, green at 200 and blue at 86. At the larger sizes used below, the % 256 wraps and
    // levels repeat.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 30 % 256, y * 50 % 256, (x * 7 + y * 11) % 256));
    return image;
}

// A picture of one colour, 16 x 16 unless sized otherwise.
QImage Filled(QRgb colour, int w = 16, int h = 16)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Luma contrast across a vertical step from 80 to 160, measured next to the step.
int StepContrast(const QImage& image)
{
    // Column 8 is the first bright column and column 7 the last dark one. qGray of a grey returns
    // its level, so the untouched step gives 160 - 80 = 80.
    return qGray(image.pixel(8, 8)) - qGray(image.pixel(7, 8));
}

bool SameImage(const QImage& a, const QImage& b)
{
    // Both sides go to RGB32 first, so a result stored in another format is not counted as a
    // difference.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each operation is applied the given number of times and must give back the ramp.
TEST(ImageOps, OperationsThatUndoThemselves)
{
    const QImage ramp = Ramp();
    // The name labels a failure, the operation is wrapped to take one picture, and the count says
    // how often it is applied in a row.
    const struct
    {
        const char* name;
        std::function<QImage(const QImage&)> op;
        int times;
    } cases[] = {
        {"negative twice", [](const QImage& i) { return Negative(i); }, 2},
        {"vertical mirror twice", [](const QImage& i) { return Mirror(i, MirrorAxis::Vertical); },
         2},
        {"horizontal mirror twice",
         [](const QImage& i) { return Mirror(i, MirrorAxis::Horizontal); }, 2},
        {"four left turns", [](const QImage& i) { return QuarterTurn(i, true); }, 4},
        {"four right turns", [](const QImage& i) { return QuarterTurn(i, false); }, 4},
        {"channel order BGR", [](const QImage& i) { return *DisposeChannels(i, "BGR"); }, 1},
        {"channel order RGB twice", [](const QImage& i) { return *DisposeChannels(i, "RGB"); }, 2},
        {"gamma 1", [](const QImage& i) { return *GammaCorrect(i, 1.0, {}); }, 1},
        {"gamma on no channel",
         [](const QImage& i) {
             // Gamma 2.2 with all three channels unchecked must change nothing.
             return *GammaCorrect(i, 2.2, {false, false, false});
         },
         1},
        {"contrast 0", [](const QImage& i) { return Contrast(i, 0.0); }, 1},
        {"sharpen with intensity 0", [](const QImage& i) { return AutoSharp(i, 0, 0.0); }, 1},
        {"free rotation 360", [](const QImage& i) { return RotateFree(i, 360); }, 1},
    };
    for (const auto& c : cases) {
        // Each case starts again from the ramp rather than from the previous case's result.
        QImage result = ramp;
        for (int i = 0; i < c.times; ++i)
            result = c.op(result);
        EXPECT_TRUE(SameImage(result, ramp)) << c.name;
    }
    // Once is not the identity, so the loops above are not vacuous.
    EXPECT_FALSE(SameImage(Negative(ramp), ramp));
    // The two one-way turns give pictures of the same 5 x 7 size, so they are told apart by their
    // pixels.
    EXPECT_FALSE(SameImage(QuarterTurn(ramp, true), QuarterTurn(ramp, false)));
}

TEST(ImageOps, MirrorsAndTurnsMovePixelsWhereTheyShould)
{
    const QImage ramp = Ramp(7, 5);
    const QImage vertical = Mirror(ramp, MirrorAxis::Vertical);
    // With 7 columns, the vertical mirror sends column x to column 6 - x.
    EXPECT_EQ(vertical.pixel(0, 2), ramp.pixel(6, 2)); // left and right exchanged
    const QImage horizontal = Mirror(ramp, MirrorAxis::Horizontal);
    EXPECT_EQ(horizontal.pixel(3, 0), ramp.pixel(3, 4)); // top and bottom exchanged
    const QImage left = QuarterTurn(ramp, true);
    // A quarter turn swaps width and height, 7 x 5 to 5 x 7. ASSERT stops the test before the
    // pixel reads below could go out of range.
    ASSERT_EQ(left.size(), QSize(5, 7));
    // A turn with true is anticlockwise.
    EXPECT_EQ(left.pixel(0, 0), ramp.pixel(6, 0)); // top-right corner comes to top-left
    const QImage right = QuarterTurn(ramp, false);
    // A turn with false is clockwise.
    EXPECT_EQ(right.pixel(0, 0), ramp.pixel(0, 4)); // bottom-left comes to top-left
}

TEST(ImageOps, ChannelOrderSwapsExactly)
{
    // Red 10, green 20, blue 30, so each channel can be recognised in the result.
    const QImage one = Filled(qRgb(10, 20, 30), 2, 2);
    const struct
    {
        const char* order;
        QRgb expected;
    } cases[] = {
        {"BGR", qRgb(10, 20, 30)}, {"RGB", qRgb(30, 20, 10)}, {"GGG", qRgb(20, 20, 20)},
        {"BRG", qRgb(20, 10, 30)}, {"rgb", qRgb(30, 20, 10)},
    };
    // The letters name the source channel for output blue, green and red, in that order. For
    // "BRG": blue takes blue 30, green takes red 10 and red takes green 20, giving qRgb(20, 10,
    // 30). "BGR" is therefore the identity, and lower case is accepted.
    for (const auto& c : cases)
        EXPECT_EQ(DisposeChannels(one, c.order)->pixel(1, 1), c.expected) << c.order;
    // Fewer than three letters, or a letter other than R, G or B, gives an empty optional.
    EXPECT_FALSE(DisposeChannels(one, "BG").has_value());
    EXPECT_FALSE(DisposeChannels(one, "BGX").has_value());
}

TEST(ImageOps, GreyAndWhiteBalanceLeaveNeutralPicturesAlone)
{
    // Sixteen levels, 0 to 240 in steps of 16, each with equal channels.
    QImage grey(4, 4, QImage::Format_RGB32);
    for (int i = 0; i < 16; ++i)
        grey.setPixel(i % 4, i / 4, qRgb(i * 16, i * 16, i * 16));
    EXPECT_TRUE(SameImage(ConvertToGray(grey), grey));
    // On a grey picture the channel means are equal, so the grey-world balance must leave every
    // pixel as it is.
    EXPECT_TRUE(SameImage(WhiteBalanceGrayWorld(grey), grey));
    // A colour picture becomes neutral.
    const QImage grey2 = ConvertToGray(Ramp());
    // Every pixel of the converted colour ramp must have red = green = blue.
    for (int y = 0; y < grey2.height(); ++y)
        for (int x = 0; x < grey2.width(); ++x)
            EXPECT_TRUE(qRed(grey2.pixel(x, y)) == qGreen(grey2.pixel(x, y)) &&
                        qGreen(grey2.pixel(x, y)) == qBlue(grey2.pixel(x, y)));
}

TEST(ImageOps, WhiteBalancesRemoveAColourCast)
{
    // Grey shades seen through a warm cast: more red, less blue.
    QImage cast(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // v runs from 40 to 190. Red is 1.2 v, at most 228, so the 255 cap never engages. Blue
            // is 0.8 v.
            const int v = 40 + (x + y) * 5;
            cast.setPixel(x, y, qRgb(std::min(255, v * 12 / 10), v, v * 8 / 10));
        }
    // Returns the mean red minus the mean blue per pixel. Here the mean v is 115, so the cast is
    // about 138 - 92 = 46.
    auto castOf = [](const QImage& i) {
        double r = 0, b = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x) {
                r += qRed(i.pixel(x, y));
                b += qBlue(i.pixel(x, y));
            }
        return (r - b) / (i.width() * i.height());
    };
    ASSERT_GT(castOf(cast), 20);
    EXPECT_LT(std::abs(castOf(WhiteBalanceGrayWorld(cast))), 3);
    // Auto white only has to halve the cast, not remove it.
    EXPECT_LT(std::abs(castOf(WhiteBalanceAutoWhite(cast))), castOf(cast) / 2);
    // At (8, 8), v is 120, giving qRgb(144, 120, 96). After the pick, that pixel must be near
    // white in every channel.
    const QImage picked = WhiteBalanceWhiteAt(cast, QPoint(8, 8));
    const QRgb p = picked.pixel(8, 8);
    EXPECT_GE(qRed(p), 250);
    EXPECT_GE(qGreen(p), 250);
    EXPECT_GE(qBlue(p), 250);
}

TEST(ImageOps, StretchesSpreadANarrowHistogramToTheLimits)
{
    QImage narrow(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i) {
        // The 256 pixels cycle through 20 grey levels.
        const int v = 100 + i % 20; // levels 100..119
        narrow.setPixel(i % 16, i / 16, qRgb(v, v, v));
    }
    // Returns the lowest and highest luma in the picture.
    auto range = [](const QImage& i) {
        int lo = 255, hi = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x) {
                lo = std::min(lo, qGray(i.pixel(x, y)));
                hi = std::max(hi, qGray(i.pixel(x, y)));
            }
        return std::pair{lo, hi};
    };
    // The two colour arguments are the output limits, and the stretch must reach both of them
    // exactly.
    EXPECT_EQ(range(HistEqualize(narrow, qRgb(0, 0, 0), qRgb(255, 255, 255))), (std::pair{0, 255}));
    EXPECT_EQ(range(HistEqualize(narrow, qRgb(1, 1, 1), qRgb(200, 200, 200))), (std::pair{1, 200}));
    // Given no limits, the gain-offset stretch must come within 5 levels of both ends.
    const auto [lo, hi] = range(AdjustGainOffset(narrow));
    EXPECT_LE(lo, 5);
    EXPECT_GE(hi, 250);
}

TEST(ImageOps, ContrastGammaLuminositySharpenMoveTheRightWay)
{
    // Columns 0 to 7 are 80 and columns 8 to 15 are 160.
    QImage step(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            step.setPixel(x, y, x < 8 ? qRgb(80, 80, 80) : qRgb(160, 160, 160));
    // Contrast 0 was the identity above. 0.5 must widen the 80-level difference at the step.
    EXPECT_GT(StepContrast(Contrast(step, 0.5)), StepContrast(step));
    EXPECT_GT(StepContrast(AutoSharp(step, 50, 0.0)), StepContrast(step));
    // Above 1 brightens, only the checked channel.
    const QImage gamma = *GammaCorrect(step, 2.0, {true, false, false});
    EXPECT_GT(qRed(gamma.pixel(0, 0)), 80);
    // Green was unchecked and must stay exactly 80.
    EXPECT_EQ(qGreen(gamma.pixel(0, 0)), 80);
    // Gamma 0 is rejected with an empty optional rather than an image.
    EXPECT_FALSE(GammaCorrect(step, 0.0, {}).has_value());
    // The arguments are saturation 0.01 and luminosity 0.5. Grey 80 has lightness 0.314, and
    // 0.314^(1/1.5) ≈ 0.462, which is about level 118.
    EXPECT_GT(qGray(AdjustLumSat(step, 0.01, 0.5).pixel(0, 0)), 80);
    const QImage dull = Filled(qRgb(150, 120, 100));
    // Saturation 1 takes s = 0.2 to 0.447. Red minus blue grows from 50 to about 111.
    const QImage vivid = AdjustLumSat(dull, 1.0, 0.01);
    EXPECT_GT(qRed(vivid.pixel(0, 0)) - qBlue(vivid.pixel(0, 0)), 50);
}

TEST(ImageOps, BlackAndWhiteConversions)
{
    // The level of each pixel equals its column, 0 to 255.
    QImage ramp(256, 8, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 8; ++y)
            ramp.setPixel(x, y, qRgb(x, x, x));
    // Levels at or above the threshold become white. With 128, column 127 is black and column 128
    // is white.
    const QImage half = *ConvertToBWThreshold(ramp, 128);
    EXPECT_EQ(half.pixel(127, 0), qRgb(0, 0, 0));
    EXPECT_EQ(half.pixel(128, 0), qRgb(255, 255, 255));
    // -1: the mean level, which is 128 for this ramp.
    EXPECT_EQ(ConvertToBWThreshold(ramp, -1)->pixel(127, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(ConvertToBWThreshold(ramp, -2).has_value());
    EXPECT_TRUE(ConvertToBWThreshold(ramp, 255).has_value());
    // Only thresholds from -2 to 255 are accepted, and others give an empty optional.
    EXPECT_FALSE(ConvertToBWThreshold(ramp, -3).has_value());
    EXPECT_FALSE(ConvertToBWThreshold(ramp, 256).has_value());
    // Maximum entropy splits two separate populations between them.
    QImage two(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        two.setPixel(i % 16, i / 16, i % 2 ? qRgb(200 + i % 7, 0, 0) : qRgb(30 + i % 5, 0, 0));
    const QImage split = *ConvertToBWThreshold(two, -2);
    EXPECT_EQ(split.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(split.pixel(0, 0), qRgb(0, 0, 0));

    // Dithering keeps the mean level of a flat grey and uses only black and white.
    for (const QImage& dithered : {ConvertToBWFloydSteinberg(Filled(qRgb(64, 64, 64), 64, 64)),
                                   ConvertToBWOrdered(Filled(qRgb(64, 64, 64), 64, 64))}) {
        // Counts white pixels. Every other value has already failed the ASSERT.
        int white = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb p = dithered.pixel(x, y);
                ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
                white += p == qRgb(255, 255, 255);
            }
        // About 64/255 ≈ 0.251 of the 4096 pixels, roughly 1028, must be white, within 0.03.
        EXPECT_NEAR(white / 4096.0, 64 / 255.0, 0.03);
    }
}

TEST(ImageOps, ColourReductionKeepsAtMostTheAskedColours)
{
    const QImage ramp = Ramp(40, 30);
    // n = 0 is included. Its limit is max(2, n), so it must give exactly two colours.
    for (int n : {0, 2, 5, 16}) {
        for (ColourDither dither : {ColourDither::Threshold, ColourDither::Ordered}) {
            const QImage reduced = ConvertToColours(ramp, n, dither);
            QSet<QRgb> colours;
            for (int y = 0; y < reduced.height(); ++y)
                for (int x = 0; x < reduced.width(); ++x)
                    colours.insert(reduced.pixel(x, y));
            EXPECT_LE(colours.size(), std::max(2, n)) << n;
            // At least two colours remain for every n, so the result is never one flat colour.
            EXPECT_GE(colours.size(), 2) << n;
        }
    }
    // Two colours only: both kept exactly.
    QImage pair = Filled(qRgb(200, 10, 10), 8, 8);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 8; ++y)
            pair.setPixel(x, y, qRgb(10, 10, 200));
    const QImage same = ConvertToColours(pair, 2, ColourDither::Threshold);
    EXPECT_TRUE(SameImage(same, pair));
}

TEST(ImageOps, EdgeDetectionFindsTheEdgeOfASquare)
{
    QImage square = Filled(qRgb(20, 20, 20), 64, 64);
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 44; ++x)
            square.setPixel(x, y, qRgb(230, 230, 230));
    // The window is 7, thinning 0 and hysteresis on, as the fields of the later cases name them.
    const QImage edges = *EdgeDetectShenCastan(square, 0.99, 0.9, 7, 0, true);
    // Counts white pixels in the half-open rectangle [x0, x1) x [y0, y1).
    auto white = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += edges.pixel(x, y) == qRgb(255, 255, 255);
        return n;
    };
    // The outline lies at 20 and 44. The ring from 17 to 47 minus the core from 24 to 40 must hold
    // more than 40 white pixels.
    EXPECT_GT(white(17, 17, 47, 47) - white(24, 24, 40, 40), 40); // along the outline
    EXPECT_EQ(white(0, 0, 12, 12), 0);                            // nothing in flat parts
    EXPECT_EQ(white(26, 26, 38, 38), 0);
    // A negative window, or 0 as the first argument, is rejected with an empty optional.
    EXPECT_FALSE(EdgeDetectShenCastan(square, 0.99, 0.9, -1, 0, true).has_value());
    EXPECT_FALSE(EdgeDetectShenCastan(square, 0.0, 0.9, 7, 0, true).has_value());
}

TEST(ImageOps, EnhancementsRaiseTheContrastOfAFlatPicture)
{
    QImage flat(96, 96, QImage::Format_RGB32);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // 12-pixel blocks take levels 110, 116 or 122 in red, with green 5 and blue 10 lower.
            // The luma spread is only about 12.
            const int v = 110 + (x / 12 + y / 12) % 3 * 6; // 110..122
            flat.setPixel(x, y, qRgb(v, v - 5, v - 10));
        }
    // Returns the highest luma minus the lowest.
    auto spread = [](const QImage& i) {
        int lo = 255, hi = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x) {
                lo = std::min(lo, qGray(i.pixel(x, y)));
                hi = std::max(hi, qGray(i.pixel(x, y)));
            }
        return hi - lo;
    };
    EXPECT_GT(spread(AutoImageEnhance1(flat, 60, 20, 25, 2)), spread(flat) + 10);
    EXPECT_GT(spread(AutoImageEnhance2(flat, 3, 2, 1.8, 200, true)), spread(flat) + 10);
    // Both variants of the second enhancement, with their last argument true and false, must widen
    // the spread by more than 10.
    EXPECT_GT(spread(AutoImageEnhance2(flat, 3, 0, 1.8, 40, false)), spread(flat) + 10);
    // Everything at full cut mixes the original back whole.
    EXPECT_TRUE(SameImage(AutoImageEnhance1(flat, 60, 20, 100, 2), flat));
}

TEST(ImageOps, FreeRotationAndCrop)
{
    const QImage ramp = Ramp(40, 20);
    // A rotation of exactly 90 degrees swaps the sides without growing them.
    const QImage turned = RotateFree(ramp, 90);
    EXPECT_EQ(turned.size(), QSize(20, 40));
    const QImage tilted = RotateFree(ramp, 30);
    // At 30 degrees the bounding width is 40 cos 30 + 20 sin 30 ≈ 44.6.
    EXPECT_GT(tilted.width(), 40);
    EXPECT_EQ(tilted.pixel(0, 0), qRgb(0, 0, 0)); // uncovered corner is black
    EXPECT_EQ(Crop(ramp, QRect(5, 3, 10, 4)).size(), QSize(10, 4));
    // A crop's top-left pixel is the source pixel at the rectangle's corner.
    EXPECT_EQ(Crop(ramp, QRect(5, 3, 10, 4)).pixel(0, 0), ramp.pixel(5, 3));
    // The rectangle is clipped to the picture: 40 - 30 = 10 wide and 20 - 10 = 10 high.
    EXPECT_EQ(Crop(ramp, QRect(30, 10, 50, 50)).size(), QSize(10, 10));
    // A rectangle wholly outside the picture gives a null image.
    EXPECT_TRUE(Crop(ramp, QRect(100, 100, 5, 5)).isNull());
}

TEST(ImageOps, TransparencyIsKept)
{
    QImage layer(8, 8, QImage::Format_ARGB32);
    layer.fill(qRgba(100, 150, 200, 77));
    // Each of these results must keep the alpha of 77.
    for (const QImage& out : {Negative(layer), ConvertToGray(layer), Contrast(layer, 0.5),
                              *DisposeChannels(layer, "RGB")})
        EXPECT_EQ(qAlpha(out.pixel(3, 3)), 77);
    // The 24-bit conversion drops the alpha channel.
    EXPECT_FALSE(ConvertTo24Bit(layer).hasAlphaChannel());
}

TEST(ImageOps, LargePicturesAreChangedWholeAndTheirSourceNot)
{
    // Large enough to be worked in parallel bands.
    const QImage source = Ramp(320, 480);
    // copy() makes a deep copy, so comparing with it shows whether any operation wrote into the
    // source.
    const QImage before = source.copy();
    const QImage negative = Negative(source);
    const QImage grey = ConvertToGray(source);
    const QImage ordered = ConvertToBWOrdered(source);
    const QImage sharp = AutoSharp(source, 100, 0.0);
    const QImage enhanced = AutoImageEnhance1(source, 60, 20, 0, 2);
    EXPECT_EQ(source, before);
    // Count the changed pixels in the last 40 rows only.
    int sharpChanged = 0, enhancedChanged = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            // The negative must be exactly 255 minus each channel at every pixel. ASSERT stops at
            // the first mismatch and reports its position.
            ASSERT_EQ(negative.pixel(x, y), qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)))
                << x << "," << y;
            ASSERT_EQ(qRed(grey.pixel(x, y)), qBlue(grey.pixel(x, y)));
            // The ordered dither must give only red 0 or 255 everywhere.
            ASSERT_TRUE(qRed(ordered.pixel(x, y)) == 0 || qRed(ordered.pixel(x, y)) == 255);
            // Changes reach the last rows too, not only the first band.
            if (y >= source.height() - 40) {
                sharpChanged += sharp.pixel(x, y) != p;
                enhancedChanged += enhanced.pixel(x, y) != p;
            }
        }
    }
    // More than 1000 of the 320 x 40 = 12800 pixels in those rows must differ from the source.
    EXPECT_GT(sharpChanged, 1000);
    EXPECT_GT(enhancedChanged, 1000);
}

TEST(ImageOps, LuminositySaturationFollowsItsCurvesInHsl)
{
    // Every 15th level of each channel: 18 x 18 x 18 colours.
    QImage cube(18 * 18, 18, QImage::Format_RGB32);
    // Column r * 18 + g and row b. Levels run 0 to 255 in steps of 15, so both ends are included.
    for (int r = 0; r < 18; ++r)
        for (int g = 0; g < 18; ++g)
            for (int b = 0; b < 18; ++b)
                cube.setPixel(r * 18 + g, b, qRgb(r * 15, g * 15, b * 15));
    // The colour with lightness and saturation lifted by their power curves, hue kept,
    // by the textbook conversions to and from hue, saturation and lightness.
    auto expected = [](QRgb p, double saturation, double luminosity) {
        const double r = qRed(p) / 255.0, g = qGreen(p) / 255.0, b = qBlue(p) / 255.0;
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const double l = (hi + lo) / 2, d = hi - lo;
        double h = 0, s = 0;
        if (d > 0) {
            // When d > 0 the lightness lies strictly between 0 and 1, so the divisor is never
            // zero.
            s = d / (1 - std::fabs(2 * l - 1));
            // Hue is in sextants, within [0, 6).
            h = hi == r   ? std::fmod((g - b) / d + 6, 6)
                : hi == g ? (b - r) / d + 2
                          : (r - g) / d + 4;
        }
        // The exponent 1 / (1 + luminosity) is below 1 for any positive value. It lifts mid
        // lightness while 0 and 1 stay put, e.g. luminosity 1 takes 0.25 to 0.5.
        const double l2 = std::pow(l, 1 / (1 + luminosity));
        // min keeps a saturation pushed just over 1 by rounding from going above 1.
        const double s2 = std::pow(std::min(s, 1.0), 1 / (1 + saturation));
        const double c = (1 - std::fabs(2 * l2 - 1)) * s2;
        const double x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = l2 - c / 2;
        // Rows are red, green and blue. Each column is the sextant's mix of c, x and 0, to which m
        // is added.
        double rgb[3][6] = {{c, x, 0, 0, x, c}, {x, c, c, x, 0, 0}, {0, 0, x, c, c, x}};
        const int sector = int(h) % 6;
        return std::array<int, 3>{int(std::lround((rgb[0][sector] + m) * 255)),
                                  int(std::lround((rgb[1][sector] + m) * 255)),
                                  int(std::lround((rgb[2][sector] + m) * 255))};
    };
    // One even pair, and two pairs that each stress mostly one curve.
    for (const auto& [saturation, luminosity] :
         {std::pair{0.3, 0.3}, std::pair{1.0, 0.01}, std::pair{0.01, 1.0}}) {
        const QImage out = AdjustLumSat(cube, saturation, luminosity);
        for (int y = 0; y < cube.height(); ++y)
            for (int x = 0; x < cube.width(); ++x) {
                const QRgb in = cube.pixel(x, y), got = out.pixel(x, y);
                const auto want = expected(in, saturation, luminosity);
                // One level of rounding is allowed. std::hex prints the input colour in hex so a
                // failure is identifiable.
                ASSERT_NEAR(qRed(got), want[0], 1) << std::hex << in << " " << saturation;
                ASSERT_NEAR(qGreen(got), want[1], 1) << std::hex << in << " " << saturation;
                ASSERT_NEAR(qBlue(got), want[2], 1) << std::hex << in << " " << saturation;
            }
    }
}

TEST(ImageOps, SharpeningIsTheSameInEveryBandOfRows)
{
    // A pattern that repeats every 20 rows, tall enough to be cut into bands: away from
    // the top and bottom, rows 20 apart must come out alike wherever the bands meet.
    QImage tiles(90, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 90; ++x)
            tiles.setPixel(
                x, y, ((x / 10 + y / 10) % 2) ? qRgb(200, 180, 40) : qRgb(60, 70 + y % 20, 90));
    // Both the tile parity (y / 10) and the green ramp (y % 20) repeat every 20 rows.
    const QImage sharp = AutoSharp(tiles, 80, 0.0);
    // The result must differ from the input, so the comparison below is not trivially met.
    EXPECT_FALSE(SameImage(sharp, tiles));
    // Five rows are skipped at the top and bottom, where neighbours are missing.
    for (int y = 5; y + 20 < 400 - 5; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ(sharp.pixel(x, y), sharp.pixel(x, y + 20)) << x << "," << y;
}

TEST(ImageOps, EdgeDetectionFollowsAnOutlineThroughEveryBand)
{
    // A tall rectangle on a dark ground, cut into bands of rows by the work. Its
    // brightness changes down its length: along an edge of one strength everywhere, the
    // level that leaves 99% of the pixels out would leave all of the edge out too.
    QImage picture = Filled(qRgb(30, 40, 30), 120, 400);
    // The rectangle spans columns 30 to 89 and rows 20 to 379.
    for (int y = 20; y < 380; ++y)
        for (int x = 30; x < 90; ++x) {
            // v cycles through levels 120 to 239 down the rectangle.
            const int v = 120 + (y * 7) % 120;
            picture.setPixel(x, y, qRgb(v, v, v - 10));
        }
    const struct
    {
        const char* name;
        int window, thinning;
        bool hysteresis;
    } cases[] = {
        {"defaults", 7, 0, true},
        {"small window", 3, 0, true},
        {"wide window", 15, 0, true},
        {"thinned", 7, 2, true},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to every failure inside this iteration.
        SCOPED_TRACE(c.name);
        const QImage edges =
            *EdgeDetectShenCastan(picture, 0.99, 0.9, c.window, c.thinning, c.hysteresis);
        // Counts white pixels in row y over columns [x0, x1).
        auto whiteIn = [&](int y, int x0, int x1) {
            int n = 0;
            for (int x = x0; x < x1; ++x)
                n += edges.pixel(x, y) == qRgb(255, 255, 255);
            return n;
        };
        // Rows 30 to 369 stay ten rows clear of the rectangle's ends.
        for (int y = 30; y < 370; ++y) {
            // These windows straddle the left side at 30 and the right side at 90.
            ASSERT_GT(whiteIn(y, 26, 34), 0) << "left side, row " << y;
            ASSERT_GT(whiteIn(y, 86, 94), 0) << "right side, row " << y;
            // This covers the ground on both sides and the inside of the rectangle, each well away
            // from an edge.
            ASSERT_EQ(whiteIn(y, 0, 20) + whiteIn(y, 40, 80) + whiteIn(y, 100, 120), 0)
                << "flat parts, row " << y;
        }
    }
    // Without hysteresis only the strongest parts of the outline are kept.
    auto white = [](const QImage& edges) {
        int n = 0;
        for (int y = 0; y < edges.height(); ++y)
            for (int x = 0; x < edges.width(); ++x)
                n += edges.pixel(x, y) == qRgb(255, 255, 255);
        return n;
    };
    const int strong = white(*EdgeDetectShenCastan(picture, 0.99, 0.9, 7, 0, false));
    EXPECT_GT(strong, 0);
    // Switching hysteresis on must add white pixels beyond the strong ones.
    EXPECT_LT(strong, white(*EdgeDetectShenCastan(picture, 0.99, 0.9, 7, 0, true)));
}

/*
 * Tests the resampling filters named in a fixed table. Every named filter's kernel must be zero at
 * and beyond its support, and a flat picture must stay exactly flat at every size. The
 * interpolating filters must hand a picture back unchanged at its own size. Further cases compare
 * how kernels shape an enlarged step edge, and how a reduction averages, picks or projects thin
 * lines. They also check that a transparent neighbour adds no colour fringe, and how a source
 * rectangle and empty input are handled.
 */
#include "browse/resample/resample.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace vevez;

namespace {

// The flat-picture test compares every output pixel against this single colour, converted to the
// output's format.
QImage flat(const QSize& size, QColor colour, QImage::Format format)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Only the red channel is read, because callers use it on pictures whose channels are equal, so
// red stands for the grey level.
int grey(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

QImage noise(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed 7 gives the same noise on every run, so a failed equality can be reproduced.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return image;
}

// The suite runs once per entry of ResampleFilterNames(), and each entry carries both the filter
// and its name.
class EveryFilter : public ::testing::TestWithParam<ResampleFilterName>
{
};

} // namespace

TEST(ResampleNames, ExactCaseSensitiveNamesInTheOptionsOrder)
{
    const auto& names = ResampleFilterNames();
    // Entries 0, 5 and 13 pin the table's order, and the loop requires entry i to hold the filter
    // whose enum value is i.
    EXPECT_STREQ(names[0].name, "rfNone");
    EXPECT_STREQ(names[5].name, "rfLanczos3");
    EXPECT_STREQ(names[13].name, "rfProjectWB");
    for (int i = 0; i < kResampleFilterCount; ++i)
        EXPECT_EQ(static_cast<int>(names[i].filter), i);
    EXPECT_EQ(ResampleFilterFromName("rfBicubic"), ResampleFilter::Bicubic);
    // Matching is exact, so empty, blank, padded, wrong-case and unprefixed names must all give an
    // empty optional.
    for (const char* bad : {"", "   ", " rfBell", "rfBell ", "rfbicubic", "Bell"})
        EXPECT_FALSE(ResampleFilterFromName(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_P(EveryFilter, KernelVanishesFromItsSupportOnAndNotBefore)
{
    const ResampleFilter filter = GetParam().filter;
    // The weight must be exactly 0 at x = support, just past it and far out, and on the negative
    // side from -support - 0.001 on.
    const double support = FilterSupport(filter);
    for (double x : {support, support + 0.01, support + 0.7, support * 3}) {
        EXPECT_EQ(FilterWeight(filter, x), 0.0) << x;
        EXPECT_EQ(FilterWeight(filter, -x - 0.001), 0.0) << x;
    }
    // At 95% of the support the weight must still be nonzero on both sides, so a support larger
    // than the kernel's real reach fails; the centre weight must be positive.
    EXPECT_NE(FilterWeight(filter, support * 0.95), 0.0);
    EXPECT_NE(FilterWeight(filter, -support * 0.95), 0.0);
    EXPECT_GT(FilterWeight(filter, 0.0), 0.0);
}

TEST_P(EveryFilter, FlatPictureStaysExactlyFlatAtAnySize)
{
    const ResampleFilter filter = GetParam().filter;
    // One source is opaque RGB32 and one is a half-transparent ARGB32, so the alpha handling is
    // checked along with the colour.
    const struct
    {
        QColor colour;
        QImage::Format format;
    } sources[] = {
        {QColor(200, 90, 17), QImage::Format_RGB32},
        {QColor(10, 250, 128, 140), QImage::Format_ARGB32},
    };
    for (const auto& source : sources) {
        const QImage in = flat(QSize(37, 23), source.colour, source.format);
        // The sizes cover shrinking, enlarging, the same size, unequal scales per axis (37x23 to
        // 80x5) and a single pixel.
        for (QSize size :
             {QSize(10, 7), QSize(100, 61), QSize(37, 23), QSize(80, 5), QSize(1, 1)}) {
            const QImage out = Resample(in, size, filter);
            ASSERT_EQ(out.size(), size);
            // The expected pixel is the source colour converted to whatever format Resample
            // returns, since that may differ from the input's format.
            const QRgb expected = in.convertToFormat(out.format()).pixel(0, 0);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(out.pixel(x, y), expected)
                        << GetParam().name << " " << size.width() << "x" << size.height() << " at "
                        << x << "," << y;
        }
    }
}

// Each instance is named after its table entry, for example rfLanczos3.
INSTANTIATE_TEST_SUITE_P(Resample, EveryFilter, ::testing::ValuesIn(ResampleFilterNames()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resample, InterpolatingFiltersGiveThePictureBackAtItsOwnSize)
{
    // The 19x13 noise exposes any blur or shift of one pixel, so the listed filters must return
    // the exact same pixels.
    const QImage in = noise(QSize(19, 13));
    for (ResampleFilter filter :
         {ResampleFilter::None, ResampleFilter::Nearest, ResampleFilter::Triangle,
          ResampleFilter::Hermite, ResampleFilter::Lanczos3, ResampleFilter::Linear,
          ResampleFilter::FastLinear, ResampleFilter::Bilinear, ResampleFilter::Bicubic,
          ResampleFilter::ProjectBW, ResampleFilter::ProjectWB})
        EXPECT_EQ(Resample(in, in.size(), filter), in) << static_cast<int>(filter);
    // The smoothing kernels blur even at the same size.
    EXPECT_NE(Resample(in, in.size(), ResampleFilter::BSpline), in);
}

TEST(Resample, KernelsShapeAnEnlargedEdgeDifferently)
{
    // A step from 50 to 200, enlarged 8 times.
    QImage step(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        step.setPixel(x, 0, x < 4 ? qRgb(50, 50, 50) : qRgb(200, 200, 200));
    // range returns the lowest and highest grey of the 64-pixel result and the number of runs of
    // equal values. last starts at -1, so the first pixel opens a run.
    auto range = [&](ResampleFilter filter) {
        const QImage out = Resample(step, QSize(64, 1), filter);
        int lo = 255, hi = 0, levels = 0, last = -1;
        for (int x = 0; x < 64; ++x) {
            const int v = grey(out, x, 0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            levels += v != last;
            last = v;
        }
        return std::tuple{lo, hi, levels};
    };
    // Sinc and Catmull-Rom ring past both levels; the B-spline and the tent never do.
    for (ResampleFilter ringing : {ResampleFilter::Lanczos3, ResampleFilter::Bicubic}) {
        const auto [lo, hi, levels] = range(ringing);
        EXPECT_LT(lo, 50);
        EXPECT_GT(hi, 200);
    }
    for (ResampleFilter smooth : {ResampleFilter::BSpline, ResampleFilter::Triangle,
                                  ResampleFilter::Bell, ResampleFilter::Hermite}) {
        const auto [lo, hi, levels] = range(smooth);
        EXPECT_GE(lo, 50);
        EXPECT_LE(hi, 200);
        EXPECT_GT(levels, 4); // a real ramp, not a hard step
    }
    // Since levels counts runs, 2 means the output holds only 50s followed by 200s.
    const auto [lo, hi, levels] = range(ResampleFilter::Nearest);
    EXPECT_EQ(levels, 2); // the box keeps the hard step
}

TEST(Resample, ReducingAveragesOrPicksOrProjectsByFilter)
{
    // One-pixel black lines every 8 columns on white, reduced 8 times across.
    QImage art(64, 4, QImage::Format_RGB32);
    art.fill(Qt::white);
    // The black columns are x = 1, 9, 17 and so on. Output column 2 covers source columns 16 to
    // 23, which hold the line at 17.
    for (int x = 1; x < 64; x += 8)
        for (int y = 0; y < 4; ++y)
            art.setPixel(x, y, qRgb(0, 0, 0));
    const QSize small(8, 4);
    EXPECT_EQ(grey(Resample(art, small, ResampleFilter::ProjectBW), 2, 1), 0);
    EXPECT_EQ(grey(Resample(art, small, ResampleFilter::ProjectWB), 2, 1), 255);
    // Here Nearest averages: 7 white columns out of 8 give 255*7/8 = 223.
    const int averaged = grey(Resample(art, small, ResampleFilter::Nearest), 2, 1);
    EXPECT_NEAR(averaged, 255 * 7 / 8, 2); // the box covers all 8 source columns
    // Linear must land within 12 of that box average.
    EXPECT_NEAR(grey(Resample(art, small, ResampleFilter::Linear), 2, 1), averaged, 12);
    // Point sampling and plain bilinear look at one or two columns only, so the lines
    // vanish entirely.
    EXPECT_EQ(grey(Resample(art, small, ResampleFilter::None), 2, 1), 255);
    EXPECT_EQ(grey(Resample(art, small, ResampleFilter::Bilinear), 2, 1), 255);

    // After inversion, output column 5 (source 40 to 47) is black with one white line at 41.
    // ProjectWB must still give white and ProjectBW black, so the named projection wins over the
    // majority.
    QImage inverted = art;
    inverted.invertPixels();
    EXPECT_EQ(grey(Resample(inverted, small, ResampleFilter::ProjectWB), 5, 0), 255);
    EXPECT_EQ(grey(Resample(inverted, small, ResampleFilter::ProjectBW), 5, 0), 0);
}

TEST(Resample, TransparentEdgesTakeNoColourFringe)
{
    // Opaque red beside fully transparent green: the mixed pixels must stay pure red.
    QImage in(4, 1, QImage::Format_ARGB32);
    // Enlarging 4 to 16 with Lanczos3 blends pixels across the boundary.
    in.setPixel(0, 0, qRgba(255, 0, 0, 255));
    in.setPixel(1, 0, qRgba(255, 0, 0, 255));
    in.setPixel(2, 0, qRgba(0, 255, 0, 0));
    in.setPixel(3, 0, qRgba(0, 255, 0, 0));
    // Any pixel with alpha above 8 must have green of at most 2, so the transparent green adds
    // nothing to the colour of the mixed pixels.
    const QImage out =
        Resample(in, QSize(16, 1), ResampleFilter::Lanczos3).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 16; ++x) {
        const QRgb p = out.pixel(x, 0);
        if (qAlpha(p) > 8)
            EXPECT_LE(qGreen(p), 2) << x;
    }
}

TEST(Resample, PartOfThePictureAndDegenerateInput)
{
    // The picture is black with a white 20x20 lower-right quarter. Scaling QRectF(20,20,20,20) to
    // 10x10 maps output pixel 5 to source 5.5*2+20 = 31, inside the white.
    QImage in(40, 40, QImage::Format_RGB32);
    in.fill(Qt::black);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            in.setPixel(x, y, qRgb(255, 255, 255));
    const QImage corner =
        ResampleRect(in, QRectF(20, 20, 20, 20), QSize(10, 10), ResampleFilter::Bicubic);
    EXPECT_EQ(corner.pixel(5, 5), qRgb(255, 255, 255));
    // Both a null source and a zero-width target must give a null image.
    EXPECT_TRUE(Resample(QImage(), QSize(5, 5), ResampleFilter::Bell).isNull());
    EXPECT_TRUE(Resample(in, QSize(0, 5), ResampleFilter::Bell).isNull());
}

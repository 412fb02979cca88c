#include "browse/viewer/photoprefetcher.h"
#include "browse/viewer/viewerstate.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vevez;

TEST(ViewerState, SteppingWrapsAroundBothWays)
{
    const struct
    {
        int count, start;
        ViewerStep step;
        int expected;
    } cases[] = {
        {3, 0, ViewerStep::Previous, 2}, {3, 2, ViewerStep::Next, 0},
        {3, 1, ViewerStep::Next, 2},     {3, 1, ViewerStep::Previous, 0},
        {1, 0, ViewerStep::Next, 0},     {1, 0, ViewerStep::Previous, 0},
        {3, 7, ViewerStep::Next, 0}, // a position past the end is taken as the last
    };
    for (const auto& c : cases) {
        QStringList files;
        for (int i = 0; i < c.count; ++i)
            files << QStringLiteral("/f/%1.jpg").arg(i);
        ViewerState state(files, c.start);
        // Each case builds count paths such as "/f/0.jpg" and expects peek to report the same
        // index that step then moves to, so peek must leave the position alone; for example, with
        // count 3, Previous from 0 lands on 2 and Next from 2 lands on 0.
        EXPECT_EQ(state.peek(c.step), c.expected) << c.count << " " << c.start;
        EXPECT_EQ(state.step(c.step), c.expected);
        EXPECT_EQ(state.currentFile(), files[c.expected]);
    }
    // An empty list still steps to index 0 and yields an empty current file instead of failing.
    ViewerState empty({}, 0);
    EXPECT_EQ(empty.step(ViewerStep::Next), 0);
    EXPECT_TRUE(empty.currentFile().isEmpty());
}

TEST(ViewerState, OpeningZoomFollowsTheFirstOpeningAndThenViewActualSize)
{
    // For big in this panel the width ratio is 800/3200 = 0.25 and the height ratio is 600/1200 =
    // 0.5, and the smaller ratio gives the fitted zoom.
    const QSize panel(800, 600);
    const QSize big(3200, 1200); // fits at 25%
    const QSize small(400, 300);
    // On the first opening the picture is fitted and fit mode stays as it was. On later openings
    // "No" in any letter case fits and turns fit mode on, while "Yes", an empty text or any other
    // text gives 100% with fit mode off.
    const struct
    {
        bool first;
        QSize picture;
        const char* setting;
        bool fitBefore;
        double zoom;
        bool fitAfter;
    } cases[] = {
        {true, small, "No", false, 1.0, false}, // first opening ignores the setting
        {true, big, "Yes", false, 0.25, false}, // fitted, fit mode left alone
        {true, big, "Yes", true, 0.25, true},
        {false, big, "No", false, 0.25, true},
        {false, big, "no", false, 0.25, true},
        {false, big, "nO", false, 0.25, true},
        {false, big, "Yes", true, 1.0, false},
        {false, big, "", true, 1.0, false},
        {false, big, "Nope", true, 1.0, false},
        {false, small, "No", false, 1.0, true}, // fit would enlarge: kept at 100%
    };
    for (const auto& c : cases) {
        // A fresh state per row keeps the fit mode of one row from leaking into the next.
        ViewerState state({"/a.jpg", "/b.jpg"}, 0);
        state.setFitMode(c.fitBefore);
        const OpeningZoom z =
            state.openingZoom(c.first, c.picture, panel, QString::fromLatin1(c.setting));
        EXPECT_DOUBLE_EQ(z.zoom, c.zoom) << c.setting << " first=" << c.first;
        EXPECT_EQ(z.fitMode, c.fitAfter) << c.setting << " first=" << c.first;
        // The fit mode in the returned value must also be stored in the state.
        EXPECT_EQ(state.fitMode(), c.fitAfter);
    }
}

TEST(ViewerState, FitTimerDecisionAndTexts)
{
    // Fitting is inclusive: an equal size fits, one pixel more in either dimension does not, and a
    // null size never fits.
    EXPECT_TRUE(FirstPhotoFitsView(QSize(800, 600), QSize(800, 600)));
    EXPECT_FALSE(FirstPhotoFitsView(QSize(800, 600), QSize(801, 10)));
    EXPECT_FALSE(FirstPhotoFitsView(QSize(800, 600), QSize(10, 601)));
    EXPECT_FALSE(FirstPhotoFitsView(QSize(800, 600), QSize())); // missing photo

    // p65 has 65 characters and is kept whole. Longer paths become "(...)" followed by their last
    // 66 characters, so p66 plus "xyz" gives 5 + 66 characters.
    const QString p65 = QStringLiteral("/") + QString(64, u'a');
    const QString p66 = QStringLiteral("/b") + QString(64, u'a');
    EXPECT_EQ(ViewerPathText(p65), p65);
    EXPECT_EQ(ViewerPathText(p66), QStringLiteral("(...)") + p66.right(66));
    EXPECT_EQ(ViewerPathText(p66 + "xyz").size(), 5 + 66);

    // The percentage is rounded to a whole number, so 0.3333 shows as 33%.
    EXPECT_EQ(ZoomText(1.0), "100%");
    EXPECT_EQ(ZoomText(0.3333), "33%");
    EXPECT_EQ(ZoomText(2.5), "250%");

    EXPECT_EQ(FastRawCaption(true), "Ler formatos RAW originais (mais lento)");
    EXPECT_EQ(FastRawCaption(false), "Ler formatos RAW optimizados (mais rápido)");

    // The name must match exactly: a leading space, blanks or another spelling give None.
    EXPECT_EQ(ViewerFilter("rfBell"), ResampleFilter::Bell);
    EXPECT_EQ(ViewerFilter(" rfBell"), ResampleFilter::None);
    EXPECT_EQ(ViewerFilter("   "), ResampleFilter::None);
    EXPECT_EQ(ViewerFilter("rflanczos3"), ResampleFilter::None);

    // The wallpaper name is the file name up to its first dot, or the whole name if it has no dot,
    // followed by ".bmp".
    EXPECT_EQ(ViewerWallpaperName("/fotos/IMG_0001.JPG"), "IMG_0001.bmp");
    EXPECT_EQ(ViewerWallpaperName("/fotos/a.b.jpg"), "a.bmp");
    EXPECT_EQ(ViewerWallpaperName("/fotos/praia"), "praia.bmp");
}

TEST(ViewerState, DisplayedCopyAdjustments)
{
    // Red on the left and blue on the right show where each end lands after rotation.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, qRgb(255, 0, 0));
    pair.setPixel(1, 0, qRgb(0, 0, 255));
    // Counter-clockwise: the left end goes to the bottom.
    const QImage left = RotateQuarter(pair, 90);
    ASSERT_EQ(left.size(), QSize(1, 2));
    EXPECT_EQ(left.pixel(0, 1), qRgb(255, 0, 0));
    // A quarter turn the other way puts red at the top.
    const QImage right = RotateQuarter(pair, -90);
    EXPECT_EQ(right.pixel(0, 0), qRgb(255, 0, 0));

    QImage mid(1, 1, QImage::Format_RGB32);
    mid.setPixel(0, 0, qRgb(100, 120, 140));
    // Red must rise by more than 60 from 100, and blue must stay above red.
    const QRgb brighter = AdjustBrightnessContrastSaturation(mid, 64, 10, 0).pixel(0, 0);
    EXPECT_GT(qRed(brighter), 100 + 60);
    EXPECT_GT(qBlue(brighter), qRed(brighter)); // hue kept
    const QRgb grey = ConvertToGray(mid).pixel(0, 0);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    // The luma weights give 29.9 + 70.44 + 15.96, about 116.3, so the grey level may be off by at
    // most 1.
    EXPECT_NEAR(qRed(grey), 0.299 * 100 + 0.587 * 120 + 0.114 * 140, 1);
}

TEST(PhotoPrefetcher, DecodesEachPhotoOnceAndPreparesTheFittedCopy)
{
    std::atomic<int> decodes{0};
    // The counter shows each real decode. "wide" decodes to 2000x1000 and any other name to
    // 100x100.
    PhotoPrefetcher prefetcher([&](const QString& file) {
        ++decodes;
        QImage image(file == "wide" ? QSize(2000, 1000) : QSize(100, 100), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    });
    // Fitting 2000x1000 into 500x500 scales by 0.25, giving 500x250.
    prefetcher.setFitTarget(QSize(500, 500), ResampleFilter::Triangle);
    prefetcher.prefetch("wide");
    // A repeated prefetch of the same name must not decode again.
    prefetcher.prefetch("wide");
    const DecodedPhoto wide = prefetcher.take("wide");
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(wide.picture.size(), QSize(2000, 1000));
    EXPECT_EQ(wide.fitted.size(), QSize(500, 250));
    EXPECT_TRUE(prefetcher.isReady("wide"));
    // "small" is decoded on demand when taken, raising the count to 2; at 100x100 it already fits,
    // so it gets no fitted copy.
    EXPECT_TRUE(prefetcher.take("small").fitted.isNull()); // fits already
    EXPECT_EQ(decodes.load(), 2);

    // A new window size redoes only the fitted copy.
    prefetcher.setFitTarget(QSize(200, 200), ResampleFilter::Triangle);
    // 2000x1000 into 200x200 scales by 0.1, giving 200x100, made from the kept picture without
    // another decode.
    EXPECT_EQ(prefetcher.take("wide").fitted.size(), QSize(200, 100));
    EXPECT_EQ(decodes.load(), 2);

    // keepOnly drops "wide", so taking it afterwards decodes a third time.
    prefetcher.keepOnly({"small"});
    EXPECT_FALSE(prefetcher.isReady("wide"));
    prefetcher.take("wide");
    EXPECT_EQ(decodes.load(), 3);
    EXPECT_TRUE(prefetcher.take("").picture.isNull());
}

#include "slideshow/effects.h"
#include "slideshow/transitions.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace vevez::slideshow;

namespace {

// Two pictures that differ at every pixel and whose pixels tell where they came from:
// red carries x, green carries y, blue tells the picture.
QImage picture(int w, int h, int blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), blue));
    return image;
}

const QImage kFrom = picture(64, 48, 0);
const QImage kTo = picture(64, 48, 255);

bool isTo(const QImage& frame, int x, int y)
{
    return frame.pixel(x, y) == kTo.pixel(x, y);
}
bool isFrom(const QImage& frame, int x, int y)
{
    return frame.pixel(x, y) == kFrom.pixel(x, y);
}

double shareOfTo(const QImage& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            count += isTo(frame, x, y);
    return double(count) / (frame.width() * frame.height());
}

} // namespace

TEST(Effects, NamesAndNumbers)
{
    const QStringList names = EffectNames();
    ASSERT_EQ(names.size(), kEffectCount);
    const std::pair<int, const char*> kKnown[] = {
        {1, "Cross Fade"},
        {2, "Fade Out"},
        {5, "Wipe Left to Right"},
        {29, "Expand Out from Center"},
        {115, "Circular Wipe from Center"},
        {139, "Starburst Clockwise from Center"},
        {163, "Rectangles from the Bottom"},
    };
    for (const auto& [number, name] : kKnown) {
        EXPECT_EQ(EffectName(number), QString::fromLatin1(name)) << number;
        EXPECT_EQ(names[number - 1], QString::fromLatin1(name)) << number;
    }
    for (int number : {-1, 0, 164, 1000})
        EXPECT_TRUE(EffectName(number).isEmpty()) << number;
    QStringList unique = names;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    EXPECT_TRUE(IsStoredEffectNumber(-1) && IsStoredEffectNumber(163));
    EXPECT_FALSE(IsStoredEffectNumber(-2) || IsStoredEffectNumber(164));
}

// Every effect starts on the old picture, ends on the new one, and halfway shows
// something of the new picture that is not simply either of them; more of the new
// picture as the progress goes on.
TEST(Transitions, EveryEffectRunsFromTheOldPictureToTheNewOne)
{
    for (int effect = 1; effect <= kEffectCount; ++effect) {
        SCOPED_TRACE(EffectName(effect).toStdString());
        EXPECT_EQ(RenderTransition(effect, kFrom, kTo, 0.0), kFrom);
        EXPECT_EQ(RenderTransition(effect, kFrom, kTo, 1.0), kTo);
        const QImage half = RenderTransition(effect, kFrom, kTo, 0.5);
        EXPECT_NE(half, kFrom);
        EXPECT_NE(half, kTo);
        EXPECT_EQ(half, RenderTransition(effect, kFrom, kTo, 0.5)) << "not repeatable";
    }
}

TEST(Transitions, NoEffectAndUnknownNumbersShowTheNewPicture)
{
    for (int effect : {0, -1, 164, 99999})
        EXPECT_EQ(RenderTransition(effect, kFrom, kTo, 0.3), kTo) << effect;
}

// Where the edge of each plain wipe is halfway: the new picture on the side it comes
// from, the old one on the other.
TEST(Transitions, WipesMoveInTheirNamedDirection)
{
    struct Case
    {
        int effect;
        QPoint newSide, oldSide;
    };
    const Case cases[] = {
        {5, {31, 20}, {32, 20}},  // Wipe Left to Right
        {7, {32, 20}, {31, 20}},  // Wipe Right to Left
        {9, {10, 23}, {10, 24}},  // Wipe Top to Bottom
        {11, {10, 24}, {10, 23}}, // Wipe Bottom to Top
        {49, {5, 5}, {60, 44}},   // Wipe from Top Left
        {52, {60, 44}, {5, 5}},   // Wipe from Bottom Right
        {115, {32, 24}, {0, 0}},  // Circular Wipe from Center
        {116, {0, 0}, {32, 24}},  // Circular Wipe to Center
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EffectName(c.effect).toStdString());
        const QImage frame = RenderTransition(c.effect, kFrom, kTo, 0.5);
        EXPECT_TRUE(isTo(frame, c.newSide.x(), c.newSide.y()));
        EXPECT_TRUE(isFrom(frame, c.oldSide.x(), c.oldSide.y()));
    }
    // The edge of the left-to-right wipe is where the progress says, all down the frame.
    for (double p : {0.25, 0.75}) {
        const QImage frame = RenderTransition(5, kFrom, kTo, p);
        const int edge = int(64 * p);
        for (int y = 0; y < 48; y += 7) {
            EXPECT_TRUE(isTo(frame, edge - 1, y)) << p;
            EXPECT_TRUE(isFrom(frame, edge, y)) << p;
        }
    }
}

TEST(Transitions, CrossFadeBlendsAndPushSlides)
{
    const QImage fade = RenderTransition(1, kFrom, kTo, 0.5);
    const QRgb mid = fade.pixel(10, 10);
    EXPECT_NEAR(qBlue(mid), 128, 1);
    EXPECT_EQ(qRed(mid), qRed(kFrom.pixel(10, 10)));

    // Push Left to Right halfway: the old picture moved half a frame right, the new one
    // follows it in from the left.
    const QImage push = RenderTransition(17, kFrom, kTo, 0.5);
    EXPECT_EQ(push.pixel(40, 5), kFrom.pixel(8, 5));
    EXPECT_EQ(push.pixel(8, 5), kTo.pixel(40, 5));

    // Slide Out Right to Left: the old picture leaves to the left over a still new one.
    const QImage out = RenderTransition(20, kFrom, kTo, 0.5);
    EXPECT_EQ(out.pixel(10, 5), kFrom.pixel(42, 5));
    EXPECT_TRUE(isTo(out, 50, 5));

    // Fade Out then In is dark in the middle.
    const QImage dark = RenderTransition(4, kFrom, kTo, 0.5);
    EXPECT_EQ(qGray(dark.pixel(40, 30)), 0);
}

TEST(Transitions, PatternsCoverMoreAsTheyGoAndStayTheSame)
{
    for (int effect : {25, 26, 91, 103, 142, 81, 139}) {
        SCOPED_TRACE(EffectName(effect).toStdString());
        double last = 0;
        for (double p : {0.2, 0.4, 0.6, 0.8}) {
            const double share = shareOfTo(RenderTransition(effect, kFrom, kTo, p));
            EXPECT_GT(share, last);
            last = share;
        }
        // Random-looking patterns reveal about as much as the progress says.
        EXPECT_NEAR(shareOfTo(RenderTransition(effect, kFrom, kTo, 0.5)), 0.5, 0.2);
    }
}

TEST(Transitions, PicturesOfAnotherSizeAreFittedOnBlack)
{
    const QImage small = picture(32, 32, 255);
    const QImage frame = RenderTransition(5, kFrom, small, 1.0);
    ASSERT_EQ(frame.size(), kFrom.size());
    EXPECT_EQ(qGray(frame.pixel(2, 24)), 0);    // bars left and right
    EXPECT_EQ(qBlue(frame.pixel(32, 24)), 255); // the picture in the middle
}

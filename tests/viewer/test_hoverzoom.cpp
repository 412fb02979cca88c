#include "browse/zoom/hoverzoom.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vevez;

namespace {

// The hover zoom over a clock the test moves by hand.
class HoverZoomTest : public ::testing::Test
{
protected:
    HoverZoomTest()
        : mZoom([this] { return mNow; }, [this](const QString& f) { return mFiles.contains(f); },
                [this] { return mBusy; })
    {
        mFiles = {"/f/a.jpg", "/f/b.jpg"};
    }

    struct Shown
    {
        qint64 at;
        QString file;
        QPoint mouse;
    };

    // Lets time run to `until`, ticking whenever the timer is due, as the window's timer
    // would.
    std::vector<Shown> runTo(qint64 until)
    {
        std::vector<Shown> shown;
        for (;;) {
            const qint64 wait = mZoom.msUntilTick();
            if (wait < 0 || mNow + wait > until)
                break;
            mNow += wait;
            if (auto show = mZoom.tick()) {
                mZoom.windowShown();
                shown.push_back({mNow, show->file, show->mouse});
            }
        }
        mNow = until;
        return shown;
    }

    void at(qint64 ms) { runToExpectNothing(ms); }
    void runToExpectNothing(qint64 ms) { EXPECT_TRUE(runTo(ms).empty()) << "at " << ms; }

    qint64 mNow = 0;
    QSet<QString> mFiles;
    bool mBusy = false;
    HoverZoom mZoom;
};

} // namespace

TEST_F(HoverZoomTest, SwitchedOffNothingEverShows)
{
    const char* settings[][2] = {
        {"False", "2"}, {"", "2"}, {"TRUE", ""}, {"TRUE", "abc"}, {"TRUE", "-3"}};
    for (const auto& s : settings) {
        mZoom.applySettings(s[0], s[1]);
        EXPECT_LT(mZoom.delay(), 0) << s[0] << "/" << s[1];
        EXPECT_FALSE(mZoom.report("/f/a.jpg", {10, 10}));
        mZoom.setActive(true);
        EXPECT_FALSE(mZoom.timerEnabled());
        EXPECT_TRUE(runTo(mNow + 60000).empty());
    }
    // A delay of 0 lets reports through, but its timer never ticks.
    mZoom.applySettings("true", "0");
    EXPECT_TRUE(mZoom.report("/f/a.jpg", {10, 10}));
    EXPECT_EQ(mZoom.zoomFile(), "/f/a.jpg");
    EXPECT_EQ(mZoom.msUntilTick(), -1);
    EXPECT_TRUE(runTo(mNow + 60000).empty());
}

TEST_F(HoverZoomTest, RunningCountIsNeverRestartedSoTheLastThumbnailShowsAtTheTick)
{
    mZoom.applySettings("TRUE", "2"); // the timer starts counting now, at 0
    at(500);
    EXPECT_TRUE(mZoom.report("/f/a.jpg", {10, 20}));
    at(1500);
    EXPECT_TRUE(mZoom.report("/f/b.jpg", {110, 20})); // onto B before the delay
    const auto shown = runTo(5000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].at, 2000);
    EXPECT_EQ(shown[0].file, "/f/b.jpg");
    EXPECT_EQ(shown[0].mouse, QPoint(110, 20));
}

TEST_F(HoverZoomTest, MovingWithinTheShownThumbnailChangesNothingButANewOneWaitsAFullDelay)
{
    mZoom.applySettings("TRUE", "2");
    mZoom.report("/f/a.jpg", {1, 1});
    ASSERT_EQ(runTo(2000).size(), 1u);
    EXPECT_FALSE(mZoom.report("/f/a.jpg", {5, 5})); // same file: stays shown, no hide
    EXPECT_FALSE(mZoom.timerEnabled());
    runToExpectNothing(9000);

    EXPECT_TRUE(mZoom.report("/f/b.jpg", {50, 5})); // hide, start counting again
    runToExpectNothing(10999);
    const auto shown = runTo(11000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].file, "/f/b.jpg");
}

TEST_F(HoverZoomTest, LeavingAndComingBackShowsAgainAfterTheFullDelay)
{
    mZoom.applySettings("TRUE", "3");
    mZoom.report("/f/a.jpg", {1, 1});
    ASSERT_EQ(runTo(3000).size(), 1u);
    mZoom.mouseLeft();
    EXPECT_TRUE(mZoom.zoomFile().isEmpty());
    at(4000);
    EXPECT_TRUE(mZoom.report("/f/a.jpg", {1, 1}));
    runToExpectNothing(6999);
    EXPECT_EQ(runTo(7000).size(), 1u);

    // After a toolbar click the same thumbnail counts as new as well.
    mZoom.toolbarClicked();
    EXPECT_TRUE(mZoom.report("/f/a.jpg", {1, 1}));
}

TEST_F(HoverZoomTest, ListingsMissingFilesAndPausesHoldTheWindowBack)
{
    mZoom.applySettings("TRUE", "1");
    mBusy = true;
    EXPECT_FALSE(mZoom.report("/f/a.jpg", {1, 1})); // ignored during a listing
    mBusy = false;
    EXPECT_FALSE(mZoom.report("/f/missing.jpg", {1, 1}));
    EXPECT_FALSE(mZoom.report("", {1, 1}));

    mZoom.report("/f/a.jpg", {1, 1});
    mBusy = true;
    runToExpectNothing(3500); // ticks come and do nothing, the timer keeps running
    EXPECT_TRUE(mZoom.timerEnabled());
    mBusy = false;
    auto shown = runTo(4000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].at, 4000);

    mZoom.report("/f/b.jpg", {1, 1});
    mFiles.remove("/f/b.jpg"); // deleted while waiting
    runToExpectNothing(8000);

    // Paused around a long command: reports are refused and the timer stops; resuming
    // shows the file still waiting.
    mFiles.insert("/f/b.jpg");
    mZoom.setActive(false);
    EXPECT_TRUE(mZoom.paused());
    EXPECT_FALSE(mZoom.report("/f/a.jpg", {1, 1}));
    runToExpectNothing(20000);
    mZoom.setActive(true);
    shown = runTo(21000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].file, "/f/b.jpg");
}

TEST(HoverZoomWindow, SizeFollowsTheUprightShapeAndPositionStaysOnScreen)
{
    EXPECT_EQ(ZoomWindowSize({3000, 2000}, 6), QSize(320, 385));
    EXPECT_EQ(ZoomWindowSize({3000, 2000}, 8), QSize(320, 385));
    EXPECT_EQ(ZoomWindowSize({3000, 2000}, 1), QSize(385, 320));
    EXPECT_EQ(ZoomWindowSize({3000, 2000}, 0), QSize(385, 320));
    EXPECT_EQ(ZoomWindowSize({2000, 2000}, 1), QSize(320, 385));
    EXPECT_EQ(ZoomWindowSize({2000, 3000}, 6), QSize(320, 385));

    const QSize screen(1280, 1024);
    const QSize window(385, 320);
    const struct
    {
        QPoint mouse;
        int column;
        ZoomPage page;
        QPoint expected;
    } cases[] = {
        {{100, 50}, 200, ZoomPage::Pastas, {10 + 100 + 200 + 15, 20 + 50 + 130}},
        {{100, 50}, 0, ZoomPage::Favoritas, {10 + 100 + 15, 20 + 50 + 115}},
        {{100, 50}, 0, ZoomPage::Partilha, {125, 20 + 50 + 145}},
        {{100, 50}, 0, ZoomPage::Other, {125, 7}},
        // Near the right edge: its right side ends 5 pixels before the screen's.
        {{1100, 50}, 0, ZoomPage::Pastas, {1280 - 385 - 5, 200}},
        // Near the bottom: above the mouse instead.
        {{100, 800}, 0, ZoomPage::Pastas, {125, 20 + 800 - 320 + 90}},
        {{100, 800}, 0, ZoomPage::Favoritas, {125, 20 + 800 - 320 + 75}},
        {{100, 800}, 0, ZoomPage::Partilha, {125, 20 + 800 - 320 + 105}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomWindowPosition({10, 20}, c.mouse, c.column, c.page, {3, 7}, window, screen),
                  c.expected)
            << c.mouse.x() << "," << c.mouse.y();

    const QString text = ZoomPropertiesText({3264, 2448}, 72, 2 * 1024 * 1024);
    EXPECT_TRUE(text.startsWith("3264x2448pixels / 72dpi / 2")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" Mb")) << text.toStdString();
}

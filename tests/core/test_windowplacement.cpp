/*
 * Tests that a window's saved rectangle and maximized flag round-trip through an ini file under a
 * section named after the window, and that incomplete or invalid entries read back as no
 * placement. PlaceOnScreens is tested on its own with literal screen layouts, each case naming the
 * situation it covers.
 */
#include "core/windowplacement.h"

#include "core/settings.h"
#include "support/tempdir.h"

#include <QFile>

using namespace vevez;

namespace {

class WindowPlacementTest : public TempDirTest
{
protected:
    QString file() const { return path(QStringLiteral("quiramail.ini")); }
};

TEST_F(WindowPlacementTest, IsKeptAndReadBack)
{
    // A negative left edge is stored as given; fitting the window onto the screens happens
    // separately, in PlaceOnScreens.
    ASSERT_TRUE(
        WriteWindowPlacement(file(), QStringLiteral("FGetMail"), {QRect(-40, 25, 860, 420), true}));
    const auto read = ReadWindowPlacement(file(), QStringLiteral("FGetMail"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->geometry, QRect(-40, 25, 860, 420));
    EXPECT_TRUE(read->maximized);
    // A section that was never written reads back as no placement.
    EXPECT_FALSE(ReadWindowPlacement(file(), QStringLiteral("Other")));
}

TEST_F(WindowPlacementTest, AnIncompleteOrBrokenPlacementIsNone)
{
    const char* files[] = {
        "[FGetMail]\nLeft=10\nTop=10\nWidth=300\n",              // no height
        "[FGetMail]\nLeft=dez\nTop=10\nWidth=300\nHeight=200\n", // not a number
        "[FGetMail]\nLeft=10\nTop=10\nWidth=0\nHeight=200\n",    // no size
        "[FGetMail]\nLeft=10\nTop=10\nWidth=300\nHeight=-200\n", // negative size
    };
    // Each content replaces the whole file before the read. A missing key, a value that is not a
    // number, a zero size or a negative size each give no placement.
    for (const char* content : files) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_FALSE(ReadWindowPlacement(file(), QStringLiteral("FGetMail"))) << content;
    }
}

TEST(PlaceOnScreens, KeepsWhatCanBeTakenHoldOfAndBringsBackTheRest)
{
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    // A saved rectangle whose top edge can still be reached is kept as it is; otherwise it is
    // centred on a screen. For the 1280x1024 screen, (1280-860)/2 = 210 and (1024-420)/2 = 302. In
    // the last case it is centred on the right screen, which holds most of it: 1280 + (1920-800)/2
    // = 1840 and (1080-600)/2 = 240. A rectangle larger than the screen becomes the whole screen,
    // and 50 visible pixels of top edge are not enough to keep it.
    const struct
    {
        const char* what;
        QRect saved;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"inside one screen", QRect(100, 100, 860, 420), {left}, QRect(100, 100, 860, 420)},
        {"partly off the right edge, its top still reachable",
         QRect(1000, 100, 860, 420),
         {left},
         QRect(1000, 100, 860, 420)},
        {"on the second screen",
         QRect(2000, 300, 860, 420),
         {left, right},
         QRect(2000, 300, 860, 420)},
        {"the second screen is gone",
         QRect(2000, 300, 860, 420),
         {left},
         QRect(210, 302, 860, 420)},
        {"above the top: its edge cannot be taken",
         QRect(100, -400, 860, 420),
         {left},
         QRect(210, 302, 860, 420)},
        {"only 50 pixels of its top edge show",
         QRect(-810, 100, 860, 420),
         {left},
         QRect(210, 302, 860, 420)},
        {"larger than the screen left",
         QRect(3000, 0, 1900, 1070),
         {left},
         QRect(0, 0, 1280, 1024)},
        {"most of it on the right screen, its top above both",
         QRect(1400, -200, 800, 600),
         {left, right},
         QRect(1840, 240, 800, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.saved, c.screens), c.expected) << c.what;
}

} // namespace

/*
 * Checks the day chart pager, month marks, three-month calendar captions and the photo list of one
 * day against a real catalogue whose rows are written straight into AuxThumb. ChronologyTest
 * builds runs of dated days in which day i holds i photos, so each bar's value can be checked as i
 * plus kBarBase. Day i is 2007-01-01 plus 2i days, which leaves a gap day between dated days. The
 * pager tests call loadFirst first, then loadOlder and loadNewer, which return false at either end
 * and leave the bars as they were.
 */
#include "search/chronology.h"

#include "searchfixture.h"

#include <QDate>

using namespace vevez;
using namespace vevez::search;

namespace {

class ChronologyTest : public SearchCatalogueTest
{
protected:
    // Day i (1-based) of a run of dated days, one photo more each day.
    static QString day(int i) { return QDate(2007, 1, 1).addDays(i * 2).toString(Qt::ISODate); }

    // Day i gets i photos named d<i>_<n>.jpg, so addDays(40) writes 1+2+…+40 = 820 rows and day 40
    // holds the most.
    void addDays(int count)
    {
        for (int i = 1; i <= count; ++i) {
            for (int n = 0; n < i; ++n)
                addPhoto(QStringLiteral("d%1_%2.jpg").arg(i).arg(n),
                         {{"DateTimeOriginal", day(i)}});
        }
    }

    // Keeps the bars' order, so comparing against range() checks both the page's days and that
    // they run newest first.
    static QStringList days(const DayChartPager& pager)
    {
        QStringList list;
        for (const DayBar& bar : pager.bars())
            list << bar.day;
        return list;
    }

    // Inclusive in either direction: range(40, 10) gives 31 days counting down, and range(9, 1)
    // gives the nine oldest.
    static QStringList range(int from, int to)
    {
        QStringList list;
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
            list << day(i);
        return list;
    }
};

// The first page holds 31 dated days, 40 down to 10, though they span 60 calendar days. Empty days
// take no bar, and the undated row makes none either.
TEST_F(ChronologyTest, PagesOf31DaysNewestFirst)
{
    addDays(40);
    addPhoto("undated.jpg", {});
    DayChartPager pager;
    ASSERT_TRUE(pager.loadFirst(db()));
    EXPECT_EQ(days(pager), range(40, 10));
    // Day 40 has 40 photos, so its bar is 40 + kBarBase.
    EXPECT_EQ(pager.bars().front().value, 40 + kBarBase);
    EXPECT_EQ(pager.bars().back().value, 10 + kBarBase);
    EXPECT_EQ(pager.newest(), day(40));
    EXPECT_EQ(pager.oldest(), day(10));

    // The first page is already the newest, so loadNewer refuses and the bars stay.
    EXPECT_FALSE(pager.loadNewer(db())); // "Anteriores" on the first page
    EXPECT_EQ(days(pager), range(40, 10));

    // The older page holds only the 9 days left, and a further loadOlder fails without emptying
    // it.
    ASSERT_TRUE(pager.loadOlder(db())); // "Seguintes"
    EXPECT_EQ(days(pager), range(9, 1));
    EXPECT_EQ(pager.bars().back().value, 1 + kBarBase);
    EXPECT_FALSE(pager.loadOlder(db()));
    EXPECT_EQ(days(pager), range(9, 1));

    ASSERT_TRUE(pager.loadNewer(db()));
    EXPECT_EQ(days(pager), range(40, 10));
}

// A missing DateTimeOriginal and an empty one both count as undated. With no bars, newest and
// oldest both fall back to today's ISO date.
TEST_F(ChronologyTest, NoDatedPhotosLeaveAnEmptyChartBoundToToday)
{
    addPhoto("undated.jpg", {});
    addPhoto("blank.jpg", {{"DateTimeOriginal", ""}});
    DayChartPager pager;
    ASSERT_TRUE(pager.loadFirst(db()));
    EXPECT_TRUE(pager.bars().empty());
    EXPECT_EQ(pager.newest(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(pager.oldest(), pager.newest());
    EXPECT_FALSE(pager.loadOlder(db()));
    EXPECT_FALSE(pager.loadNewer(db()));
}

// 2000 is a leap year, so 2000-02-29 is a real day, while 1900 is not. The duplicate 2000-02-01
// marks one day but counts twice: the February total is 3. The zeroed date falls in no month.
TEST_F(ChronologyTest, MonthMarksAndTotals)
{
    int n = 0;
    for (const char* d : {"2000-01-31", "2000-02-01", "2000-02-01", "2000-02-29", "2000-03-01",
                          "1900-02-28", "2007-02-28"})
        addPhoto(QStringLiteral("%1.jpg").arg(++n), {{"DateTimeOriginal", d}});
    addPhoto("zero.jpg", {{"DateTimeOriginal", "0000-00-00"}});
    struct Case
    {
        int year, month;
        std::vector<int> markedDays;
        int total;
    };
    const std::vector<Case> cases{
        {2000, 2, {1, 29}, 3}, {2000, 1, {31}, 1}, {1900, 2, {28}, 1},
        {2007, 2, {28}, 1},    {2007, 3, {}, 0},
    };
    for (const Case& c : cases) {
        MonthMarks marks;
        ASSERT_TRUE(MarkMonth(db(), c.year, c.month, &marks));
        EXPECT_EQ(marks.total, c.total) << c.year << "-" << c.month;
        // All 31 slots are checked, including days past a short month's end, and they must be
        // kPlainDay unless they are listed.
        for (int d = 1; d <= 31; ++d) {
            const bool marked =
                std::find(c.markedDays.begin(), c.markedDays.end(), d) != c.markedDays.end();
            EXPECT_EQ(marks.colour[size_t(d - 1)], marked ? kMarkedDay : kPlainDay)
                << c.year << "-" << c.month << "-" << d;
        }
    }
}

// The month index is zero-based: index 10 of 2007 is November, so the third month rolls over to
// January 2008.
TEST(CalendarMonths, ThreeMonthsFromThePickedOneAcrossTheYearEnd)
{
    struct Case
    {
        int monthIndex, year;
        QDate first, second, third;
        const char* caption2;
        const char* caption3;
    };
    const std::vector<Case> cases{
        {0, 2007, {2007, 1, 1}, {2007, 2, 1}, {2007, 3, 1}, "Fevereiro de 2007", "Março de 2007"},
        {9,
         2007,
         {2007, 10, 1},
         {2007, 11, 1},
         {2007, 12, 1},
         "Novembro de 2007",
         "Dezembro de 2007"},
        {10,
         2007,
         {2007, 11, 1},
         {2007, 12, 1},
         {2008, 1, 1},
         "Dezembro de 2007",
         "Janeiro de 2008"},
        {11,
         2007,
         {2007, 12, 1},
         {2008, 1, 1},
         {2008, 2, 1},
         "Janeiro de 2008",
         "Fevereiro de 2008"},
    };
    for (const Case& c : cases) {
        const CalendarMonths months = MonthsFrom(c.monthIndex, c.year);
        EXPECT_EQ(months.first[0], c.first);
        EXPECT_EQ(months.first[1], c.second);
        EXPECT_EQ(months.first[2], c.third);
        EXPECT_EQ(months.caption2, QString::fromUtf8(c.caption2));
        EXPECT_EQ(months.caption3, QString::fromUtf8(c.caption3));
    }
}

// Rows are listed by folder, then by file name, whatever the insert order: /fotos/a comes before
// /fotos/z, and a.jpg before b.jpg.
TEST_F(ChronologyTest, ADayListsItsPhotosInFolderOrderWithThumbnails)
{
    addPhoto("b.jpg", {{"DateTimeOriginal", "2007-05-01"}}, "/fotos/z");
    addPhoto("a.jpg", {{"DateTimeOriginal", "2007-05-01"}}, "/fotos/z");
    addPhoto("c.jpg", {{"DateTimeOriginal", "2007-05-01"}}, "/fotos/a");
    addPhoto("other.jpg", {{"DateTimeOriginal", "2007-05-02"}});
    std::vector<IndexHit> hits;
    ASSERT_TRUE(PhotosOfDay(db(), "2007-05-01", &hits));
    QStringList paths;
    for (const IndexHit& hit : hits)
        paths << hit.fullPath();
    EXPECT_EQ(paths, (QStringList{"/fotos/a/c.jpg", "/fotos/z/a.jpg", "/fotos/z/b.jpg"}));
    // The same vector is reused, so a day with no photos must succeed and leave it empty.
    ASSERT_TRUE(PhotosOfDay(db(), "2007-05-03", &hits));
    EXPECT_TRUE(hits.empty());
}

} // namespace

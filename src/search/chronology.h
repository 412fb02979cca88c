#pragma once

#include "paramtree.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <vector>

// The photos by the day they were taken (EXIF_DateTimeOriginal of the photo index): the
// pages of the day chart, the marks and totals of the month calendars, and a day's
// photos.

namespace vevez::search {

inline constexpr int kDaysPerPage = 31;
// Added to every day's count so that a day with one photo still shows a bar.
inline constexpr int kBarBase = 10;
inline constexpr int kChartTop = 87;
inline constexpr int kMarkedDay = 255; // red
inline constexpr int kPlainDay = 0;    // black

struct DayBar
{
    QString day;   // "yyyy-mm-dd" as stored
    int value = 0; // photos that day + kBarBase
};

// The chart's pages: days with photos, newest on the left, 31 to a page.
class DayChartPager
{
public:
    // The newest page. Both bounds start at today; they stay there when no photo has a
    // date. False with the driver's message on failure.
    bool loadFirst(const QSqlDatabase& db, QString* error = nullptr);
    // The 31 dated days after the page ("Anteriores") or before it ("Seguintes"). When
    // there are none the page stays as it is and the call returns false.
    bool loadNewer(const QSqlDatabase& db, QString* error = nullptr);
    bool loadOlder(const QSqlDatabase& db, QString* error = nullptr);

    const std::vector<DayBar>& bars() const { return mBars; }
    QString newest() const { return mNewest; }
    QString oldest() const { return mOldest; }

private:
    bool load(const QSqlDatabase& db, bool newer, QString* error);

    std::vector<DayBar> mBars;
    QString mNewest;
    QString mOldest;
};

struct MonthMarks
{
    std::array<int, 31> colour{}; // index 0 is day 1
    int total = 0;
};
// The days of the month that have photos and the number of photos in it.
bool MarkMonth(const QSqlDatabase& db, int year, int month, MonthMarks* marks,
               QString* error = nullptr);

// The month names of the month picker, "Janeiro" to "Dezembro".
QString MonthName(int month);

// The three months shown for the month picked (0 to 11) and the year: the first day of
// each, and the captions of the second and third calendars ("Dezembro de 2007").
struct CalendarMonths
{
    std::array<QDate, 3> first;
    QString caption2;
    QString caption3;
};
CalendarMonths MonthsFrom(int monthIndex, int year);

// A day's photos in folder and file order.
bool PhotosOfDay(const QSqlDatabase& db, const QString& day, std::vector<IndexHit>* hits,
                 QString* error = nullptr);

} // namespace vevez::search

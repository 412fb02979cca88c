/*
 * Reads photo counts per EXIF_DateTimeOriginal value from the AuxThumb table to build the day
 * chart's pages, the month calendars' marks and a day's photo list. DayChartPager keeps the
 * current page of bars and uses its newest and oldest days as cursors: loadFirst sets them, and
 * loadNewer and loadOlder page from them. MarkMonth fills a 31-slot colour array and a total for
 * one month, and MonthsFrom works out the three calendar months and their captions. Failures
 * return false and, when an error pointer is given, the driver's message.
 */
#include "chronology.h"

#include "catalogue/catalogue.h"
#include "core/utils.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace vevez::search {
namespace {

// Leaves out NULL and empty dates, so undated photos never become bars. MarkMonth's range already
// excludes empty text, because '' is lower than any "yyyy-MM-dd".
constexpr char kDated[] = "EXIF_DateTimeOriginal IS NOT NULL AND EXIF_DateTimeOriginal<>''";

QString dayText(const QDate& date)
{
    // Stored values are compared against this text in the range queries, and "yyyy-MM-dd" sorts as
    // text in the same order as the dates.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The error pointer may be null; the caller then learns of the failure only through the false
// return.
void reportError(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = DatabaseFailureText(query.lastError());
}

} // namespace

// Bars are grouped by the stored value as a whole, so one day stored with two different times
// gives two bars. When nothing is dated, or the query fails, the page is empty and both bounds
// stay at today.
bool DayChartPager::loadFirst(const QSqlDatabase& db, QString* error)
{
    mBars.clear();
    mNewest = mOldest = dayText(QDate::currentDate());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // DESC with LIMIT picks the 31 newest dated values, newest first, which matches the chart's
    // newest-on-the-left order.
    if (!query.prepare(QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb "
                                      "WHERE %1 GROUP BY EXIF_DateTimeOriginal "
                                      "ORDER BY EXIF_DateTimeOriginal DESC LIMIT ?")
                           .arg(QLatin1String(kDated))))
        return reportError(query, error), false;
    query.bindValue(0, kDaysPerPage);
    if (!query.exec())
        return reportError(query, error), false;
    // The first row is the newest, and each later row overwrites mOldest, so after the loop
    // mOldest holds the last row.
    while (query.next()) {
        const QString day = query.value(0).toString();
        if (mBars.empty())
            mNewest = day;
        mOldest = day;
        // For example, a day with 1 photo gets the value 11.
        mBars.push_back({day, query.value(1).toInt() + kBarBase});
    }
    return true;
}

bool DayChartPager::loadNewer(const QSqlDatabase& db, QString* error)
{
    return load(db, true, error);
}

bool DayChartPager::loadOlder(const QSqlDatabase& db, QString* error)
{
    return load(db, false, error);
}

// Newer pages take values strictly above mNewest in ascending order, so the 31 nearest come first;
// they are then reversed to keep the newest on the left. Older pages take values strictly below
// mOldest in descending order. For example, from a page ending 2007-05-31, a newer load asks for
// values above '2007-05-31'.
bool DayChartPager::load(const QSqlDatabase& db, bool newer, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb WHERE %1 "
                       "AND EXIF_DateTimeOriginal%2? GROUP BY EXIF_DateTimeOriginal "
                       "ORDER BY EXIF_DateTimeOriginal %3 LIMIT ?")
            .arg(QLatin1String(kDated), newer ? QStringLiteral(">") : QStringLiteral("<"),
                 newer ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    if (!query.prepare(sql))
        return reportError(query, error), false;
    query.bindValue(0, newer ? mNewest : mOldest);
    query.bindValue(1, kDaysPerPage);
    if (!query.exec())
        return reportError(query, error), false;
    std::vector<DayBar> bars;
    while (query.next())
        bars.push_back({query.value(0).toString(), query.value(1).toInt() + kBarBase});
    // The bars and bounds are left untouched, so paging past either end does nothing. The error is
    // not set in this case.
    if (bars.empty())
        return false;
    if (newer)
        std::reverse(bars.begin(), bars.end());
    mBars = std::move(bars);
    // The new page's ends become the cursors for the next load in either direction.
    mNewest = mBars.front().day;
    mOldest = mBars.back().day;
    return true;
}

// The marks are cleared first, so any failure leaves an empty month. An invalid year or month
// returns false without a message.
bool MarkMonth(const QSqlDatabase& db, int year, int month, MonthMarks* marks, QString* error)
{
    *marks = {};
    const QDate first(year, month, 1);
    if (!first.isValid())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT EXIF_DateTimeOriginal, count(*) FROM AuxThumb "
                                      "WHERE EXIF_DateTimeOriginal>=? "
                                      "AND EXIF_DateTimeOriginal<? "
                                      "GROUP BY EXIF_DateTimeOriginal")))
        return reportError(query, error), false;
    // Up to the first day of the next month, not the last day of this one: a value
    // stored with its time ("2007-02-28 10:00") still belongs to February.
    query.bindValue(0, dayText(first));
    // addMonths rolls December over into the next year: 2007-12-01 gives 2008-01-01 as the bound.
    query.bindValue(1, dayText(first.addMonths(1)));
    if (!query.exec())
        return reportError(query, error), false;
    while (query.next()) {
        // left(10) drops any time part, so "2007-02-28 10:00" maps to day 28. Rows that do not
        // parse are skipped and add nothing to the total.
        const QDate date =
            QDate::fromString(query.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            continue;
        marks->total += query.value(1).toInt();
        // Several rows on the same day each add to the total but set the same slot. day()-1 runs
        // from 0 to 30, which fits the 31 slots.
        marks->colour[size_t(date.day() - 1)] = kMarkedDay;
    }
    return true;
}

QString MonthName(int month)
{
    static const std::array<const char*, 12> kNames{
        "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // An out-of-range month is clamped: 0 gives Janeiro and 13 gives Dezembro.
    return QString::fromUtf8(kNames[size_t(std::clamp(month, 1, 12) - 1)]);
}

CalendarMonths MonthsFrom(int monthIndex, int year)
{
    CalendarMonths months;
    // The picker index is 0-based and clamped. For example, index 10 and year 2007 give November
    // 2007, December 2007 and January 2008, with the captions "Dezembro de 2007" and "Janeiro de
    // 2008". The first calendar gets no caption here.
    const QDate first(year, std::clamp(monthIndex, 0, 11) + 1, 1);
    for (int i = 0; i < 3; ++i)
        months.first[size_t(i)] = first.addMonths(i);
    auto caption = [](const QDate& d) -> QString {
        return MonthName(d.month()) + QStringLiteral(" de ") + QString::number(d.year());
    };
    months.caption2 = caption(months.first[1]);
    months.caption3 = caption(months.first[2]);
    return months;
}

bool PhotosOfDay(const QSqlDatabase& db, const QString& day, std::vector<IndexHit>* hits,
                 QString* error)
{
    // This is an exact match on the text, so only rows whose stored value equals the given day are
    // found.
    return FindIndexRows(db, {QStringLiteral("EXIF_DateTimeOriginal=?"), {day}}, hits, error,
                         {.inFolderOrder = true});
}

} // namespace vevez::search

#pragma once

#include "search/chronology.h"

#include <QObject>
#include <QString>

namespace vevez {
class Catalogue;
class CurrentListing;
class ThumbView;
} // namespace vevez

// The chronological view: ties the day chart, its paging buttons and the three month
// calendars to the catalogue, and lists a chosen day in the thumbnail view.

namespace vevez::search {

class CalendarPanel;
class DayChart;

class ChronologyView : public QObject
{
    Q_OBJECT

public:
    // The day's cells go into the thumbnail view through the listing that owns it.
    ChronologyView(const Catalogue* catalogue, DayChart* chart, CalendarPanel* calendars,
                   ThumbView* thumbs, CurrentListing* listing, QObject* parent = nullptr);

    // The mode was switched on: the newest page and the calendars' marks.
    void reload();
    void loadNewer();
    void loadOlder();
    // MarkCalendarDays.
    void markCalendarDays();

    // ShowPhotosOfDay: the day's photos whose files exist, into the thumbnail view.
    // Returns the number listed; the day is remembered for listing again later.
    int showPhotosOfDay(const QString& day);
    QString lastDay() const { return mDayListed; }
    const DayChartPager& pager() const { return mPager; }

    // "   2007-05-01 | 12 ficheiros"
    static QString DayTitle(const QString& day, int count);
    // The warning for photos whose files are missing.
    static QString MissingMessage(int missing, int total);

signals:
    void dayListingStarted(int total);
    void dayListingProgress(int done);
    // The listing ended: the title for TitThumbs and the number of cells listed.
    void dayListed(const QString& title, int listed);

private:
    const Catalogue* mCatalogue;
    DayChart* mChart;
    CalendarPanel* mCalendars;
    ThumbView* mThumbs;
    CurrentListing* mView;
    DayChartPager mPager;
    QString mDayListed;
    bool mListing = false;
};

} // namespace vevez::search

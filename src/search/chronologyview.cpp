/*
 * Connects the day chart, its paging and the three month calendars to the open catalogue, and
 * lists a chosen day's photos in the thumbnail view. The pager holds the current page; reload,
 * loadNewer and loadOlder push its bars into the chart only when there is something to show.
 * showPhotosOfDay queries the day, skips files that no longer exist, and appends cells in batches
 * under a ticket from the listing, emitting start, progress and end signals. mListing keeps a
 * second listing from starting while events are processed mid-listing.
 */
#include "chronologyview.h"

#include "browse/currentlisting.h"
#include "browse/thumbview.h"
#include "calendarpanel.h"
#include "catalogue/catalogue.h"
#include "daychart.h"
#include "searchmessages.h"

#include <QApplication>
#include <QFileInfo>

namespace vevez::search {

ChronologyView::ChronologyView(const Catalogue* catalogue, DayChart* chart,
                               CalendarPanel* calendars, ThumbView* thumbs, CurrentListing* listing,
                               QObject* parent)
    : QObject(parent), mCatalogue(catalogue), mChart(chart), mCalendars(calendars), mThumbs(thumbs),
      mView(listing)
{
    connect(chart, &DayChart::dayClicked, this, &ChronologyView::showPhotosOfDay);
    connect(calendars, &CalendarPanel::monthsChanged, this, &ChronologyView::markCalendarDays);
    connect(calendars, &CalendarPanel::dayChosen, this, [this](const QString& day) {
        // The calendars are disabled for the whole listing and enabled again afterwards, whether
        // or not the listing ran.
        mCalendars->setCalendarsEnabled(false);
        showPhotosOfDay(day);
        mCalendars->setCalendarsEnabled(true);
    });
}

void ChronologyView::reload()
{
    // The chart is cleared first, so a closed catalogue leaves it empty. loadFirst clears its own
    // bars, so a failed query also shows an empty page.
    mChart->clearBars();
    if (mCatalogue && mCatalogue->isOpen()) {
        mPager.loadFirst(mCatalogue->database());
        mChart->setBars(mPager.bars());
    }
    markCalendarDays();
}

void ChronologyView::loadNewer()
{
    // The chart is redrawn only when the pager moved; at either end it keeps its page.
    if (mCatalogue && mCatalogue->isOpen() && mPager.loadNewer(mCatalogue->database()))
        mChart->setBars(mPager.bars());
}

void ChronologyView::loadOlder()
{
    if (mCatalogue && mCatalogue->isOpen() && mPager.loadOlder(mCatalogue->database()))
        mChart->setBars(mPager.bars());
}

void ChronologyView::markCalendarDays()
{
    if (mCatalogue && mCatalogue->isOpen())
        mCalendars->markCalendarDays(mCatalogue->database());
}

QString ChronologyView::DayTitle(const QString& day, int count)
{
    return QStringLiteral("   ") + day + QStringLiteral(" | ") + QString::number(count) +
           QStringLiteral(" ficheiros");
}

QString ChronologyView::MissingMessage(int missing, int total)
{
    return QStringLiteral("Não foram apresentados %1 de um total de %2 ficheiros.\rCaso tenha "
                          "cópias em suportes externos, verifique se estão ligados ou actualize "
                          "a base de dados.")
        .arg(missing)
        .arg(total);
}

int ChronologyView::showPhotosOfDay(const QString& day)
{
    // A click while a day is being listed would start a second listing inside the first.
    if (mListing || !mCatalogue || !mCatalogue->isOpen())
        return 0;
    mListing = true;
    mDayListed = day;
    // The ticket identifies this listing; append returns false once the view has moved on to
    // something else.
    const int ticket = mView->show(ViewKind::Chronology, day, day);
    // While the chart is disabled, DayChart::clickBar ignores clicks.
    mChart->setEnabled(false);
    std::vector<IndexHit> hits;
    QString error;
    const bool ok = PhotosOfDay(mCatalogue->database(), day, &hits, &error);
    // The total counts every row, including those whose files are missing.
    const int total = int(hits.size());
    emit dayListingStarted(total);
    int missing = 0;
    QList<ThumbCell> cells;
    for (int i = 0; i < total; ++i) {
        const IndexHit& hit = hits[size_t(i)];
        const QString file = hit.fullPath();
        if (!QFileInfo::exists(file)) {
            ++missing;
            continue;
        }
        ThumbCell cell;
        cell.fileName = file;
        cell.bottomText = hit.file;
        cell.jpeg = hit.thumb;
        cells << cell;
        // Cells go in by the batch: one model insertion per photo would redraw 500 times.
        if (cells.size() == 50) {
            if (!mView->append(ticket, cells))
                break; // the view moved on to something else meanwhile
            cells.clear();
            // The progress count is rows examined, missing files included.
            emit dayListingProgress(i + 1);
            // User input is held back, but repaints and queued events run here, which is why
            // mListing guards re-entry.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // This sends the remainder, which is an empty list when the count was a multiple of 50. After
    // a break it also carries the last full batch; its result decides whether anything is
    // reported.
    const bool current = mView->append(ticket, cells);
    mChart->setEnabled(true);
    mListing = false;
    if (!current)
        return 0;
    // The count reported is the model's row count, not the number of cells built here.
    const int listed = mThumbs->thumbModel()->rowCount();
    // A day with no rows gets an empty title.
    emit dayListed(total > 0 ? DayTitle(day, total) : QString(), listed);
    // Messages are shown only when this listing is still current: a failed query as critical,
    // otherwise missing files as a warning.
    if (!ok)
        ShowSearchMessage(
            mThumbs->window(), QMessageBox::Critical,
            QStringLiteral("Não foi possível ler as fotos do dia %1.\r(%2)").arg(day, error));
    else if (missing > 0)
        ShowSearchMessage(mThumbs->window(), QMessageBox::Warning, MissingMessage(missing, total));
    return listed;
}

} // namespace vevez::search

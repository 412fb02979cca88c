// The chronological view in the main window: the day chart over the thumbnails, the
// month calendars in place of the folder tabs, and a day's photos in IVThumb.

#include "mainwindow.h"

#include "browse/currentlisting.h"
#include "browse/thumbview.h"
#include "core/utils.h"
#include "search/calendarpanel.h"
#include "search/chronologyview.h"
#include "search/daychart.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

void TFMain::BuildChronology()
{
    // The chart, the calendars and what lists a day are made the first time they are
    // wanted: three month grids are a good part of making the window, and most
    // sessions never switch to the days.
    connect(btChart, &QToolButton::clicked, this, &TFMain::btChartClick);
    connect(btFolders, &QToolButton::clicked, this, &TFMain::btChartClick);
    connect(mnuVerCronolog, &QAction::triggered, this, &TFMain::btChartClick);
    for (QObject* control : {static_cast<QObject*>(btChart), static_cast<QObject*>(btFolders),
                             static_cast<QObject*>(mnuVerCronolog)})
        MarkCommandReady(control);
}

void TFMain::EnsureChronology()
{
    if (mChronology)
        return;
    auto put = [](QWidget* holder, QWidget* content, const char* name) {
        content->setObjectName(QLatin1String(name));
        if (!holder->layout())
            new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        holder->layout()->addWidget(content);
    };
    mChronoChart = new search::DayChart(PanelDays);
    put(PanelDays, mChronoChart, "DayChartContent");
    mChronoCalendars = new search::CalendarPanel(PanelCalend);
    put(PanelCalend, mChronoCalendars, "CalendarContent");
    mChronology = new search::ChronologyView(&mCatalogue, mChronoChart, mChronoCalendars, IVThumb,
                                             mCurrentListing, this);

    connect(btPreviousChart, &QToolButton::clicked, mChronology,
            &search::ChronologyView::loadNewer);
    connect(btNextChart, &QToolButton::clicked, mChronology, &search::ChronologyView::loadOlder);

    connect(mChronology, &search::ChronologyView::dayListingStarted, this, [this](int total) {
        mCurrentThumb = -1;
        if (clearDetailsHook)
            clearDetailsHook();
        lbBarThumb->show();
        pbarThumbs->setRange(0, qMax(1, total));
        pbarThumbs->setValue(0);
        pbarThumbs->show();
    });
    connect(mChronology, &search::ChronologyView::dayListingProgress, pbarThumbs,
            &QProgressBar::setValue);
    connect(mChronology, &search::ChronologyView::dayListed, this,
            [this](const QString& title, int listed) {
                lbBarThumb->hide();
                pbarThumbs->hide();
                TitThumbs->setText(title);
                const bool any = listed > 0;
                SetToolVisible(btGreenStar, any);
                SetToolVisible(btPS, any);
                for (QToolButton* button : {btApagarFoto, btSendMail, btCopiar})
                    if (button && mReadyCommands.contains(button))
                        button->setEnabled(any);
                PanelButtonsChart->show();
            });
}

void TFMain::MarkCalendarDays()
{
    // Calendars not made yet are marked when they are.
    if (mChronology)
        mChronology->markCalendarDays();
}

void TFMain::ShowPhotosOfDay(const QString& day)
{
    EnsureChronology();
    mChronology->showPhotosOfDay(day);
}

QString TFMain::DayListed() const
{
    return mChronology ? mChronology->lastDay() : QString();
}

void TFMain::btChartClick()
{
    SetStandardFormats();
    if (clearDetailsHook)
        clearDetailsHook();
    mChronological = !mChronological;
    PanelDays->setVisible(mChronological);
    PagC->setVisible(!mChronological);
    PanelCalend->setVisible(mChronological);
    PanelButtonsChart->setVisible(mChronological);
    UpdateToolbar();
    if (!mChronological) {
        mnuVerCronolog->setText(QStringLiteral("Visualizar Cronológicamente"));
        // Entering "Pastas" may list the folder already; it is listed once.
        PagC->setCurrentWidget(TSPastas);
        if (!mCurrentFolder.isEmpty() && mCurrentListing->kind() != ViewKind::Folder)
            OpenFolder(mCurrentFolder);
        return;
    }
    mnuVerCronolog->setText(QStringLiteral("Visualizar por Pastas"));
    PanelShare->hide();
    PanelTitThumbs->show();
    mCurrentListing->show(ViewKind::Chronology, QString());
    EnsureChronology();
    mChronology->reload();
}

} // namespace vevez

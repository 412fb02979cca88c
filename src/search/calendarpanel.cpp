/*
 * Shows three month calendars, each under a header row with a photo total. The first row's month
 * comes from a combo box and a year spin box; the other two rows show the months MonthsFrom
 * returns for that choice. positionMonthCalendars moves all three to their months, clears their
 * marks and emits monthsChanged. markCalendarDays then fills marks and totals from the database
 * through MarkMonth. A click on a marked day emits dayChosen. The mPositioning flag stops the
 * combo and spin signals from repositioning while values are only half set.
 */
#include "calendarpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace vevez::search {

// The navigation bar is hidden, so the month changes only through showMonth.
MonthCalendar::MonthCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setFirstDayOfWeek(Qt::Sunday);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);
    setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    // Weekends keep the colour of their marks like every other day.
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
    setMinimumHeight(130);
    // Recomputed on each selection change, because the selection's text colour depends on whether
    // the newly selected day is marked.
    connect(this, &QCalendarWidget::selectionChanged, this, &MonthCalendar::updateSelectionColours);
}

void MonthCalendar::showMonth(const QDate& first)
{
    // Only the month's own days can be chosen: a click on a greyed day of the month
    // before or after would otherwise turn the page under the marks of this one.
    const QDate day1(first.year(), first.month(), 1);
    // February 2024: day1 is 1 February, and adding a month then subtracting a day gives 29
    // February.
    setDateRange(day1, day1.addMonths(1).addDays(-1));
    setCurrentPage(day1.year(), day1.month());
    // The first day is selected so that the selection always lies inside the new range.
    setSelectedDate(day1);
}

void MonthCalendar::updateSelectionColours()
{
    // The selected day keeps the colour of its mark, on a light background, so the red
    // of a day with photos is never hidden by the selection.
    auto* view = findChild<QTableView*>();
    // With no internal table view found, the colours stay unchanged.
    if (!view)
        return;
    QPalette p = view->palette();
    p.setColor(QPalette::Highlight, QColor(190, 205, 235));
    p.setColor(QPalette::HighlightedText,
               isMarked(selectedDate()) ? QColor(Qt::red) : QColor(Qt::black));
    view->setPalette(p);
}

void MonthCalendar::setMarks(const MonthMarks& marks)
{
    mMarks = marks;
    setDateTextFormat(QDate(), QTextCharFormat()); // forget the previous month's marks
    const int year = yearShown();
    const int month = monthShown();
    const QDate today = QDate::currentDate();
    for (int day = 1; day <= QDate(year, month, 1).daysInMonth(); ++day) {
        const QDate date(year, month, day);
        QTextCharFormat format;
        const bool marked = marks.colour[size_t(day - 1)] == kMarkedDay;
        format.setForeground(marked ? QColor(Qt::red) : QColor(Qt::black));
        if (marked)
            format.setFontWeight(QFont::Bold);
        // Today is given a yellow background whether it is marked or not.
        if (date == today)
            format.setBackground(Qt::yellow);
        setDateTextFormat(date, format);
    }
    updateSelectionColours();
}

// Dates outside the shown month are false, which also keeps the day - 1 index inside this month.
bool MonthCalendar::isMarked(const QDate& date) const
{
    return date.isValid() && date.year() == yearShown() && date.month() == monthShown() &&
           mMarks.colour[size_t(date.day() - 1)] == kMarkedDay;
}

// The active calendar's cells take a grey base. The others use the window colour, lightened by 5%.
void MonthCalendar::setActive(bool active)
{
    if (auto* view = findChild<QTableView*>()) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base,
                   active ? QColor(220, 220, 220) : palette().color(QPalette::Window).lighter(105));
        view->setPalette(p);
    }
    updateSelectionColours();
}

// Row 0 holds the combo and spin box and never creates mCaptions[0]; caption(0) builds that text
// from the combo instead. Both a click and keyboard activation go to chooseDay with the row's
// index.
CalendarPanel::CalendarPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelCalend"));
    mMonth = new QComboBox(this);
    mMonth->setObjectName(QStringLiteral("MesAno_1"));
    mMonth->setMaxVisibleItems(12);
    for (int m = 1; m <= 12; ++m)
        mMonth->addItem(MonthName(m));
    mYear = new QSpinBox(this);
    mYear->setObjectName(QStringLiteral("spinAno"));
    mYear->setRange(1900, 2999);
    mYear->setValue(QDate::currentDate().year());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    for (int i = 0; i < 3; ++i) {
        auto* head = new QHBoxLayout;
        if (i == 0) {
            head->addWidget(mMonth, 1);
            head->addWidget(mYear);
        } else {
            mCaptions[size_t(i)] = new QLabel(this);
            mCaptions[size_t(i)]->setObjectName(QStringLiteral("MesAno_%1").arg(i + 1));
            QFont bold = mCaptions[size_t(i)]->font();
            bold.setBold(true);
            mCaptions[size_t(i)]->setFont(bold);
            head->addWidget(mCaptions[size_t(i)], 1);
        }
        mTotals[size_t(i)] = new QLabel(QStringLiteral("0"), this);
        mTotals[size_t(i)]->setObjectName(QStringLiteral("lbTotMes%1").arg(i + 1));
        mTotals[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mTotals[size_t(i)]->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
        mTotals[size_t(i)]->setToolTip(QStringLiteral("Fotos neste mês"));
        head->addWidget(mTotals[size_t(i)]);
        layout->addLayout(head);
        mCalendars[size_t(i)] = new MonthCalendar(this);
        mCalendars[size_t(i)]->setObjectName(QStringLiteral("Mes%1").arg(i + 1));
        layout->addWidget(mCalendars[size_t(i)]);
        connect(mCalendars[size_t(i)], &QCalendarWidget::clicked, this,
                [this, i](const QDate& date) { chooseDay(i, date); });
        connect(mCalendars[size_t(i)], &QCalendarWidget::activated, this,
                [this, i](const QDate& date) { chooseDay(i, date); });
    }
    layout->addStretch(1);
    // The middle calendar starts as the active one.
    mCalendars[1]->setActive(true);

    connect(mMonth, &QComboBox::currentIndexChanged, this, [this] { positionMonthCalendars(); });
    connect(mYear, &QSpinBox::valueChanged, this, [this] { positionMonthCalendars(); });
    // The month index is 0-based, so the current month number is reduced by one.
    setMonthAndYear(QDate::currentDate().month() - 1, QDate::currentDate().year());
}

void CalendarPanel::setMonthAndYear(int monthIndex, int year)
{
    // Set while both widgets change, so their change signals do not position the calendars with a
    // half-updated pair; one positioning follows.
    mPositioning = true;
    mMonth->setCurrentIndex(monthIndex);
    mYear->setValue(year);
    mPositioning = false;
    positionMonthCalendars();
}

void CalendarPanel::positionMonthCalendars()
{
    // Also keeps chooseDay from emitting while the calendars are being moved.
    if (mPositioning)
        return;
    mPositioning = true;
    const CalendarMonths months = MonthsFrom(mMonth->currentIndex(), mYear->value());
    for (int i = 0; i < 3; ++i) {
        mCalendars[size_t(i)]->showMonth(months.first[size_t(i)]);
        // Marks are cleared and totals shown as 0 until markCalendarDays runs for the new months.
        mCalendars[size_t(i)]->setMarks({});
        mTotals[size_t(i)]->setText(QStringLiteral("0"));
    }
    mCaptions[1]->setText(months.caption2);
    mCaptions[2]->setText(months.caption3);
    mPositioning = false;
    emit monthsChanged();
}

// Each calendar is marked for the year and month it currently shows, and its total label is set to
// the count MarkMonth returns.
void CalendarPanel::markCalendarDays(const QSqlDatabase& db)
{
    for (int i = 0; i < 3; ++i) {
        MonthCalendar* calendar = mCalendars[size_t(i)];
        MonthMarks marks;
        MarkMonth(db, calendar->yearShown(), calendar->monthShown(), &marks);
        calendar->setMarks(marks);
        mTotals[size_t(i)]->setText(QString::number(marks.total));
    }
}

// i is 0 to 2. Row 0 reads "Março de 2024"-style text from the combo and spin box; rows 1 and 2
// read their labels.
QString CalendarPanel::caption(int i) const
{
    if (i == 0)
        return mMonth->currentText() + QStringLiteral(" de ") + QString::number(mYear->value());
    return mCaptions[size_t(i)]->text();
}

QString CalendarPanel::total(int i) const
{
    return mTotals[size_t(i)]->text();
}

void CalendarPanel::setCalendarsEnabled(bool enabled)
{
    for (MonthCalendar* calendar : mCalendars)
        calendar->setEnabled(enabled);
}

// The active highlight moves even for an unmarked day, but only a marked day emits, as for example
// "2024-03-05".
void CalendarPanel::chooseDay(int index, const QDate& date)
{
    for (int i = 0; i < 3; ++i)
        mCalendars[size_t(i)]->setActive(i == index);
    if (mPositioning || !mCalendars[size_t(index)]->isMarked(date))
        return;
    emit dayChosen(date.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace vevez::search

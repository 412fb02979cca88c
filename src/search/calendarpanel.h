#pragma once

#include "search/chronology.h"

#include <QCalendarWidget>
#include <QWidget>

class QComboBox;
class QLabel;
class QSpinBox;

// PanelCalend: three month calendars (Mes1 to Mes3) for the month picked in MesAno_1
// and the year in spinAno and the two months after it, with the days that have photos
// in red and each month's number of photos beside it.

namespace vevez::search {

// A month grid whose days take the colour of their marks.
class MonthCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit MonthCalendar(QWidget* parent = nullptr);
    void showMonth(const QDate& first);
    void setMarks(const MonthMarks& marks);
    const MonthMarks& marks() const { return mMarks; }
    bool isMarked(const QDate& date) const;
    void setActive(bool active);

private:
    void updateSelectionColours();

    MonthMarks mMarks;
};

class CalendarPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarPanel(QWidget* parent = nullptr);

    // Shows the month picked and the year, without waiting for the change events.
    void setMonthAndYear(int monthIndex, int year);
    // PositionMonthCalendars: the three months from the picker, then their marks.
    void positionMonthCalendars();
    // MarkCalendarDays: the marks and totals of the three months from the catalogue.
    void markCalendarDays(const QSqlDatabase& db);

    MonthCalendar* calendar(int i) const { return mCalendars[size_t(i)]; }
    QString caption(int i) const; // MesAno_2, MesAno_3
    QString total(int i) const;
    void setCalendarsEnabled(bool enabled);

signals:
    // The picker or the year changed: the months moved and want their marks.
    void monthsChanged();
    // A marked day was chosen in one of the calendars.
    void dayChosen(const QString& day);

private:
    void chooseDay(int calendar, const QDate& date);

    QComboBox* mMonth;
    QSpinBox* mYear;
    std::array<QLabel*, 3> mCaptions{};
    std::array<MonthCalendar*, 3> mCalendars{};
    std::array<QLabel*, 3> mTotals{};
    bool mPositioning = false;
};

} // namespace vevez::search

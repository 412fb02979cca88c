#pragma once

#include "search/chronology.h"

#include <QWidget>

class QChartView;
class QBarSeries;
class QBarSet;

// The day chart of PanelDays (chartPhotos: one bar per day with photos, newest on the
// left, on a fixed scale of 0 to 87).

namespace vevez::search {

class DayChart : public QWidget
{
    Q_OBJECT

public:
    explicit DayChart(QWidget* parent = nullptr);

    void setBars(const std::vector<DayBar>& bars);
    void clearBars();
    const std::vector<DayBar>& bars() const { return mBars; }
    QChartView* chartView() const { return mView; }
    // The hint for the bar at the index ("yyyy-mm-dd"); empty outside the page.
    QString hintFor(int index) const;
    // What a click on the bar at the index does.
    void clickBar(int index);

signals:
    void dayClicked(const QString& day);

private:
    QChartView* mView;
    QBarSeries* mSeries;
    std::vector<DayBar> mBars;
};

} // namespace vevez::search

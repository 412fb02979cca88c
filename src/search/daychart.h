#pragma once

#include "search/chronology.h"

#include <QWidget>

#include <memory>

class QGraphicsView;

// The day chart of PanelDays (chartPhotos: one bar per day with photos, newest on the
// left, on a fixed scale of 0 to 87).

namespace vevez::search {

class DayChartSurface;

class DayChart : public QWidget
{
    Q_OBJECT

public:
    explicit DayChart(QWidget* parent = nullptr);
    ~DayChart() override;

    void setBars(const std::vector<DayBar>& bars);
    void clearBars();
    const std::vector<DayBar>& bars() const { return mBars; }
    // The chart's view; null when its module could not be loaded (a note says so).
    QGraphicsView* chartView() const;
    // The hint for the bar at the index ("yyyy-mm-dd"); empty outside the page.
    QString hintFor(int index) const;
    // What a click on the bar at the index does.
    void clickBar(int index);

signals:
    void dayClicked(const QString& day);

private:
    std::unique_ptr<DayChartSurface> mSurface;
    std::vector<DayBar> mBars;
};

} // namespace vevez::search

#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class QGraphicsView;
class QWidget;

// The drawing of the day chart lives in a module of its own (libvevez-daychart), which
// the program loads the first time the days view opens: the chart library and what it
// brings need not be loaded at every start. This is all the program knows of it.

namespace vevez::search {

class DayChartSurface
{
public:
    virtual ~DayChartSurface() = default;
    // The chart's widget, a child of the parent it was made with.
    virtual QGraphicsView* view() = 0;
    // One bar a label, from the left; the value axis stays from 0 to the top given at
    // creation.
    virtual void setBars(const QStringList& labels, const QList<double>& values) = 0;
};

struct DayChartHooks
{
    double top = 0;
    std::function<void(bool over, int index)> hovered;
    std::function<void(int index)> clicked;
};

using CreateDayChartSurface = DayChartSurface* (*)(QWidget* parent, const DayChartHooks& hooks);

} // namespace vevez::search

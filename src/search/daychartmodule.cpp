// The day chart's drawing with Qt Charts, in the module the program opens the first
// time the days view is shown (see daychartsurface.h).

#include "daychartsurface.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLinearGradient>
#include <QValueAxis>

namespace vevez::search {
namespace {

// Draws one bar series with at most one bar set, a category axis holding the dates, and a hidden
// value axis fixed from 0 to hooks.top.
class ChartsSurface : public DayChartSurface
{
public:
    ChartsSurface(QWidget* parent, const DayChartHooks& hooks)
    {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setBackgroundRoundness(0);
        // In ObjectBoundingMode, (0,0)-(0,1) runs from the top to the bottom of whatever is
        // filled, whatever its size.
        QLinearGradient background(0, 0, 0, 1);
        background.setCoordinateMode(QGradient::ObjectBoundingMode);
        background.setColorAt(0, QColor(70, 70, 90));
        background.setColorAt(1, Qt::black);
        chart->setBackgroundBrush(background);
        chart->setAnimationOptions(QChart::NoAnimation);

        mSeries = new QBarSeries;
        mSeries->setObjectName(QStringLiteral("Series1"));
        mSeries->setBarWidth(0.9);
        mSeries->setLabelsVisible(false);
        chart->addSeries(mSeries);

        mDays = new QBarCategoryAxis;
        mDays->setLineVisible(false);
        mDays->setGridLineVisible(false);
        mDays->setLabelsColor(QColor(220, 220, 220));
        QFont small = mDays->labelsFont();
        small.setPixelSize(8);
        mDays->setLabelsFont(small);
        // -90 turns the labels upright under their bars.
        mDays->setLabelsAngle(-90);
        // Upright labels fit their bars; the axis would otherwise measure them lying
        // down and cut a full page's dates down to an ellipsis.
        mDays->setTruncateLabels(false);
        chart->addAxis(mDays, Qt::AlignBottom);
        mSeries->attachAxis(mDays);
        auto* scale = new QValueAxis;
        // The range stays fixed; DayChart caps the values so no bar goes past it.
        scale->setRange(0, hooks.top);
        scale->setVisible(false);
        chart->addAxis(scale, Qt::AlignLeft);
        mSeries->attachAxis(scale);

        // QChartView takes ownership of the chart, and the view is a child of the parent, so both
        // go with the parent widget.
        mView = new QChartView(chart, parent);
        mView->setObjectName(QStringLiteral("chartPhotos"));
        mView->setRenderHint(QPainter::Antialiasing, false);
        mView->setRubberBand(QChartView::NoRubberBand);
        mView->setFrameShape(QFrame::NoFrame);

        // The hooks are copied into the connections, which end with the view.
        QObject::connect(mSeries, &QBarSeries::hovered, mView,
                         [hovered = hooks.hovered](bool over, int index, QBarSet*) {
                             // The copied std::function may be empty, so it is checked before each
                             // call.
                             if (hovered)
                                 hovered(over, index);
                         });
        QObject::connect(mSeries, &QBarSeries::clicked, mView,
                         [clicked = hooks.clicked](int index, QBarSet*) {
                             if (clicked)
                                 clicked(index);
                         });
    }

    QGraphicsView* view() override { return mView; }

    void setBars(const QStringList& labels, const QList<double>& values) override
    {
        // QBarSeries::clear removes and deletes the old sets, and the axis drops its categories;
        // empty values leave a blank chart.
        mSeries->clear();
        mDays->clear();
        if (values.isEmpty())
            return;
        // There is a single set, so the index given by hovered and clicked is the category index,
        // the same as the position in DayChart's bars.
        auto* set = new QBarSet(QString());
        QLinearGradient fill(0, 0, 0, 1);
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, Qt::red);
        fill.setColorAt(1, QColor(255, 255, 128));
        set->setBrush(fill);
        set->setPen(Qt::NoPen);
        for (double value : values)
            *set << value;
        mSeries->append(set);
        mDays->append(labels);
    }

private:
    QChartView* mView = nullptr;
    QBarSeries* mSeries = nullptr;
    QBarCategoryAxis* mDays = nullptr;
};

} // namespace
} // namespace vevez::search

// extern "C" keeps the symbol name unmangled so the module loader can find vevez_create_day_chart
// by name. The caller owns the returned surface.
extern "C" Q_DECL_EXPORT vevez::search::DayChartSurface*
vevez_create_day_chart(QWidget* parent, const vevez::search::DayChartHooks& hooks)
{
    return new vevez::search::ChartsSurface(parent, hooks);
}

/*
 * Hosts the day chart, drawn by a surface made by a separately loaded module, and keeps the page's
 * bars itself so that bar indices from hover and click map back to days. When the module cannot be
 * loaded, a label takes the chart's place and setBars only stores the bars. Hover shows the bar's
 * date as a tooltip, and a click on an enabled chart emits the bar's day.
 */
#include "daychart.h"

#include "daychartsurface.h"

#include "core/modules.h"

#include <QCursor>
#include <QGraphicsView>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

namespace vevez::search {
namespace {

// The chart's module; null when it cannot be loaded.
CreateDayChartSurface SurfaceMaker()
{
    // The static means the lookup runs once per process, and its result, null included, is kept.
    static const auto create = ModuleFunction<CreateDayChartSurface>(
        "vevez-daychart", VEVEZ_DAYCHART_BUILT, "vevez_create_day_chart");
    return create;
}

} // namespace

DayChart::DayChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelDays"));
    setMinimumHeight(70);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    DayChartHooks hooks;
    hooks.top = kChartTop;
    // Leaving a bar clears the tooltip. The hooks fire only from the surface, so chartView is not
    // null here.
    hooks.hovered = [this](bool over, int index) {
        const QString hint = over ? hintFor(index) : QString();
        chartView()->setToolTip(hint);
        if (!hint.isEmpty())
            QToolTip::showText(QCursor::pos(), hint, chartView());
    };
    hooks.clicked = [this](int index) { clickBar(index); };
    if (CreateDayChartSurface create = SurfaceMaker())
        mSurface.reset(create(this, hooks));
    if (mSurface) {
        layout->addWidget(mSurface->view());
    } else {
        auto* note = new QLabel(QStringLiteral("O gráfico dos dias não pôde ser carregado."), this);
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note);
    }
}

DayChart::~DayChart() = default;

QGraphicsView* DayChart::chartView() const
{
    return mSurface ? mSurface->view() : nullptr;
}

// The bars are stored before the surface check, so bars() and hintFor work without a surface.
void DayChart::setBars(const std::vector<DayBar>& bars)
{
    mBars = bars;
    if (!mSurface)
        return;
    QStringList labels;
    QList<double> values;
    for (const DayBar& bar : mBars) {
        // A busy day fills the height; the scale is fixed so pages compare at a glance.
        values << qMin(bar.value, kChartTop);
        // left(10) drops any time part from the label.
        labels << bar.day.left(10);
    }
    mSurface->setBars(labels, values);
}

void DayChart::clearBars()
{
    setBars({});
}

QString DayChart::hintFor(int index) const
{
    if (index < 0 || index >= int(mBars.size()))
        return {};
    return mBars[size_t(index)].day.left(10);
}

void DayChart::clickBar(int index)
{
    // The enabled check is what lets ChronologyView block clicks during a listing.
    if (index >= 0 && index < int(mBars.size()) && isEnabled())
        emit dayClicked(mBars[size_t(index)].day);
}

} // namespace vevez::search

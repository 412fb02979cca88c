#include "daychart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace vevez::search {

DayChart::DayChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelDays"));
    setMinimumHeight(70);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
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

    auto* days = new QBarCategoryAxis;
    days->setLineVisible(false);
    days->setGridLineVisible(false);
    days->setLabelsColor(QColor(220, 220, 220));
    QFont small = days->labelsFont();
    small.setPixelSize(8);
    days->setLabelsFont(small);
    days->setLabelsAngle(-90);
    // Upright labels fit their bars; the axis would otherwise measure them lying down
    // and cut a full page's dates down to an ellipsis.
    days->setTruncateLabels(false);
    chart->addAxis(days, Qt::AlignBottom);
    mSeries->attachAxis(days);
    auto* scale = new QValueAxis;
    scale->setRange(0, kChartTop);
    scale->setVisible(false);
    chart->addAxis(scale, Qt::AlignLeft);
    mSeries->attachAxis(scale);

    mView = new QChartView(chart, this);
    mView->setObjectName(QStringLiteral("chartPhotos"));
    mView->setRenderHint(QPainter::Antialiasing, false);
    mView->setRubberBand(QChartView::NoRubberBand);
    mView->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);

    connect(mSeries, &QBarSeries::hovered, this, [this](bool over, int index, QBarSet*) {
        const QString hint = over ? hintFor(index) : QString();
        mView->setToolTip(hint);
        if (!hint.isEmpty())
            QToolTip::showText(QCursor::pos(), hint, mView);
    });
    connect(mSeries, &QBarSeries::clicked, this, [this](int index, QBarSet*) { clickBar(index); });
}

void DayChart::setBars(const std::vector<DayBar>& bars)
{
    mBars = bars;
    mSeries->clear();
    auto* axis = qobject_cast<QBarCategoryAxis*>(mSeries->attachedAxes().value(0));
    if (axis)
        axis->clear();
    if (mBars.empty())
        return;
    auto* set = new QBarSet(QString());
    QLinearGradient fill(0, 0, 0, 1);
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, Qt::red);
    fill.setColorAt(1, QColor(255, 255, 128));
    set->setBrush(fill);
    set->setPen(Qt::NoPen);
    QStringList labels;
    for (const DayBar& bar : mBars) {
        // A busy day fills the height; the scale is fixed so pages compare at a glance.
        *set << qMin(bar.value, kChartTop);
        labels << bar.day.left(10);
    }
    mSeries->append(set);
    if (axis)
        axis->append(labels);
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
    if (index >= 0 && index < int(mBars.size()) && isEnabled())
        emit dayClicked(mBars[size_t(index)].day);
}

} // namespace vevez::search

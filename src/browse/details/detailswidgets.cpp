/*
 * Holds the two painted widgets of the details panel and the factory for its property grids.
 * HistogramView draws three overlapping translucent RGB curves on a square-root scale, with level
 * marks from 0 to 255 below them. PreviewView fits the picture inside the widget without enlarging
 * it. The mouse wheel then zooms up to 16× around the pointer, a left drag pans while zoomed in,
 * and a double click resets the view. MakeMetadataGrid builds the two-column property and value
 * tables, with the value column editable or read-only.
 */
#include "detailswidgets.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vevez {

HistogramView::HistogramView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Histograma"));
    setMinimumHeight(60);
}

void HistogramView::setHistogram(const Histogram& histogram)
{
    mHistogram = histogram;
    // A histogram whose peak is 0 counts as empty, so paintEvent returns before it would divide by
    // a zero peak.
    mEmpty = histogram.peak() == 0;
    update();
}

void HistogramView::clear()
{
    mHistogram = {};
    mEmpty = true;
    update();
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const int labelHeight = fontMetrics().height();
    // The plot leaves a 4-pixel margin at each side and room below it for the line of level
    // labels.
    const QRectF plot(4, 2, width() - 8, height() - labelHeight - 6);
    painter.setPen(palette().mid().color());
    painter.drawRect(plot);

    // Level marks along the bottom.
    painter.setPen(palette().text().color());
    for (int level : {0, 64, 128, 192, 255}) {
        // Levels 0 to 255 are spread across the plot's width, so level 128 sits just past the
        // middle.
        const double x = plot.left() + plot.width() * level / 255.0;
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 2));
        const QString text = QString::number(level);
        const int w = fontMetrics().horizontalAdvance(text);
        // Each label is clamped so that the "0" and "255" labels stay inside the widget.
        const double left = std::clamp(x - w / 2.0, 0.0, double(width() - w));
        painter.drawText(QPointF(left, height() - 3), text);
    }
    if (mEmpty)
        return;

    // Square-root scale so that a few tall bars do not flatten the rest.
    const double peak = std::sqrt(double(mHistogram.peak()));
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiply blending darkens the areas where curves overlap, so every channel stays visible
    // through the others.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    const std::pair<const std::array<quint32, 256>*, QColor> channels[] = {
        {&mHistogram.red, QColor(230, 60, 60, 150)},
        {&mHistogram.green, QColor(60, 190, 60, 150)},
        {&mHistogram.blue, QColor(60, 90, 230, 150)}};
    for (const auto& [values, colour] : channels) {
        // Each channel is a closed shape that starts at the bottom left, follows the 256 heights
        // and returns along the bottom right. It is then filled with the channel's translucent
        // colour.
        QPainterPath path(QPointF(plot.left(), plot.bottom()));
        for (int level = 0; level < 256; ++level) {
            const double x = plot.left() + plot.width() * level / 255.0;
            const double y =
                plot.bottom() - plot.height() * std::sqrt(double((*values)[level])) / peak;
            path.lineTo(x, y);
        }
        path.lineTo(plot.right(), plot.bottom());
        path.closeSubpath();
        painter.fillPath(path, colour);
    }
}

PreviewView::PreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IEPreview"));
    setMinimumSize(40, 40);
}

void PreviewView::setPicture(const QImage& picture)
{
    mPicture = picture;
    mZoom = 1.0;
    mOffset = {};
    update();
}

// This is the scale that fits the whole picture, capped at 1 so that small pictures are never
// enlarged. For example, an 800×600 picture in a 400×400 widget gets 0.5.
double PreviewView::fitScale() const
{
    if (mPicture.isNull())
        return 1.0;
    return std::min(
        {double(width()) / mPicture.width(), double(height()) / mPicture.height(), 1.0});
}

QRectF PreviewView::pictureRect() const
{
    const double scale = fitScale() * mZoom;
    const QSizeF size(mPicture.width() * scale, mPicture.height() * scale);
    // The widget's centre, shifted by the pan offset.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + mOffset;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(90, 90, 96));
    gradient.setColorAt(1, QColor(30, 30, 34));
    painter.fillRect(rect(), gradient);
    if (mPicture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), mPicture);
}

void PreviewView::wheelEvent(QWheelEvent* event)
{
    if (mPicture.isNull())
        return;
    // Only the direction of the wheel counts: each step up multiplies the zoom by 1.25, and each
    // step down by 0.8.
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    // The zoom never goes below the fitted size (1) or above 16.
    const double zoom = std::clamp(mZoom * factor, 1.0, 16.0);
    // Keep the point under the pointer where it is.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + mOffset;
    const QPointF pointer = event->position();
    // Take a point at distance d from the centre. After the zoom it would sit at d·r from the
    // centre, where r is zoom/mZoom. Moving the offset by d·(1−r) puts it back under the pointer.
    mOffset += (pointer - centre) * (1.0 - zoom / mZoom);
    mZoom = zoom;
    // Back at the fitted size, the offset is reset so the picture is centred again.
    if (mZoom == 1.0)
        mOffset = {};
    update();
    event->accept();
}

void PreviewView::mousePressEvent(QMouseEvent* event)
{
    // The press point becomes the starting point of a pan handled in mouseMoveEvent.
    mDragStart = event->position().toPoint();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event)
{
    // Panning happens only while the left button is held and the picture is zoomed in beyond the
    // fitted size.
    if (!(event->buttons() & Qt::LeftButton) || mZoom <= 1.0)
        return;
    const QPoint now = event->position().toPoint();
    // The picture moves by the distance since the last event, and the current point becomes the
    // base for the next move.
    mOffset += now - mDragStart;
    mDragStart = now;
    update();
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent*)
{
    mZoom = 1.0;
    mOffset = {};
    update();
}

QTableWidget* MakeMetadataGrid(const char* name, int rows, int nameWidth, int valueWidth,
                               bool editable, QWidget* parent)
{
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels({QStringLiteral("Propriedade"), QStringLiteral("Valor")});
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(100, 100, 227);"
                       " color: white; padding-left: 6px; padding-top: 2px; border: 0px;"
                       " text-align: left; }"));
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->hide();
    // Each row is the font's height plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setColumnWidth(0, nameWidth);
    grid->setColumnWidth(1, valueWidth);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // In editable grids, editing starts on a double click, on the platform's edit key, or when the
    // user starts typing.
    grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < rows; ++row) {
        auto* property = new QTableWidgetItem;
        // The property column is never editable, whatever the editable flag says.
        property->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, 0, property);
        auto* value = new QTableWidgetItem;
        value->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, 1, value);
    }
    return grid;
}

} // namespace vevez

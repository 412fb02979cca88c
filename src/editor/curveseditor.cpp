/*
 * Draws colour curves in a square box over the picture's histograms, lets the user edit the points
 * of one channel, and overlays a preview of the curves on the edit view. CurvesEditor keeps a
 * ColourCurves and the current channel. Presses and keys find a point with pointAt. placeDragged
 * then rebuilds that channel's points from mOthers (the curve without the moving point) plus the
 * point at mDragIndex, repaints and emits changeCurve. CurvesPreview draws as an overlay of an
 * EditView. It caches the shown part of the picture by cache key, source rectangle and size, and
 * reruns ApplyCurves only when the tables, the selection area or that part change.
 */
#include "curveseditor.h"

#include "browse/resample/resample.h"
#include "editor/editview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vevez::editor {

namespace {

// Room for the scale captions left of and under the box.
constexpr qreal kLeftBorder = 16, kBottomBorder = 14, kTopBorder = 4, kRightBorder = 5;
// How close a press must be to a point to take it, and how far out of the box an inner
// point must be dragged to go.
constexpr qreal kReach = 6, kDropDistance = 20;
// Side in pixels of the square drawn for each control point; it also widens the clip so points on
// the box's edge show whole.
constexpr qreal kPointSize = 6;

// Channel 0 and any unknown channel are black; 1 to 3 give the red, green and blue used for curves
// and histograms.
QColor ChannelColour(int channel)
{
    switch (channel) {
    case 1:
        return QColor(215, 0, 0);
    case 2:
        return QColor(0, 150, 0);
    case 3:
        return QColor(0, 60, 230);
    default:
        return QColor(0, 0, 0);
    }
}

// Exact equality with StraightCurve(); paintEvent uses it to skip faint curves that change
// nothing.
bool IsStraight(const CurvePoints& points)
{
    return points == StraightCurve();
}

} // namespace

CurvesEditor::CurvesEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RGBCurves"));
    QFont small = font();
    small.setFamily(QStringLiteral("Tahoma"));
    small.setPointSize(7);
    setFont(small);
    // Click focus, so the click that picks a point also routes the arrow and Delete keys here.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    updateCursor();
}

void CurvesEditor::setCurves(const ColourCurves& curves)
{
    mCurves = curves;
    // The selection and drag state index the old points, so they are dropped; otherwise mSelected
    // could point past the new curve's end.
    mSelected = -1;
    mDragging = false;
    updateCursor();
    update();
    emit changeCurve();
}

void CurvesEditor::resetCurves()
{
    ColourCurves straight;
    // Goes through setCurves, so a reset also clears the selection and emits changeCurve.
    setCurves(straight);
}

void CurvesEditor::setFunctions(const ChannelFunctions& functions)
{
    // Works on a copy of the current curves so that only the functions change.
    ColourCurves curves = mCurves;
    curves.setFunctions(functions);
    setCurves(curves);
}

void CurvesEditor::setChannel(CurveChannel channel)
{
    mChannel = channel;
    // The selection indexes the old channel's points, so it is dropped; the curves are unchanged,
    // so no changeCurve is emitted.
    mSelected = -1;
    mDragging = false;
    update();
}

void CurvesEditor::setHistogramSource(const QImage& image)
{
    mHistograms = HistogramsOf(image);
    // The histograms are computed even for a null image; mHasHistograms is what stops them being
    // drawn.
    mHasHistograms = !image.isNull();
    update();
}

QRectF CurvesEditor::plotRect() const
{
    // The largest square that fits inside the borders, never under 10 px. Example: a 188x188
    // widget gives min(188-21, 188-18) = 167, a 167 px box at (16,4).
    const qreal side = std::max<qreal>(
        10, std::min(width() - kLeftBorder - kRightBorder, height() - kTopBorder - kBottomBorder));
    return QRectF(kLeftBorder, kTopBorder, side, side);
}

QPointF CurvesEditor::toWidget(const QPointF& p) const
{
    const QRectF plot = plotRect();
    // The y axis is flipped so that 0 is at the bottom. Example: in the 167 px box, curve point
    // (255,0) maps to (183,171).
    return QPointF(plot.left() + p.x() / 255 * plot.width(),
                   plot.bottom() - p.y() / 255 * plot.height());
}

QPointF CurvesEditor::toCurve(const QPointF& w) const
{
    const QRectF plot = plotRect();
    // Not clamped: a press outside the box gives values outside 0..255, and callers clamp.
    return QPointF((w.x() - plot.left()) / plot.width() * 255,
                   (plot.bottom() - w.y()) / plot.height() * 255);
}

void CurvesEditor::updateCursor()
{
    // Only Points mode is editable, so only it shows the cross.
    if (mCurves.mode() == ColourCurves::Mode::Points)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

int CurvesEditor::pointAt(const QPointF& widgetPoint) const
{
    const CurvePoints& points = mCurves.points(mChannel);
    int best = -1;
    // Starts at kReach, so nothing farther than 6 px is taken and -1 is returned.
    qreal bestDistance = kReach;
    for (int i = 0; i < int(points.size()); ++i) {
        const QPointF d = toWidget(points[size_t(i)]) - widgetPoint;
        // Chebyshev distance, so the reach is a square of ±6 px. Because of <=, the later point
        // wins a tie.
        const qreal distance = std::max(std::abs(d.x()), std::abs(d.y()));
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void CurvesEditor::removePoint(int index)
{
    CurvePoints points = mCurves.points(mChannel);
    // Ignores the -1 from a press away from any point, and never takes a channel below
    // kMinCurvePoints.
    if (index < 0 || index >= int(points.size()) || points.size() <= size_t(kMinCurvePoints))
        return;
    points.erase(points.begin() + index);
    mCurves.setPoints(mChannel, std::move(points));
    // Indices after the removed point shift, so the selection is dropped.
    mSelected = -1;
    update();
    emit changeCurve();
}

void CurvesEditor::placeDragged(const QPointF& widgetPoint)
{
    const QRectF plot = plotRect();
    // The box grown by 20 px on each side. Beyond it the point goes, but only while mOthers alone
    // still has kMinCurvePoints.
    const QRectF keep = plot.adjusted(-kDropDistance, -kDropDistance, kDropDistance, kDropDistance);
    // The curve is rebuilt from mOthers on every move, so a point dragged out and back in is
    // reinserted.
    CurvePoints points = mOthers;
    mDraggedOut = !keep.contains(widgetPoint) && mOthers.size() >= size_t(kMinCurvePoints);
    if (mDraggedOut) {
        mSelected = -1;
    } else {
        // The point stays between its neighbours, a whole value away from each.
        const int i = mDragIndex;
        // i indexes mOthers, so points[i-1] is the left neighbour and points[i] the right one, or
        // the ends 0 and 255.
        double low = i > 0 ? points[size_t(i - 1)].x() + 1 : 0;
        double high = i < int(points.size()) ? points[size_t(i)].x() - 1 : 255;
        // Neighbours at adjacent whole values (100 and 101) give low 101 above high 100, and both
        // become 100.5, the only place between them.
        if (low > high)
            low = high = (low + high) / 2;
        const QPointF c = toCurve(widgetPoint);
        mDragged = QPointF(std::clamp(std::round(c.x()), low, high),
                           std::clamp(std::round(c.y()), 0.0, 255.0));
        points.insert(points.begin() + i, mDragged);
        // The placed point stays picked, so the arrow keys act on it.
        mSelected = i;
    }
    mCurves.setPoints(mChannel, std::move(points));
    update();
    // Emitted on every move, so listeners follow the drag step by step.
    emit changeCurve();
}

void CurvesEditor::mousePressEvent(QMouseEvent* event)
{
    if (mCurves.mode() != ColourCurves::Mode::Points)
        return;
    const QPointF at = event->position();
    const int index = pointAt(at);
    // A right click removes the point under it; removePoint ignores -1.
    if (event->button() == Qt::RightButton) {
        removePoint(index);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const CurvePoints& points = mCurves.points(mChannel);
    // Pressing an existing point starts a drag without changing the curve yet; mOthers holds the
    // curve without it.
    if (index >= 0) {
        mSelected = index;
        mDragIndex = index;
        mOthers = points;
        mOthers.erase(mOthers.begin() + index);
        mDragged = points[size_t(index)];
        mDragging = true;
        mDraggedOut = false;
        update();
        return;
    }
    // A new point is added only within reach of the box and while the channel is below
    // kMaxCurvePoints.
    if (!plotRect().adjusted(-kReach, -kReach, kReach, kReach).contains(at) ||
        points.size() >= size_t(kMaxCurvePoints))
        return;
    const double x = std::clamp(std::round(toCurve(at).x()), 0.0, 255.0);
    // Inserting before the first point with x at or past the new x keeps points ordered by x when
    // they already are.
    const auto after =
        std::find_if(points.begin(), points.end(), [x](const QPointF& p) { return p.x() >= x; });
    // Too close to a point to stand beside it: that point is meant.
    for (auto near : {after, after == points.begin() ? after : after - 1}) {
        if (near != points.end() && std::abs(near->x() - x) < 1) {
            mSelected = int(near - points.begin());
            update();
            return;
        }
    }
    // placeDragged inserts the new point at this index, which emits changeCurve.
    mDragIndex = int(after - points.begin());
    mOthers = points;
    mDragging = true;
    placeDragged(at);
}

void CurvesEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (mDragging)
        placeDragged(event->position());
}

void CurvesEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (mDragging && event->button() == Qt::LeftButton) {
        mDragging = false;
        // A point still out of the box on release stays removed.
        if (mDraggedOut)
            mSelected = -1;
        mDraggedOut = false;
        update();
    }
}

void CurvesEditor::keyPressEvent(QKeyEvent* event)
{
    const CurvePoints& points = mCurves.points(mChannel);
    // Keys act only on a valid picked point in Points mode; otherwise they go to the base class
    // and on to the parent.
    if (mCurves.mode() != ColourCurves::Mode::Points || mSelected < 0 ||
        mSelected >= int(points.size())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift moves by 8 values instead of 1.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 8 : 1;
    QPointF move;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        removePoint(mSelected);
        return;
    case Qt::Key_Left:
        move = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        move = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        move = QPointF(0, step);
        break;
    case Qt::Key_Down:
        move = QPointF(0, -step);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A nudge reuses the drag path, so the same neighbour limits and 0..255 clamping apply.
    mDragIndex = mSelected;
    mOthers = points;
    mOthers.erase(mOthers.begin() + mSelected);
    placeDragged(toWidget(points[size_t(mSelected)] + move));
}

void CurvesEditor::drawHistograms(QPainter& painter, const QRectF& plot) const
{
    if (!mHasHistograms)
        return;
    // Scaled to the tallest inner bar: clipped ends (all black, all white) would flatten
    // everything else.
    quint32 top = 1;
    // top starts at 1 so that empty inner bins never divide by zero; bins 0 and 255 are left out.
    for (const auto& counts : mHistograms)
        top = std::max(top, *std::max_element(counts.begin() + 1, counts.end() - 1));
    for (int c = 0; c < 3; ++c) {
        QPainterPath path(plot.bottomLeft());
        for (int v = 0; v < 256; ++v) {
            // Capped at 1 because the end bins may exceed top.
            const double share = std::min(1.0, double(mHistograms[size_t(c)][size_t(v)]) / top);
            // Each of the 256 bins sits at its centre; bin 0 is at 0.5/256 of the width.
            const qreal x = plot.left() + (v + 0.5) / 256 * plot.width();
            // The tallest bar reaches 90% of the box.
            path.lineTo(x, plot.bottom() - share * plot.height() * 0.9);
        }
        path.lineTo(plot.bottomRight());
        path.closeSubpath();
        QColor colour = ChannelColour(c + 1);
        // Low alpha, so the three overlapping fills stay faint.
        colour.setAlpha(38);
        painter.fillPath(path, colour);
    }
}

void CurvesEditor::drawCurve(QPainter& painter, const QRectF& plot, const CurveTable* table,
                             const CurvePoints* points, const QColor& colour, qreal width) const
{
    QPainterPath path;
    // With a table, the spline is built empty and left unused.
    const CurveSpline spline(points ? *points : CurvePoints{});
    // About one sample per pixel of width, never fewer than 2. Example: a 167 px box gives 168
    // samples.
    const int steps = std::max(2, int(plot.width()));
    for (int i = 0; i <= steps; ++i) {
        const double x = 255.0 * i / steps;
        // A table is read at the rounded x; the spline is evaluated at fractional x.
        const double y = table ? (*table)[size_t(std::lround(x))] : spline.at(x);
        const QPointF p = toWidget(QPointF(x, std::clamp(y, 0.0, 255.0)));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void CurvesEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF plot = plotRect();
    // The histograms are drawn before antialiasing is turned on.
    drawHistograms(painter, plot);
    painter.setRenderHint(QPainter::Antialiasing);

    // Quarters, and the median line where a curve changes nothing.
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (int q = 1; q < 4; ++q) {
        const qreal x = plot.left() + plot.width() * q / 4, y = plot.top() + plot.height() * q / 4;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
    // The dashed diagonal is the identity curve.
    painter.drawLine(plot.bottomLeft(), plot.topRight());
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    painter.drawRect(plot);

    // The scale: along the bottom, and upright along the left.
    painter.setPen(QColor(90, 90, 90));
    const struct
    {
        int value;
        Qt::Alignment align;
    } marks[] = {{0, Qt::AlignLeft}, {128, Qt::AlignHCenter}, {255, Qt::AlignRight}};
    for (const auto& mark : marks) {
        const qreal x = plot.left() + plot.width() * mark.value / 255;
        // A 40 px caption centred on the tick, moved so that "0" starts at the box's left and
        // "255" ends at its right.
        QRectF box(x - 20, plot.bottom() + 1, 40, kBottomBorder - 1);
        if (mark.align == Qt::AlignLeft)
            box.moveLeft(x);
        else if (mark.align == Qt::AlignRight)
            box.moveRight(x);
        painter.drawText(box, int(mark.align | Qt::AlignTop), QString::number(mark.value));
        painter.save();
        painter.translate(plot.left() - kLeftBorder + 1,
                          plot.bottom() - plot.height() * mark.value / 255);
        // After rotating by -90, +x points up, so the "0" box extends up from the bottom corner
        // and the "255" box extends down from the top.
        painter.rotate(-90);
        QRectF upright(-20, 0, 40, kLeftBorder - 2);
        if (mark.align == Qt::AlignLeft)
            upright.moveLeft(0);
        else if (mark.align == Qt::AlignRight)
            upright.moveRight(0);
        painter.drawText(upright, int(mark.align | Qt::AlignVCenter), QString::number(mark.value));
        painter.restore();
    }

    // Curves are clamped to the box, but points on its edge need room for their squares.
    painter.setClipRect(plot.adjusted(-kPointSize, -kPointSize, kPointSize, kPointSize));
    if (mCurves.mode() == ColourCurves::Mode::Functions) {
        // Functions mode draws channels 1 onward from their tables, with no points and nothing to
        // edit.
        for (int c = 1; c < kCurveCount; ++c) {
            const CurveTable table = mCurves.table(CurveChannel(c));
            drawCurve(painter, plot, &table, nullptr, ChannelColour(c), 1.5);
        }
        return;
    }
    // The other curves faintly, when they change something, so the whole setting shows.
    for (int c = 0; c < kCurveCount; ++c) {
        const CurvePoints& points = mCurves.points(CurveChannel(c));
        if (CurveChannel(c) == mChannel || IsStraight(points))
            continue;
        QColor faint = ChannelColour(c);
        faint.setAlpha(90);
        drawCurve(painter, plot, nullptr, &points, faint, 1);
    }
    // The current channel is drawn last, so it lies over the faint ones.
    const CurvePoints& points = mCurves.points(mChannel);
    const QColor colour = ChannelColour(int(mChannel));
    drawCurve(painter, plot, nullptr, &points, colour, 1.5);
    // Antialiasing is turned off so the point squares are crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < int(points.size()); ++i) {
        const QPointF centre = toWidget(points[size_t(i)]);
        const QRectF box(centre.x() - kPointSize / 2, centre.y() - kPointSize / 2, kPointSize,
                         kPointSize);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(i == mSelected ? QBrush(colour) : QBrush(Qt::white));
        painter.drawRect(box);
    }
}

CurvesPreview::CurvesPreview(EditView* view) : QObject(view), mView(view)
{
    view->setOverlay([this](QPainter& painter) { draw(painter); });
}

void CurvesPreview::setLookups(const CurveLookups& lookups)
{
    mLookups = lookups;
    // The identity check is cached so draw can skip at once; mStale forces curves to be reapplied
    // even when the shown part is unchanged.
    mIdentity = lookups.isIdentity();
    mStale = true;
    if (mIdentity)
        mPreview = QImage();
    mView->update();
}

void CurvesPreview::draw(QPainter& painter)
{
    const QImage& picture = mView->picture();
    if (mIdentity || picture.isNull()) {
        mPreview = QImage();
        return;
    }
    // The same part, size and sampling the view itself draws, so the preview lies
    // exactly over it.
    const double zoom = mView->zoom();
    // Where picture pixel (0,0) lands in the view.
    const QPointF origin = mView->fromPicture(QPointF(0, 0));
    const QRectF target =
        QRectF(origin, QSizeF(picture.size()) * zoom).intersected(QRectF(mView->rect()));
    if (target.isEmpty()) {
        mPreview = QImage();
        return;
    }
    QRect pixels = target.toAlignedRect().intersected(mView->rect());
    // The picture area under those view pixels. Example: zoom 2, origin (-100,10) and pixels from
    // (0,10) give a source from (50,0).
    const QRectF source((pixels.topLeft() - origin) / zoom, QSizeF(pixels.size()) / zoom);
    const bool actualSize = std::abs(zoom - 1.0) < 1e-9;
    QRect copied;
    if (actualSize) {
        // At 100% the view copies the pixels; a part rounded past the picture's edge is
        // left to the background, as the view leaves it.
        const QRect wanted((pixels.topLeft() - origin).toPoint(), pixels.size());
        copied = wanted & picture.rect();
        // Example: rounding makes `wanted` start at x = -1; copied starts at 0, so pixels move
        // right by 1 and lose a column.
        pixels = QRect(pixels.topLeft() + (copied.topLeft() - wanted.topLeft()), copied.size());
        if (pixels.isEmpty()) {
            mPreview = QImage();
            return;
        }
    }
    // The shown part is retaken only when the picture's pixels, the source or the size change;
    // mStale then reapplies the curves.
    if (picture.cacheKey() != mShownKey || source != mSource || pixels.size() != mSize) {
        // Taken with the view's own sampling so the preview matches what it covers.
        if (actualSize)
            mShown = picture.copy(copied);
        else if (mView->filter() == ResampleFilter::None)
            mShown = PointSampledPart(picture, source, pixels.size());
        else
            mShown = ResampleRect(picture, source, pixels.size(), mView->filter());
        mShownKey = picture.cacheKey();
        mSource = source;
        mSize = pixels.size();
        mStale = true;
    }
    QRect area;
    const QRect selection = mView->selection();
    if (!selection.isEmpty()) {
        // bottomRight is inclusive, hence +1. The result is made relative to the preview's
        // top-left.
        area = QRectF(mView->fromPicture(selection.topLeft()),
                      mView->fromPicture(selection.bottomRight() + QPoint(1, 1)))
                   .toAlignedRect()
                   .translated(-pixels.topLeft());
        // A selection wholly off screen draws nothing; with no selection, area stays an empty
        // rectangle.
        area &= QRect(QPoint(0, 0), pixels.size());
        if (area.isEmpty()) {
            mPreview = QImage();
            return;
        }
    }
    if (mStale || area != mArea || mPreview.isNull()) {
        mPreview = ApplyCurves(mShown, mLookups, area);
        mArea = area;
        mStale = false;
    }
    // Kept for lastPlace.
    mPlace = pixels.topLeft();
    painter.drawImage(mPlace, mPreview);
}

} // namespace vevez::editor

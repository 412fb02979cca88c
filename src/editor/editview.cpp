/*
 * EditView is the zoomable PhotoView with three more mouse modes, chosen by setMode, and each
 * mouse handler branches on the current mode. Crop selection keeps a rectangle in picture pixels
 * and stretches it from the press point while the pointer moves. White picking reports the
 * released pixel through whitePicked. Layer moving only shifts a dashed outline while dragging,
 * then reports the whole offset once through layerMoved. Zoom mode, and the presses the other
 * modes leave, go to PhotoView, and pressed is emitted first for every press.
 */
#include "editview.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vevez::editor {

EditView::EditView(QWidget* parent) : PhotoView(parent)
{
    setObjectName(QStringLiteral("IEViewEdit"));
}

// Clearing mSelecting here means a crop drag that began before the switch does not keep stretching
// the rectangle in the new mode.
void EditView::setMode(Mode mode)
{
    mMode = mode;
    mSelecting = false;
    switch (mode) {
    case Mode::CropSelect:
        setCursor(Qt::CrossCursor);
        break;
    case Mode::PickWhite:
        setCursor(Qt::PointingHandCursor);
        break;
    case Mode::MoveLayer:
        setCursor(Qt::SizeAllCursor);
        break;
    case Mode::Zoom:
        unsetCursor();
        setZoom(zoom()); // puts the magnifier or hand back
        break;
    }
}

// A new frame cancels any drag in progress and drops its offset, so the outline is drawn at the
// given frame.
void EditView::setLayerFrame(const QRect& frame)
{
    mLayerFrame = frame;
    mDragging = false;
    mDragOffset = {};
    update();
}

void EditView::setSelection(const QRect& rect)
{
    // The rectangle is normalised and then clipped to the picture, so QRect(-5, -5, 10, 10) on a
    // 100x100 picture becomes (0, 0, 5, 5), and one lying wholly outside becomes empty and is not
    // drawn.
    mSelection = rect.normalized() & picture().rect();
    update();
}

// floor rather than truncation, so a view point just left of or above the picture, such as x =
// -0.5, gives pixel -1 and not 0, and contains() in white picking rejects it.
QPoint EditView::pixelAt(const QPointF& viewPoint) const
{
    const QPointF p = toPicture(viewPoint);
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void EditView::paintEvent(QPaintEvent* event)
{
    PhotoView::paintEvent(event);
    if (mMode == Mode::MoveLayer && !mLayerFrame.isEmpty()) {
        // The layer's outline, following the pointer while it is dragged; the picture
        // itself is combined again once, when the drag ends.
        QPainter painter(this);
        const QRect frame = mLayerFrame.translated(mDragOffset);
        // QRect's bottomRight is the last pixel inside, so adding (1, 1) reaches that pixel's far
        // edge and the outline encloses the whole last row and column.
        const QRectF shown(fromPicture(frame.topLeft()),
                           fromPicture(frame.bottomRight() + QPoint(1, 1)));
        painter.setPen(QPen(QColor(255, 210, 0), 2, Qt::DashLine));
        // The 2-pixel pen is centred on the path, so insetting by 1 keeps the stroke inside the
        // shown area.
        painter.drawRect(shown.adjusted(1, 1, -1, -1));
    }
    if (mSelection.isEmpty())
        return;
    QPainter painter(this);
    const QRectF shown(fromPicture(mSelection.topLeft()),
                       fromPicture(mSelection.bottomRight() + QPoint(1, 1)));
    // A white dashed frame with a black dotted one a pixel inside it, so the selection shows on
    // both light and dark parts.
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(shown.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(shown.adjusted(1, 1, -2, -2));
}

void EditView::mousePressEvent(QMouseEvent* event)
{
    // Emitted for every button and in every mode, including Zoom.
    emit pressed(event->button());
    if (mMode == Mode::CropSelect && event->button() == Qt::LeftButton) {
        setFocus();
        mSelecting = true;
        mAnchor = pixelAt(event->position());
        // The press alone selects the single pixel under it; moves stretch the rectangle from this
        // anchor.
        setSelection(QRect(mAnchor, QSize(1, 1)));
        return;
    }
    if (mMode == Mode::PickWhite) {
        setFocus();
        return;
    }
    if (mMode == Mode::MoveLayer) {
        setFocus();
        if (event->button() == Qt::LeftButton) {
            mDragging = true;
            mDragStart = pixelAt(event->position());
            mDragOffset = {};
        }
        return;
    }
    // Reached in Zoom mode, and in crop mode for buttons other than the left one.
    PhotoView::mousePressEvent(event);
}

void EditView::mouseMoveEvent(QMouseEvent* event)
{
    if (mMode == Mode::CropSelect) {
        if (mSelecting)
            setSelection(QRect(mAnchor, pixelAt(event->position())));
        return;
    }
    if (mMode == Mode::PickWhite)
        return;
    if (mMode == Mode::MoveLayer) {
        if (mDragging) {
            // Only the outline moves while dragging: the offset is from the press pixel, and
            // nothing is emitted until release.
            mDragOffset = pixelAt(event->position()) - mDragStart;
            update();
        }
        return;
    }
    PhotoView::mouseMoveEvent(event);
}

void EditView::mouseReleaseEvent(QMouseEvent* event)
{
    if (mMode == Mode::CropSelect) {
        if (mSelecting && event->button() == Qt::LeftButton) {
            mSelecting = false;
            // QRect(topLeft, bottomRight) includes both corners, so a release on the press pixel
            // gives 1x1, which is dropped, while one pixel further gives 1x2, which is kept.
            const QRect rect = QRect(mAnchor, pixelAt(event->position())).normalized();
            // A click without a drag selects nothing.
            setSelection(rect.width() > 1 || rect.height() > 1 ? rect : QRect());
        }
        return;
    }
    if (mMode == Mode::PickWhite) {
        if (event->button() == Qt::LeftButton) {
            const QPoint pixel = pixelAt(event->position());
            // A release outside the picture emits nothing.
            if (picture().rect().contains(pixel))
                emit whitePicked(pixel);
        }
        return;
    }
    if (mMode == Mode::MoveLayer) {
        if (mDragging && event->button() == Qt::LeftButton) {
            mDragging = false;
            // The offset is taken again from the release point, and the outline is reset to the
            // frame before emitting; a drag that returns to its start emits nothing.
            const QPoint offset = pixelAt(event->position()) - mDragStart;
            mDragOffset = {};
            update();
            if (!offset.isNull())
                emit layerMoved(offset);
        }
        return;
    }
    PhotoView::mouseReleaseEvent(event);
}

} // namespace vevez::editor

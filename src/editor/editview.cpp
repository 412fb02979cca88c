#include "editview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vevez::editor {

namespace {

// Above this many mask pixels the border is traced on a reduced mask: a noisy area of a
// large photo would otherwise give millions of tiny edges to draw.
constexpr qint64 kOutlineDetail = 2000 * 2000;

} // namespace

EditView::EditView(QWidget* parent) : PhotoView(parent)
{
    setObjectName(QStringLiteral("IEViewEdit"));
}

void EditView::setMode(Mode mode)
{
    if (mPainting && mode != Mode::Paint) {
        mPainting = false;
        emit strokeReleased({});
    }
    mMode = mode;
    mSelecting = false;
    switch (mode) {
    case Mode::CropSelect:
    case Mode::Paint:
    case Mode::SelectCircle:
        setCursor(Qt::CrossCursor);
        break;
    case Mode::SelectArea:
        setCursor(Qt::PointingHandCursor);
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

void EditView::setLayerFrame(const QRect& frame)
{
    mLayerFrame = frame;
    mDragging = false;
    mDragOffset = {};
    update();
}

void EditView::setSelection(const QRect& rect)
{
    setSelectionArea(Selection::rectangle(rect.normalized() & picture().rect()));
}

void EditView::setSelectionArea(const Selection& area)
{
    mArea = area.clipped(picture().rect());
    makeOutline();
    update();
}

void EditView::makeOutline()
{
    mOutline.clear();
    const QImage& mask = mArea.mask();
    if (mArea.isEmpty() || mask.isNull())
        return;
    const qint64 pixels = qint64(mask.width()) * mask.height();
    const int step = pixels > kOutlineDetail
                         ? int(std::ceil(std::sqrt(double(pixels) / double(kOutlineDetail))))
                         : 1;
    const int w = (mask.width() + step - 1) / step, h = (mask.height() + step - 1) / step;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask.constScanLine(y * step)[x * step] >= 128;
    };
    const QPointF origin = mArea.bounds().topLeft();
    // Horizontal borders (above each row) and vertical ones (left of each column), each
    // run of border pixels joined into one line.
    for (int y = 0; y <= h; ++y) {
        int start = -1;
        for (int x = 0; x <= w; ++x) {
            const bool edge = x < w && in(x, y) != in(x, y - 1);
            if (edge && start < 0)
                start = x;
            if (!edge && start >= 0) {
                mOutline.emplace_back(origin + QPointF(start * step, y * step),
                                      origin + QPointF(x * step, y * step));
                start = -1;
            }
        }
    }
    for (int x = 0; x <= w; ++x) {
        int start = -1;
        for (int y = 0; y <= h; ++y) {
            const bool edge = y < h && in(x, y) != in(x - 1, y);
            if (edge && start < 0)
                start = y;
            if (!edge && start >= 0) {
                mOutline.emplace_back(origin + QPointF(x * step, start * step),
                                      origin + QPointF(x * step, y * step));
                start = -1;
            }
        }
    }
}

QPoint EditView::pixelAt(const QPointF& viewPoint) const
{
    const QPointF p = toPicture(viewPoint);
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void EditView::setOverlay(std::function<void(QPainter&)> overlay)
{
    mOverlay = std::move(overlay);
    update();
}

void EditView::paintEvent(QPaintEvent* event)
{
    PhotoView::paintEvent(event);
    QPainter painter(this);
    if (mOverlay)
        mOverlay(painter);
    if (mMode == Mode::MoveLayer && !mLayerFrame.isEmpty()) {
        // The layer's outline, following the pointer while it is dragged; the picture
        // itself is combined again once, when the drag ends.
        const QRect frame = mLayerFrame.translated(mDragOffset);
        const QRectF shown(fromPicture(frame.topLeft()),
                           fromPicture(frame.bottomRight() + QPoint(1, 1)));
        painter.setPen(QPen(QColor(255, 210, 0), 2, Qt::DashLine));
        painter.drawRect(shown.adjusted(1, 1, -1, -1));
    }
    if (mArea.isEmpty())
        return;
    if (mArea.mask().isNull()) {
        const QRect bounds = mArea.bounds();
        const QRectF shown(fromPicture(bounds.topLeft()),
                           fromPicture(bounds.bottomRight() + QPoint(1, 1)));
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(shown.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(shown.adjusted(1, 1, -2, -2));
        return;
    }
    std::vector<QLineF> shown;
    shown.reserve(mOutline.size());
    for (const QLineF& line : mOutline)
        shown.emplace_back(fromPicture(line.p1()), fromPicture(line.p2()));
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.drawLines(shown.data(), int(shown.size()));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLines(shown.data(), int(shown.size()));
}

void EditView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button());
    const bool left = event->button() == Qt::LeftButton;
    switch (mMode) {
    case Mode::CropSelect:
    case Mode::SelectCircle:
        if (!left)
            return;
        setFocus();
        mSelecting = true;
        mAnchor = pixelAt(event->position());
        mAreaAtPress = mMode == Mode::SelectCircle ? mArea : Selection();
        if (mMode == Mode::CropSelect)
            setSelection(QRect(mAnchor, QSize(1, 1)));
        return;
    case Mode::Paint:
        setFocus();
        if (left && !mPainting) {
            mPainting = true;
            emit strokePressed(toPicture(event->position()));
        }
        return;
    case Mode::SelectArea:
    case Mode::PickWhite:
        setFocus();
        return;
    case Mode::MoveLayer:
        setFocus();
        if (left) {
            mDragging = true;
            mDragStart = pixelAt(event->position());
            mDragOffset = {};
        }
        return;
    case Mode::Zoom:
        break;
    }
    PhotoView::mousePressEvent(event);
}

void EditView::mouseMoveEvent(QMouseEvent* event)
{
    switch (mMode) {
    case Mode::CropSelect:
        if (mSelecting)
            setSelection(QRect(mAnchor, pixelAt(event->position())));
        return;
    case Mode::SelectCircle:
        if (mSelecting) {
            const QRect box = QRect(mAnchor, pixelAt(event->position())).normalized();
            setSelectionArea(mAreaAtPress.united(Selection::ellipse(box)));
        }
        return;
    case Mode::Paint:
        if (mPainting)
            emit strokeMoved(toPicture(event->position()));
        return;
    case Mode::SelectArea:
    case Mode::PickWhite:
        return;
    case Mode::MoveLayer:
        if (mDragging) {
            mDragOffset = pixelAt(event->position()) - mDragStart;
            update();
        }
        return;
    case Mode::Zoom:
        break;
    }
    PhotoView::mouseMoveEvent(event);
}

void EditView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    switch (mMode) {
    case Mode::CropSelect:
    case Mode::SelectCircle:
        if (mSelecting && left) {
            mSelecting = false;
            const QRect rect = QRect(mAnchor, pixelAt(event->position())).normalized();
            const bool dragged = rect.width() > 1 || rect.height() > 1;
            // A click without a drag selects nothing; circles add up until then, one
            // for each eye.
            if (mMode == Mode::CropSelect)
                setSelection(dragged ? rect : QRect());
            else
                setSelectionArea(dragged ? mAreaAtPress.united(Selection::ellipse(rect))
                                         : Selection());
        }
        return;
    case Mode::Paint:
        if (mPainting && left) {
            mPainting = false;
            emit strokeReleased(toPicture(event->position()));
        }
        return;
    case Mode::SelectArea:
        if (left) {
            const QPoint pixel = pixelAt(event->position());
            setSelectionArea(picture().rect().contains(pixel)
                                 ? Selection::similarArea(picture(), pixel, kDefaultWandTolerance)
                                 : Selection());
        }
        return;
    case Mode::PickWhite:
        if (left) {
            const QPoint pixel = pixelAt(event->position());
            if (picture().rect().contains(pixel))
                emit whitePicked(pixel);
        }
        return;
    case Mode::MoveLayer:
        if (mDragging && left) {
            mDragging = false;
            const QPoint offset = pixelAt(event->position()) - mDragStart;
            mDragOffset = {};
            update();
            if (!offset.isNull())
                emit layerMoved(offset);
        }
        return;
    case Mode::Zoom:
        break;
    }
    PhotoView::mouseReleaseEvent(event);
}

} // namespace vevez::editor

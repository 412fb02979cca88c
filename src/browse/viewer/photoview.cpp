/*
 * Draws one picture scaled by mZoom and placed by mScroll, or centred on any axis where it is
 * smaller than the view. Painting has three paths: at 100% the pixels are copied straight across;
 * a fitted copy whose size matches the rounded scaled size is drawn as it is; otherwise only the
 * visible part is resampled with the filter and kept in mCache. The cache is reused until its
 * source rectangle, size, zoom or filter changes. A new picture, a new filter or a resize drops
 * the cache, while updatePictureRect patches only the affected part of it. Clicks and the wheel
 * zoom around the pointer at or below 100%; above 100% they only scroll.
 */
#include "photoview.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vevez {
namespace {

// Each click or wheel notch multiplies or divides the zoom by this, e.g. 0.5 becomes 0.625, and
// every zoom is clamped to the range below.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 32.0;

// The magnifier with a plus, for "click to zoom in".
QCursor magnifierCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    p.drawLine(QPointF(12, 8), QPointF(12, 16));
    // The hotspot is the centre of the lens circle.
    return QCursor(pixmap, 12, 12);
}

} // namespace

PhotoView::PhotoView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    updateCursor();
}

void PhotoView::setPicture(const QImage& picture, const QImage& fitted)
{
    mPicture = picture;
    mFitted = fitted;
    mCache = QImage();
    mScroll = {};
    clampScroll();
    update();
}

void PhotoView::replacePicture(const QImage& picture)
{
    setPicture(picture);
}

void PhotoView::updatePictureRect(const QPoint& at, const QImage& pixels)
{
    // Parts of `pixels` outside the picture are dropped: at (-5, 0) with a 10x10 patch, area
    // covers x 0..4 and copying starts at patch column 5.
    const QRect area = QRect(at, pixels.size()) & mPicture.rect();
    if (area.isEmpty())
        return;
    const QImage patch =
        pixels.format() == mPicture.format() ? pixels : pixels.convertToFormat(mPicture.format());
    const int bytes = patch.depth() / 8;
    // Copies row by row into the picture's own scanlines, so the picture is changed in place.
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(mPicture.scanLine(y) + area.left() * bytes,
                    patch.constScanLine(y - at.y()) + (area.left() - at.x()) * bytes,
                    size_t(area.width()) * size_t(bytes));
    mFitted = QImage(); // a reduced copy made ahead no longer matches

    // How far a changed pixel shows through the filter's kernel, in picture pixels.
    const double reach = FilterSupport(mFilter) * std::max(1.0, 1.0 / std::min(mZoom, 1.0)) + 2;
    if (!mCache.isNull() && mCacheSource.width() > 0 && mCacheSource.height() > 0) {
        // Redo that part of the scaled cache, from a piece of the picture just large
        // enough for it.
        const double sx = mCacheSize.width() / mCacheSource.width();
        const double sy = mCacheSize.height() / mCacheSource.height();
        const QRectF changed = QRectF(area).adjusted(-reach, -reach, reach, reach);
        // The cache pixel range covered by the widened change, clamped to the cache.
        const int tx0 = std::max(0, int(std::floor((changed.left() - mCacheSource.left()) * sx)));
        const int ty0 = std::max(0, int(std::floor((changed.top() - mCacheSource.top()) * sy)));
        const int tx1 = std::min(mCacheSize.width(),
                                 int(std::ceil((changed.right() - mCacheSource.left()) * sx)));
        const int ty1 = std::min(mCacheSize.height(),
                                 int(std::ceil((changed.bottom() - mCacheSource.top()) * sy)));
        if (tx1 > tx0 && ty1 > ty0) {
            // That range mapped back to picture coordinates.
            const QRectF source(mCacheSource.left() + tx0 / sx, mCacheSource.top() + ty0 / sy,
                                (tx1 - tx0) / sx, (ty1 - ty0) / sy);
            // The piece is widened again by the reach so the kernel has its neighbours, and it is
            // copied out so that only a small image is resampled.
            const QRect piece =
                source.adjusted(-reach, -reach, reach, reach).toAlignedRect() & mPicture.rect();
            const QImage part =
                ResampleRect(mPicture.copy(piece), source.translated(-QPointF(piece.topLeft())),
                             QSize(tx1 - tx0, ty1 - ty0), mFilter);
            if (!part.isNull()) {
                QPainter painter(&mCache);
                // Source mode makes the new part replace the cached pixels instead of blending
                // over them.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(QPoint(tx0, ty0), part);
            }
        }
    }
    // The repaint area in view coordinates, one pixel larger on each side to cover rounding.
    const QRectF reached = QRectF(area).adjusted(-reach, -reach, reach, reach);
    update(QRectF(fromPicture(reached.topLeft()), fromPicture(reached.bottomRight()))
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
}

void PhotoView::clear()
{
    setPicture(QImage());
}

void PhotoView::setFilter(ResampleFilter filter)
{
    mFilter = filter;
    mCache = QImage();
    update();
}

void PhotoView::setZoom(double zoom)
{
    zoomAround(zoom, QPointF(width() / 2.0, height() / 2.0));
}

void PhotoView::fit()
{
    if (mPicture.isNull() || width() <= 0 || height() <= 0)
        return;
    // A 4000x2000 picture in an 800x600 view gives min(0.2, 0.3) = 0.2; a 400x300 picture gives
    // 2.0, so it is enlarged.
    const double zoom = std::min(static_cast<double>(width()) / mPicture.width(),
                                 static_cast<double>(height()) / mPicture.height());
    mZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    mScroll = {};
    updateCursor();
    update();
    emit zoomChanged(mZoom);
}

QSizeF PhotoView::scaledSize() const
{
    return QSizeF(mPicture.width() * mZoom, mPicture.height() * mZoom);
}

QPointF PhotoView::imageOrigin() const
{
    const QSizeF s = scaledSize();
    // Smaller than the view: centred; larger: placed by the scroll position.
    const double x = s.width() < width() ? (width() - s.width()) / 2.0 : -mScroll.x();
    const double y = s.height() < height() ? (height() - s.height()) / 2.0 : -mScroll.y();
    return {x, y};
}

void PhotoView::clampScroll()
{
    const QSizeF s = scaledSize();
    // The scroll stays between 0 and the overhang of the scaled picture; it is 0 on any axis where
    // the picture fits.
    mScroll.setX(std::clamp(mScroll.x(), 0.0, std::max(0.0, s.width() - width())));
    mScroll.setY(std::clamp(mScroll.y(), 0.0, std::max(0.0, s.height() - height())));
}

void PhotoView::zoomAround(double zoom, const QPointF& at)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (mPicture.isNull()) {
        mZoom = zoom;
        updateCursor();
        emit zoomChanged(mZoom);
        return;
    }
    // Keep the picture point under `at` where it is.
    const QPointF origin = imageOrigin();
    // Example: at (100,100) with origin (0,0) and zoom 1, the picture point is (100,100); at zoom
    // 1.25 the scroll becomes (25,25), so the point is still drawn at 100.
    const QPointF picturePoint = (at - origin) / mZoom;
    mZoom = zoom;
    mScroll = picturePoint * mZoom - at;
    clampScroll();
    updateCursor();
    update();
    emit zoomChanged(mZoom);
}

void PhotoView::updateCursor()
{
    // The small tolerance lets a zoom that should be exactly 100% count as 100% despite rounding.
    if (mZoom > 1.0 + 1e-9) {
        setCursor(Qt::OpenHandCursor);
    } else {
        static const QCursor magnifier = magnifierCursor();
        setCursor(magnifier);
    }
}

void PhotoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clampScroll();
    // The visible part has changed, so the scaled part is made again on the next paint.
    mCache = QImage();
}

void PhotoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, Qt::black);
    background.setColorAt(1, QColor(0, 0, 64));
    painter.fillRect(rect(), background);
    if (mPicture.isNull())
        return;

    const QPointF origin = imageOrigin();
    const QRectF target = QRectF(origin, scaledSize()).intersected(QRectF(rect()));
    if (target.isEmpty())
        return;
    const QRect targetPixels = target.toAlignedRect().intersected(rect());
    // At 100% no resampling is needed.
    if (std::abs(mZoom - 1.0) < 1e-9) {
        painter.drawImage(targetPixels.topLeft(), mPicture,
                          QRect((targetPixels.topLeft() - origin).toPoint(), targetPixels.size()));
        return;
    }
    const QSize whole(static_cast<int>(std::lround(mPicture.width() * mZoom)),
                      static_cast<int>(std::lround(mPicture.height() * mZoom)));
    // The fitted copy is used only when its size equals the rounded scaled size; it is drawn at
    // the origin and clipped by the painter.
    if (!mFitted.isNull() && mFitted.size() == whole) {
        painter.drawImage(origin, mFitted);
        return;
    }
    const QRectF source((targetPixels.topLeft() - origin) / mZoom,
                        QSizeF(targetPixels.size()) / mZoom);
    if (mCache.isNull() || mCacheSource != source || mCacheSize != targetPixels.size() ||
        mCacheZoom != mZoom || mCacheFilter != mFilter) {
        // Only the visible rectangle is resampled, never the whole picture.
        mCache = ResampleRect(mPicture, source, targetPixels.size(), mFilter);
        mCacheSource = source;
        mCacheSize = targetPixels.size();
        mCacheZoom = mZoom;
        mCacheFilter = mFilter;
    }
    painter.drawImage(targetPixels.topLeft(), mCache);
}

void PhotoView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    mPressPos = event->position().toPoint();
    mPressScroll = mScroll;
    mDragging = false;
    if (mZoom > 1.0 + 1e-9)
        setCursor(Qt::ClosedHandCursor);
}

void PhotoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    const QPoint delta = event->position().toPoint() - mPressPos;
    // A move under 4 pixels (Manhattan distance) still counts as a click; once dragging has
    // started it continues until the button is released.
    if (!mDragging && delta.manhattanLength() < 4)
        return;
    mDragging = true;
    // The offset is taken from the press position, so the scroll follows the pointer without
    // drift.
    mScroll = mPressScroll - QPointF(delta);
    clampScroll();
    update();
}

void PhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = !mDragging;
    mDragging = false;
    updateCursor();
    // Above 100% the mouse only scrolls.
    if (!click || mZoom > 1.0 + 1e-9)
        return;
    if (event->button() == Qt::LeftButton)
        zoomAround(mZoom * kZoomStep, event->position());
    else if (event->button() == Qt::RightButton)
        zoomAround(mZoom / kZoomStep, event->position());
}

void PhotoView::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units, so smaller deltas give 0 steps and are ignored. Example: 240 gives 2
    // steps, zooming by 1.5625, or scrolling up 120 pixels above 100%.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    if (mZoom > 1.0 + 1e-9) { // scrolling only
        mScroll.ry() -= steps * 60;
        clampScroll();
        update();
        return;
    }
    zoomAround(mZoom * std::pow(kZoomStep, steps), event->position());
}

void PhotoView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Other keys go on to the base class.
        emit keyPressed(event->key());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vevez

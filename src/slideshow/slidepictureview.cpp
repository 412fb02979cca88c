/*
 * Shows one picture composed on a black canvas the size of the widget, and animates transitions
 * from what is on screen to a new picture. runTransition captures the current frame, composes the
 * target canvas and starts three clocks. mTick asks for repaints at the display's rate, mClock
 * measures elapsed time, and the single-shot mEnd ends a transition that no paint finished. Each
 * paint takes its progress from elapsed time, not from a frame count, so a slow frame makes the
 * next one skip ahead. Resizing or setting a picture abandons a running transition.
 */
#include "slidepictureview.h"

#include "transitions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vevez::slideshow {

SlidePictureView::SlidePictureView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    mTick.setTimerType(Qt::PreciseTimer);
    connect(&mTick, &QTimer::timeout, this, [this] { update(); });
    mEnd.setSingleShot(true);
    // Armed for duration + 100 ms. If a paint already ended the transition, mActive is false and
    // nothing happens. If the clock says it is not yet due, it re-arms for the rest: duration 2000
    // and 1995 elapsed gives 6 ms.
    connect(&mEnd, &QTimer::timeout, this, [this] {
        if (!mActive)
            return;
        if (progress() < 1) {
            mEnd.start(int(mDurationMs - mClock.elapsed()) + 1);
            return;
        }
        finishTransition();
        emit transitionFinished();
    });
}

void SlidePictureView::setFitToView(bool fit)
{
    if (mFit == fit)
        return;
    mFit = fit;
    mCanvas = canvasFor(mPicture);
    update();
}

QImage SlidePictureView::canvasFor(const QImage& picture) const
{
    // expandedTo keeps the canvas at least 1x1 when the widget has no size yet.
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (picture.isNull())
        return canvas;
    QSize target = picture.size();
    // A 400x300 picture in a 266x170 view is too wide. It is scaled to 226x170 and placed at (20,
    // 0).
    if (mFit || target.width() > canvas.width() || target.height() > canvas.height())
        target.scale(canvas.size(), Qt::KeepAspectRatio);
    const QRect place(
        QPoint((canvas.width() - target.width()) / 2, (canvas.height() - target.height()) / 2),
        target);
    QPainter painter(&canvas);
    // A picture at its own size is copied pixel for pixel, with no smoothing.
    if (target == picture.size()) {
        painter.drawImage(place.topLeft(), picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, picture);
    }
    return canvas;
}

void SlidePictureView::setPicture(const QImage& picture)
{
    if (mActive)
        finishTransition();
    mPicture = picture;
    mCanvas = canvasFor(picture);
    update();
}

QImage SlidePictureView::screenFrame() const
{
    if (mActive && !mFrame.isNull())
        return mFrame;
    // A canvas composed at an older widget size is recomposed rather than returned.
    return mCanvas.size() == size() ? mCanvas : canvasFor(mPicture);
}

void SlidePictureView::runTransition(const QImage& picture, int effect, int durationMs)
{
    // Captured before finishTransition clears mFrame, so an interrupted transition continues from
    // the frame that was visible.
    QImage from = screenFrame();
    if (mActive)
        finishTransition();
    mPicture = picture;
    mCanvas = canvasFor(picture);
    mEffect = effect;
    // With no effect, or a from-frame of another size, the picture shows at once.
    // transitionFinished is still emitted, synchronously, so a caller waiting on it goes on.
    if (effect <= 0 || from.size() != mCanvas.size()) {
        update();
        emit transitionFinished();
        return;
    }
    mFrom = std::move(from);
    mTo = mCanvas;
    mDurationMs = std::max(1, durationMs);
    mActive = true;
    ++mStats.transitions;
    const double hz = screen() ? screen()->refreshRate() : 60.0;
    // No screen, or a refresh rate outside 10 ... 500 Hz, counts as 60. At 60 Hz a 1000 ms
    // transition expects 60 frames, with a tick every 16 ms.
    const double rate = hz >= 10 && hz <= 500 ? hz : 60.0;
    mStats.expectedFrames += int(std::lround(mDurationMs * rate / 1000.0));
    mTick.start(std::max(1, int(std::floor(1000.0 / rate))));
    mClock.start();
    mEnd.start(mDurationMs + 100);
    update();
}

double SlidePictureView::progress() const
{
    // mDurationMs is never zero: it starts at 1 and runTransition keeps it at least 1.
    return std::clamp(double(mClock.elapsed()) / mDurationMs, 0.0, 1.0);
}

void SlidePictureView::finishTransition()
{
    mActive = false;
    mTick.stop();
    mEnd.stop();
    mFrom = QImage();
    mTo = QImage();
    mFrame = QImage();
    update();
}

void SlidePictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (mActive) {
        const double p = progress();
        if (p >= 1) {
            // After clearing the state this paint falls through and draws the target canvas.
            finishTransition();
            // Tell after this paint; the listener may start the next transition.
            QMetaObject::invokeMethod(this, &SlidePictureView::transitionFinished,
                                      Qt::QueuedConnection);
        } else {
            RenderTransitionInto(&mFrame, mEffect, mFrom, mTo, p);
            ++mStats.frames;
            painter.drawImage(0, 0, mFrame);
            return;
        }
    }
    // Recomposed when the widget's size changed since the canvas was made.
    if (mCanvas.size() != size())
        mCanvas = canvasFor(mPicture);
    painter.drawImage(0, 0, mCanvas);
}

void SlidePictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The transition images have the old size, so the transition is dropped and mEnd is stopped
    // with it.
    if (mActive)
        finishTransition();
    mCanvas = canvasFor(mPicture);
}

void SlidePictureView::mousePressEvent(QMouseEvent* event)
{
    // Left clicks are reported, and every press is still passed to QWidget.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

} // namespace vevez::slideshow

#pragma once

#include "browse/resample/resample.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

// A zoomable view of one picture: drawn with the chosen resampling filter whenever the
// zoom is not 100%, on a black-to-dark-blue background. Below 100% a click zooms in
// (right click zooms out) and a drag scrolls; above 100% the mouse only scrolls.

namespace vevez {

class PhotoView : public QWidget
{
    Q_OBJECT

public:
    explicit PhotoView(QWidget* parent = nullptr);

    // Shows a new picture at the current zoom. `fitted` may hold the picture already
    // reduced for the current view size (made ahead of time); it is used when it matches.
    void setPicture(const QImage& picture, const QImage& fitted = {});
    // Replaces the picture with a changed copy of itself (rotated, adjusted).
    void replacePicture(const QImage& picture);
    // Puts `pixels` over the picture with its top-left at `at` and redraws only where that
    // shows: a brush changes a little at a time of a large photo, and neither the whole
    // picture nor the whole scaled view is made again for it.
    void updatePictureRect(const QPoint& at, const QImage& pixels);
    const QImage& picture() const { return mPicture; }
    void clear();

    void setFilter(ResampleFilter filter);
    ResampleFilter filter() const { return mFilter; }

    double zoom() const { return mZoom; } // 1.0 = 100%
    void setZoom(double zoom);
    // The zoom that shows the whole picture (enlarging a small one).
    void fit();

    // A point of the view in picture pixels, and back (tools that work on the picture).
    QPointF toPicture(const QPointF& viewPoint) const
    {
        return (viewPoint - imageOrigin()) / mZoom;
    }
    QPointF fromPicture(const QPointF& picturePoint) const
    {
        return picturePoint * mZoom + imageOrigin();
    }

signals:
    void zoomChanged(double zoom);
    // The arrow keys, which the window uses to step through its photos.
    void keyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF scaledSize() const;
    QPointF imageOrigin() const; // where the picture's top-left lands in the view
    void clampScroll();
    void zoomAround(double zoom, const QPointF& at);
    void updateCursor();

    QImage mPicture;
    QImage mFitted;
    double mZoom = 1.0;
    ResampleFilter mFilter = ResampleFilter::None;
    QPointF mScroll; // top-left of the visible part, in scaled pixels
    QPoint mPressPos;
    QPointF mPressScroll;
    bool mDragging = false;
    // The last drawn scaled part, reused while nothing changed.
    QImage mCache;
    QRectF mCacheSource;
    QSize mCacheSize;
    double mCacheZoom = 0;
    ResampleFilter mCacheFilter = ResampleFilter::None;
};

} // namespace vevez

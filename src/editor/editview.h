#pragma once

#include "browse/viewer/photoview.h"

#include <QRect>

// The editor's working view: the zoomable photo view with more ways for the mouse to
// work, besides zooming and scrolling: dragging the rectangle to crop to, picking the
// pixel that should be white, and dragging the current layer to another place.

namespace vevez::editor {

class EditView : public PhotoView
{
    Q_OBJECT

public:
    enum class Mode { Zoom, CropSelect, PickWhite, MoveLayer };

    explicit EditView(QWidget* parent = nullptr);

    Mode mode() const { return mMode; }
    void setMode(Mode mode);

    // The dragged rectangle in picture pixels; empty when there is none.
    QRect selection() const { return mSelection; }
    void setSelection(const QRect& rect);
    void clearSelection() { setSelection({}); }

    // Where the current layer lies over the picture, outlined while moving layers.
    void setLayerFrame(const QRect& frame);
    QRect layerFrame() const { return mLayerFrame; }

signals:
    // A press anywhere on the view, before it does its own work.
    void pressed(Qt::MouseButton button);
    // The left button was released over this picture pixel in white-point picking.
    void whitePicked(const QPoint& pixel);
    // A drag of the current layer ended: it should move by `offset` picture pixels.
    void layerMoved(const QPoint& offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pixelAt(const QPointF& viewPoint) const;

    Mode mMode = Mode::Zoom;
    QRect mSelection;
    QPoint mAnchor;
    bool mSelecting = false;
    QRect mLayerFrame;
    QPoint mDragStart, mDragOffset;
    bool mDragging = false;
};

} // namespace vevez::editor

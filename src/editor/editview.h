#pragma once

#include "browse/viewer/photoview.h"
#include "editor/selection.h"

#include <QLineF>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;

// The editor's working view: the zoomable photo view with more ways for the mouse to
// work, besides zooming and scrolling: dragging the rectangle to crop to, picking the
// pixel that should be white, dragging the current layer to another place, painting with
// the brush, and selecting an area of similar colour or circles (the eyes to correct).

namespace vevez::editor {

class EditView : public PhotoView
{
    Q_OBJECT

public:
    enum class Mode { Zoom, CropSelect, PickWhite, MoveLayer, Paint, SelectArea, SelectCircle };

    explicit EditView(QWidget* parent = nullptr);

    Mode mode() const { return mMode; }
    void setMode(Mode mode);

    // The selection's bounds in picture pixels; empty when there is none.
    QRect selection() const { return mArea.bounds(); }
    void setSelection(const QRect& rect);
    void clearSelection() { setSelection({}); }
    // The selection with its soft edges (a circle, an area of similar colour).
    const Selection& selectionArea() const { return mArea; }
    void setSelectionArea(const Selection& area);

    // Drawn over the picture, under the selection: the colour-curves preview.
    void setOverlay(std::function<void(QPainter&)> overlay);
    // Where the current layer lies over the picture, outlined while moving layers.
    void setLayerFrame(const QRect& frame);
    QRect layerFrame() const { return mLayerFrame; }

signals:
    // A press anywhere on the view, before it does its own work.
    void pressed(Qt::MouseButton button);
    // The left button was released over this picture pixel in white-point picking.
    void whitePicked(const QPoint& pixel);
    // Painting: the left button went down, the pointer moved with it down, it came up
    // (points in picture pixels, not rounded).
    void strokePressed(const QPointF& point);
    void strokeMoved(const QPointF& point);
    void strokeReleased(const QPointF& point);
    // A drag of the current layer ended: it should move by `offset` picture pixels.
    void layerMoved(const QPoint& offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pixelAt(const QPointF& viewPoint) const;

    void makeOutline();

    Mode mMode = Mode::Zoom;
    Selection mArea;
    Selection mAreaAtPress;       // circles add to what was selected before the drag
    std::vector<QLineF> mOutline; // a masked selection's border, in picture pixels
    QPoint mAnchor;
    bool mSelecting = false;
    bool mPainting = false;
    std::function<void(QPainter&)> mOverlay;
    QRect mLayerFrame;
    QPoint mDragStart, mDragOffset;
    bool mDragging = false;
};

} // namespace vevez::editor

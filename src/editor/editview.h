#pragma once

#include "browse/viewer/photoview.h"

#include <QRect>

#include <functional>

class QPainter;

// The editor's working view: the zoomable photo view with two more ways for the mouse to
// work, besides zooming and scrolling: dragging the rectangle to crop to, and picking the
// pixel that should be white.

namespace vevez::editor {

class EditView : public PhotoView
{
    Q_OBJECT

public:
    enum class Mode { Zoom, CropSelect, PickWhite };

    explicit EditView(QWidget* parent = nullptr);

    Mode mode() const { return mMode; }
    void setMode(Mode mode);

    // The dragged rectangle in picture pixels; empty when there is none.
    QRect selection() const { return mSelection; }
    void setSelection(const QRect& rect);
    void clearSelection() { setSelection({}); }

    // Drawn over the picture, under the selection: the colour-curves preview.
    void setOverlay(std::function<void(QPainter&)> overlay);

signals:
    // A press anywhere on the view, before it does its own work.
    void pressed(Qt::MouseButton button);
    // The left button was released over this picture pixel in white-point picking.
    void whitePicked(const QPoint& pixel);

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
    std::function<void(QPainter&)> mOverlay;
};

} // namespace vevez::editor

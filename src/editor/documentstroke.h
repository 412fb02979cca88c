#pragma once

#include "editor/editdocument.h"
#include "editor/paintengine.h"
#include "editor/selection.h"

#include <QImage>
#include <QPointF>
#include <QRect>

// A brush stroke on the current layer of the edited picture. It is one undo step: the
// layer is kept as an undo snapshot when the stroke starts, before any pixel changes, and
// the redo steps go. Points and rectangles are in the picture's pixels (layer 0); the
// stroke moves them onto the layer wherever it lies.

namespace vevez::editor {

class DocumentStroke
{
public:
    // False (and no undo step) when the current layer cannot be painted.
    bool begin(EditDocument& document, const BrushSettings& settings, const Selection& selection,
               const QPointF& at);
    void moveTo(const QPointF& at);
    // Paints up to `maxDabs` queued dabs; the changed part of the picture.
    QRect paint(int maxDabs);
    int queued() const { return mEngine.queued(); }
    bool active() const { return mEngine.active(); }
    void end();
    const PaintEngine& engine() const { return mEngine; }

private:
    PaintEngine mEngine;
    QPoint mOffset;
};

// The part `area` of what the layers show together, made as the whole picture is made
// (so what the brush shows while it paints is what the whole picture shows after).
QImage CompositeArea(const EditDocument& document, const QRect& area);

// The alpha of a picture as an 8-bit plane.
QImage AlphaPlane(const QImage& image);

} // namespace vevez::editor

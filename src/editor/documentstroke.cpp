/*
 * Runs a brush stroke on an EditDocument's current layer through a PaintEngine, shifting points
 * between picture pixels (layer 0) and the layer's own pixels by mOffset. begin must come first;
 * it records the undo step before the engine writes anything. The file also builds pieces of the
 * composite and alpha planes.
 */
#include "documentstroke.h"

#include <cstring>

namespace vevez::editor {

bool DocumentStroke::begin(EditDocument& document, const BrushSettings& settings,
                           const Selection& selection, const QPointF& at)
{
    // Any stroke still running ends first.
    mEngine.end();
    const int current = document.currentLayer();
    Layer& layer = document.layer(current);
    // Only 32-bit RGB or ARGB layers are painted; otherwise it returns false before any undo step.
    if (layer.image.isNull() || (layer.image.format() != QImage::Format_RGB32 &&
                                 layer.image.format() != QImage::Format_ARGB32))
        return false;
    // Restoring brings back the alpha the layer had before it was first erased.
    const bool alphaMode = settings.mode == PaintMode::Erase || settings.mode == PaintMode::Restore;
    // The restore plane is taken only when its size no longer matches, so later erase strokes keep
    // the alpha from before the first one.
    if (alphaMode && layer.image.hasAlphaChannel() &&
        layer.restoreAlpha.size() != layer.image.size())
        layer.restoreAlpha = AlphaPlane(layer.image);
    const QImage before = layer.image;
    // apply keeps the unpainted image as the undo step and puts a fresh copy in the layer, so the
    // engine's writes never reach the snapshot.
    document.apply(document.copyOfCurrent());
    mOffset = layer.position - document.layer(0).position;
    return mEngine.begin(&document.layer(current).image, before, settings,
                         selection.translated(-mOffset), layer.restoreAlpha, at - mOffset);
}

void DocumentStroke::moveTo(const QPointF& at)
{
    mEngine.moveTo(at - mOffset);
}

QRect DocumentStroke::paint(int maxDabs)
{
    const QRect changed = mEngine.paintQueued(maxDabs);
    // Back into picture coordinates; an empty rectangle stays empty.
    return changed.isEmpty() ? changed : changed.translated(mOffset);
}

void DocumentStroke::end()
{
    mEngine.end();
}

QImage CompositeArea(const EditDocument& document, const QRect& area)
{
    const QRect inside = area & document.layer(0).image.rect();
    if (inside.isEmpty())
        return {};
    if (document.layerCount() == 1)
        return document.layer(0).image.copy(inside);
    // The same stack cut down to the area, drawn by the same code as the whole.
    EditDocument piece;
    Layer base = document.layer(0);
    base.image = base.image.copy(inside);
    base.position = {};
    base.restoreAlpha = QImage();
    piece.loadPhoto(base.image);
    piece.layer(0) = base;
    const QPoint origin = document.layer(0).position;
    for (int i = 1; i < document.layerCount(); ++i) {
        Layer layer = document.layer(i);
        const QPoint at = layer.position - origin; // over the picture
        // The layer's pixels under the area, in the layer's own coordinates.
        const QRect part = QRect(inside.topLeft() - at, inside.size()) & layer.image.rect();
        if (part.isEmpty())
            continue;
        layer.image = layer.image.copy(part);
        layer.position = at + part.topLeft() - inside.topLeft();
        layer.restoreAlpha = QImage();
        piece.addLayer(layer);
    }
    return piece.composite();
}

QImage AlphaPlane(const QImage& image)
{
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    QImage plane(alpha.size(), QImage::Format_Grayscale8);
    if (plane.isNull())
        return {};
    for (int y = 0; y < alpha.height(); ++y)
        std::memcpy(plane.scanLine(y), alpha.constScanLine(y), size_t(alpha.width()));
    return plane;
}

} // namespace vevez::editor

#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>

// How a layer's pixels combine with what lies below them: the 38 blend modes of the layer
// list, each a pure function of the pixel below and the pixel above. The window draws the
// layer stack and merges it with the same functions, so what the user sees is what a
// merge gives. Channel values are 0..255; `a` is the pixel below, `b` the one above.

namespace vevez::editor {

// In the order of the operation list; the numbers are stored with the layer.
enum class BlendMode {
    Normal,
    Add,
    Sub,
    Div,
    Multiply,
    Or,
    And,
    Xor,
    Max,
    Min,
    Average,
    Screen,
    Negation,
    Exclusion,
    Overlay,
    HardLight,
    SoftLight,
    XFader,
    ColorEdge,
    ColorBurn,
    InverseColorDodge,
    InverseColorBurn,
    SoftDodge,
    SoftBurn,
    Reflect,
    Glow,
    Freeze,
    Eat,
    Subtractive,
    Interpolation,
    Stamp,
    Red,
    Green,
    Blue,
    Hue,
    Saturation,
    Color,
    Luminosity,
};
constexpr int kBlendModeCount = 38;

// The name shown in the operation list ("Add (Additive)", "MIN (Darken)", ...).
QString BlendModeName(BlendMode mode);
// A stored number as a mode; Normal for numbers outside the list.
BlendMode BlendModeFromIndex(int index);

// The colour of the blend of `above` over `below`, both taken as opaque (the alpha of
// the result is 255).
QRgb BlendColour(BlendMode mode, QRgb below, QRgb above);

// One pixel of a layer over one pixel of what lies below: the blend colour, laid over
// `below` by the layer pixel's alpha times `transparency` / 255 (0 clear .. 255 opaque).
// Where `below` is itself partly transparent the result is the usual "over" of the two,
// with the blend weighed by how much of `below` is there.
QRgb BlendPixel(BlendMode mode, QRgb below, QRgb above, int transparency);

// Combines a whole layer onto `accumulated` in place: `layer`'s top-left lies at
// `position` in `accumulated`, and what falls outside is left out. Both are RGB32 or
// ARGB32 (not premultiplied). Row bands run in parallel.
void CombineLayer(QImage& accumulated, const QImage& layer, QPoint position, BlendMode mode,
                  int transparency);

} // namespace vevez::editor

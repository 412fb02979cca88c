#pragma once

#include "editor/selection.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <deque>
#include <vector>

// The brush of the editor: a stroke follows the pointer from the press to the release and
// paints round or picture-shaped dabs into one layer's picture, in place. Between two
// pointer positions the dabs are laid at even steps along the straight line, so a fast
// movement that reports only a few far-apart positions still draws a continuous line.
//
// The engine keeps no widgets: the window hands it the layer, the settings and the
// pointer positions, and repaints the rectangles it reports as changed. Dabs are queued
// as the pointer moves and painted in batches, so the window can spread a long queue over
// several turns of its event loop instead of blocking.

namespace vevez::editor {

// The brush modes, numbered as the mode tabs count them.
enum class PaintMode {
    Colour = 0,
    Clone = 2,
    Texture = 3,
    Erase = 4,
    Restore = 5,
    Blur = 6,
    Sharpen = 7,
    Dodge = 8,
    Burn = 9,
    Lighten = 10,
    Darken = 11,
    Saturate = 12,
    Desaturate = 13,
};

// How colour and texture paint combine with the layer (the "Modo" lists, in their order).
enum class BrushBlend {
    Normal,
    Average,
    Colorize,
    Overlay,
    Hardlight,
    Multiply,
    Screen,
    Difference
};

// The strongest brush radius the engine paints.
inline constexpr int kMaxBrushRadius = 200;
// How strongly the retouch modes act, 0..255.
inline constexpr int kRetouchStrength = 80;

// The distance between dabs for a brush of this radius: 15% of it rounded (halves to
// even), at least 1; four times the radius with large steps.
int BrushSpacing(int radius, bool largeSteps);

// One channel of `paint` over `base` with the blend; Colorize works on whole pixels.
QRgb BlendPixel(BrushBlend blend, QRgb base, QRgb paint);

struct BrushSettings
{
    PaintMode mode = PaintMode::Blur;
    int radius = 50;       // capped at kMaxBrushRadius
    QImage brush;          // a file brush (2 * radius square); null for the round brush
    int spacing = 8;       // see BrushSpacing
    bool rotate = false;   // the brush turns with the direction of the stroke
    int transparency = 0;  // 0 paints at full strength, 255 not at all
    int feather = 75;      // softness of the round brush's edge, in percent of the radius
    bool paintOnce = true; // overlapping dabs of a stroke do not pile up
    bool editAlpha = true; // colour and texture make painted pixels opaque again
    QColor colour = Qt::black;
    int strength = kRetouchStrength;
    QImage texture; // RGB32, tiled from the picture's top-left
    BrushBlend blend = BrushBlend::Normal;
    QImage clone; // the clone mode's source picture
    QPoint cloneOrigin{-1, -1};
};

class PaintEngine
{
public:
    // Starts a stroke at `at` (in the layer's pixels) into `layer`, which must stay alive
    // and unshared until end(). `before` is the layer as it was before the stroke (the undo
    // snapshot: paint-once strokes blend from it). `selection`, in the layer's pixels,
    // limits painting when it is not empty. `restoreAlpha` (Grayscale8, the layer's size)
    // is what "restore" raises the alpha back to; null means opaque. The first dab is
    // queued at once. Returns false, painting nothing, when the settings cannot paint
    // (no picture, a brush picture without pixels).
    bool begin(QImage* layer, const QImage& before, const BrushSettings& settings,
               const Selection& selection, const QImage& restoreAlpha, const QPointF& at);
    // The pointer moved: dabs are queued every `spacing` pixels along the way.
    void moveTo(const QPointF& at);
    // Paints up to `maxDabs` queued dabs; returns the rectangle of the layer they changed.
    QRect paintQueued(int maxDabs);
    int queued() const { return int(mQueue.size()); }
    // Ends the stroke, dropping nothing that was queued: paint it first.
    void end();
    bool active() const { return mLayer != nullptr; }
    // Dabs painted since begin().
    int dabsPainted() const { return mPainted; }

private:
    struct Dab
    {
        QPoint centre;
        double angle = 0; // radians, the stroke's direction there
        bool turned = false;
        double cos = 1, sin = 0;
    };
    void makeMask();
    QRect paintDab(Dab dab);
    int dabCoverage(const Dab& dab, int dx, int dy) const;

    QImage* mLayer = nullptr;
    QImage mBefore;
    QImage mRestore;
    QImage mTexture;
    BrushSettings mSettings;
    Selection mSelection;
    std::vector<uchar> mMask; // (2r+1)^2 coverage of the unturned brush
    int mMaskSide = 0;
    std::vector<uchar> mRecords; // per pixel: the coverage already given this stroke
    std::deque<Dab> mQueue;
    QPointF mLast;
    double mCarry = 0; // path walked since the last dab
    int mPainted = 0;
    QRgb mColour = 0;
};

} // namespace vevez::editor

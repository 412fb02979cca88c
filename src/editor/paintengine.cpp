/*
 * Paints brush strokes into a 32-bit layer one dab at a time. begin checks the layer, clamps and
 * caches the settings, builds the coverage mask and queues a dab at the start point. moveTo queues
 * dabs at even spacing along each segment, carrying leftover distance to the next. paintQueued
 * paints up to a given number of queued dabs through paintDab and returns the changed rectangle,
 * and end drops the layer and reference pictures. paintDab weighs each pixel by mask, selection
 * and opacity, then erases or restores alpha, blends paint or texture, or retouches towards a
 * target.
 */
#include "paintengine.h"

#include "editor/opsutil.h"

#include <QColor>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vevez::editor {

using detail::Clamp255;
using detail::Luma;

namespace {

// Combines base channel a with paint channel b, both 0..255. Overlay picks its formula by the
// base, Hardlight by the paint; Multiply of 128 and 128 gives 64.
int BlendChannel(BrushBlend blend, int a, int b)
{
    switch (blend) {
    case BrushBlend::Normal:
    case BrushBlend::Colorize:
        return b;
    case BrushBlend::Average:
        return (a + b + 1) / 2;
    case BrushBlend::Overlay:
        return a < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case BrushBlend::Hardlight:
        return b < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case BrushBlend::Multiply:
        return (a * b + 127) / 255;
    case BrushBlend::Screen:
        return 255 - ((255 - a) * (255 - b) + 127) / 255;
    case BrushBlend::Difference:
        return std::abs(a - b);
    }
    return b;
}

// Moves from towards to by weight out of 65025 (255 × 255), rounding half away from zero with
// 32512. Weight 0 keeps from, 65025 reaches to exactly, and 100 towards 200 at 16256 gives 125.
int Mix(int from, int to, int weight) // weight 0..65025
{
    return from + ((to - from) * weight + (to >= from ? 32512 : -32512)) / 65025;
}

// The retouch modes' aim for one pixel; `around` is the mean of its neighbourhood.
QRgb RetouchTarget(PaintMode mode, QRgb p, QRgb around)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    // Applies one function to red, green and blue alike and keeps the alpha.
    auto each = [&](auto f) { return qRgba(f(r), f(g), f(b), qAlpha(p)); };
    switch (mode) {
    case PaintMode::Blur:
        return qRgba(qRed(around), qGreen(around), qBlue(around), qAlpha(p));
    // Sharpen pushes each channel as far again from the local mean: 100 beside a mean of 90 aims
    // at 110.
    case PaintMode::Sharpen:
        return qRgba(Clamp255(2 * r - qRed(around)), Clamp255(2 * g - qGreen(around)),
                     Clamp255(2 * b - qBlue(around)), qAlpha(p));
    case PaintMode::Dodge: // lifts the mid-tones and lights most, as a gamma of 2
        // 64 aims at 128.
        return each([](int c) { return Clamp255(std::sqrt(c / 255.0) * 255.0); });
    case PaintMode::Burn:
        // Burn squares the normalised value: 128 aims at 64.
        return each([](int c) { return (c * c + 127) / 255; });
    case PaintMode::Lighten:
        return each([](int c) { return std::min(255, c + 64); });
    case PaintMode::Darken:
        return each([](int c) { return std::max(0, c - 64); });
    case PaintMode::Saturate: {
        // Saturate doubles each channel's distance from the pixel's luma, clamped to 0..255.
        const int y = Luma(p);
        return each([y](int c) { return Clamp255(y + 2 * (c - y)); });
    }
    case PaintMode::Desaturate: {
        const int y = Luma(p);
        return qRgba(y, y, y, qAlpha(p));
    }
    // Other modes aim at the pixel itself, so mixing towards the aim changes nothing.
    default:
        return p;
    }
}

} // namespace

int BrushSpacing(int radius, bool largeSteps)
{
    radius = std::clamp(radius, 0, kMaxBrushRadius);
    // Large steps put dabs four radii apart, otherwise 15% of the radius; either way at least 1,
    // so radius 0 still advances a pixel per dab.
    if (largeSteps)
        return std::max(1, radius * 4);
    // 15% of the radius, halves to the even neighbour (7.5 gives 8, 4.5 gives 4).
    return std::max(1, int(std::nearbyint(radius * 0.15)));
}

QRgb BlendPixel(BrushBlend blend, QRgb base, QRgb paint)
{
    if (blend == BrushBlend::Colorize) {
        // The paint's hue and saturation with the base's lightness.
        const QColor colour = QColor(paint).toHsl();
        // QColor gives hue -1 for achromatic paint; 0 is used instead.
        const QColor out = QColor::fromHsl(colour.hslHue() < 0 ? 0 : colour.hslHue(),
                                           colour.hslSaturation(), QColor(base).lightness());
        return qRgba(out.red(), out.green(), out.blue(), qAlpha(base));
    }
    return qRgba(BlendChannel(blend, qRed(base), qRed(paint)),
                 BlendChannel(blend, qGreen(base), qGreen(paint)),
                 BlendChannel(blend, qBlue(base), qBlue(paint)), qAlpha(base));
}

bool PaintEngine::begin(QImage* layer, const QImage& before, const BrushSettings& settings,
                        const Selection& selection, const QImage& restoreAlpha, const QPointF& at)
{
    // The engine goes idle first, so after a failed begin moveTo and paintQueued do nothing.
    mLayer = nullptr;
    mQueue.clear();
    // Only these two 32-bit formats are accepted; paintDab reads and writes their scanlines as
    // QRgb.
    if (!layer || layer->isNull() ||
        (layer->format() != QImage::Format_RGB32 && layer->format() != QImage::Format_ARGB32))
        return false;
    mSettings = settings;
    mSettings.radius = std::clamp(settings.radius, 0, kMaxBrushRadius);
    mSettings.spacing = std::max(1, settings.spacing);
    const int side = 2 * mSettings.radius;
    // A picture brush is scaled to a square of twice the radius, so its mask is side × side.
    if (!mSettings.brush.isNull() && mSettings.brush.size() != QSize(side, side) && side > 0)
        mSettings.brush =
            mSettings.brush.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!mSettings.brush.isNull() && side == 0)
        mSettings.brush = QImage(); // a file brush of no size is the one-pixel brush
    mLayer = layer;
    // The pre-stroke picture is kept only when it matches the layer; without it, painting once is
    // switched off below.
    mBefore =
        before.size() == layer->size() && before.format() == layer->format() ? before : QImage();
    // Restore aims at the alpha in this grey picture; when it doesn't match, restoring aims at
    // full opacity.
    mRestore =
        restoreAlpha.size() == layer->size() && restoreAlpha.format() == QImage::Format_Grayscale8
            ? restoreAlpha
            : QImage();
    mTexture = mSettings.texture.isNull() ? QImage()
                                          : mSettings.texture.convertToFormat(QImage::Format_RGB32);
    mSelection = selection.clipped(layer->rect());
    mColour = mSettings.colour.rgb();
    if (mSettings.paintOnce && !mBefore.isNull()) {
        // One record per pixel holds the highest coverage any dab of this stroke has given it.
        mRecords.assign(size_t(layer->width()) * size_t(layer->height()), 0);
    } else {
        mSettings.paintOnce = false;
        mRecords.clear();
    }
    makeMask();
    mLast = at;
    mCarry = 0;
    mPainted = 0;
    // Rounds half up: 2.5 goes to 3 and -2.5 to -2.
    mQueue.push_back({QPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5)))});
    return true;
}

void PaintEngine::makeMask()
{
    const int r = mSettings.radius;
    if (!mSettings.brush.isNull()) {
        // A picture brush paints with its dark parts: black covers fully, white not at all.
        const QImage brush = mSettings.brush.convertToFormat(QImage::Format_ARGB32);
        mMaskSide = brush.width();
        mMask.assign(size_t(mMaskSide) * size_t(mMaskSide), 0);
        for (int y = 0; y < mMaskSide; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(brush.constScanLine(y));
            for (int x = 0; x < mMaskSide; ++x)
                mMask[size_t(y * mMaskSide + x)] =
                    uchar((255 - Luma(line[x])) * qAlpha(line[x]) / 255);
        }
        return;
    }
    mMaskSide = 2 * r + 1;
    mMask.assign(size_t(mMaskSide) * size_t(mMaskSide), 0);
    // Full coverage up to inner, none from outer on, and a smoothstep between. With radius 10 and
    // feather 50, inner is 5 and outer 10.5; a cell at distance 7.75 gets t 0.5 and coverage 128.
    const double inner = r * (1.0 - std::clamp(mSettings.feather, 0, 100) / 100.0);
    const double outer = r + 0.5;
    for (int y = 0; y < mMaskSide; ++y) {
        for (int x = 0; x < mMaskSide; ++x) {
            const double d = std::hypot(x - r, y - r);
            double c = 1;
            if (d >= outer) {
                c = 0;
            } else if (d > inner) {
                const double t = (outer - d) / (outer - inner);
                c = t * t * (3 - 2 * t);
            }
            mMask[size_t(y * mMaskSide + x)] = uchar(c * 255 + 0.5);
        }
    }
}

void PaintEngine::moveTo(const QPointF& at)
{
    if (!mLayer)
        return;
    const QPointF d = at - mLast;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return;
    const double angle = std::atan2(d.y(), d.x());
    const double spacing = mSettings.spacing;
    // mCarry is the distance walked since the last dab. With spacing 5, carry 2 and a segment 10
    // long, dabs go at 3 and 8 along it, and 2 is carried on.
    double along = spacing - mCarry;
    for (; along <= length; along += spacing) {
        const QPointF p = mLast + d * (along / length);
        // Each dab keeps its segment's angle for turning a picture brush.
        mQueue.push_back(
            {QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5))), angle});
    }
    mCarry = length - (along - spacing);
    mLast = at;
}

QRect PaintEngine::paintQueued(int maxDabs)
{
    QRect changed;
    // At most maxDabs dabs per call, in queued order; their rectangles are united.
    while (mLayer && maxDabs-- > 0 && !mQueue.empty()) {
        changed |= paintDab(mQueue.front());
        mQueue.pop_front();
        ++mPainted;
    }
    return changed;
}

void PaintEngine::end()
{
    // The records and mask stay until the next begin rebuilds them.
    mLayer = nullptr;
    mQueue.clear();
    mBefore = QImage();
    mRestore = QImage();
}

int PaintEngine::dabCoverage(const Dab& dab, int dx, int dy) const
{
    // Offsets are from the dab centre, mask cell side / 2. A turned dab rotates the offset back by
    // its angle, so the mask is read in the brush's own frame; cells outside the mask give 0.
    const int c = mMaskSide / 2;
    int mx = dx + c, my = dy + c;
    if (dab.turned) {
        mx = int(std::floor(dab.cos * dx + dab.sin * dy + c + 0.5));
        my = int(std::floor(-dab.sin * dx + dab.cos * dy + c + 0.5));
    }
    if (mx < 0 || my < 0 || mx >= mMaskSide || my >= mMaskSide)
        return 0;
    return mMask[size_t(my * mMaskSide + mx)];
}

QRect PaintEngine::paintDab(Dab dab)
{
    QImage& layer = *mLayer;
    const PaintMode mode = mSettings.mode;
    const bool alphaMode = mode == PaintMode::Erase || mode == PaintMode::Restore;
    if (alphaMode && layer.format() != QImage::Format_ARGB32)
        return {}; // a layer without transparency has nothing to erase
    if ((mode == PaintMode::Texture && mTexture.isNull()) || mode == PaintMode::Clone)
        return {};
    // Only picture brushes turn; a round mask looks the same at every angle.
    const bool turned = mSettings.rotate && !mSettings.brush.isNull();
    dab.turned = turned && dab.angle != 0;
    dab.cos = std::cos(dab.angle);
    dab.sin = std::sin(dab.angle);
    // A turned square reaches out to half its diagonal: a 20-pixel brush gives 15 plus a margin of
    // 1.
    const int reach =
        turned ? int(std::ceil(mMaskSide / 2.0 * std::sqrt(2.0))) + 1 : mMaskSide / 2 + 1;
    QRect area =
        QRect(dab.centre - QPoint(reach, reach), dab.centre + QPoint(reach, reach)) & layer.rect();
    if (!mSelection.isEmpty())
        area &= mSelection.bounds();
    if (area.isEmpty())
        return {};
    // Transparency 0 paints at full strength; 255 paints nothing.
    const int opacity = 255 - std::clamp(mSettings.transparency, 0, 255);
    if (opacity == 0)
        return {};
    // Modes from Blur on, in the enum's order, are the retouch modes.
    const bool retouch = mode >= PaintMode::Blur;
    const int strength = std::clamp(mSettings.strength, 0, 255);
    const bool paintOnce = mSettings.paintOnce;
    const int w = layer.width();

    // The neighbourhoods of blur and sharpen read the pixels as they were before this dab
    // (or before the stroke, painting once), not the ones the dab has just changed.
    QImage source;
    QPoint sourceAt;
    if (mode == PaintMode::Blur || mode == PaintMode::Sharpen) {
        // The copy reaches 2 pixels past the dab on each side, the reach of the 5 × 5 mean.
        const QRect around = area.adjusted(-2, -2, 2, 2) & layer.rect();
        source = (paintOnce ? mBefore : layer).copy(around);
        sourceAt = around.topLeft();
    }
    // Rounded mean of the 5 × 5 window around (x, y), cut to the copied area, so near layer edges
    // it averages fewer pixels; (x, y) itself is always inside, so n is never zero.
    auto mean = [&](int x, int y) {
        const int x0 = std::max(x - 2, sourceAt.x()) - sourceAt.x();
        const int x1 = std::min(x + 2, sourceAt.x() + source.width() - 1) - sourceAt.x();
        const int y0 = std::max(y - 2, sourceAt.y()) - sourceAt.y();
        const int y1 = std::min(y + 2, sourceAt.y() + source.height() - 1) - sourceAt.y();
        int r = 0, g = 0, b = 0, n = 0;
        for (int yy = y0; yy <= y1; ++yy) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(yy));
            for (int xx = x0; xx <= x1; ++xx) {
                r += qRed(line[xx]);
                g += qGreen(line[xx]);
                b += qBlue(line[xx]);
                ++n;
            }
        }
        return qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
    };

    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const auto* original =
            paintOnce ? reinterpret_cast<const QRgb*>(mBefore.constScanLine(y)) : nullptr;
        uchar* records = paintOnce ? mRecords.data() + size_t(y) * size_t(w) : nullptr;
        const uchar* restore = mRestore.isNull() ? nullptr : mRestore.constScanLine(y);
        const QRgb* texture =
            mode == PaintMode::Texture
                ? reinterpret_cast<const QRgb*>(mTexture.constScanLine(y % mTexture.height()))
                : nullptr;
        for (int x = area.left(); x <= area.right(); ++x) {
            int cover = dabCoverage(dab, x - dab.centre.x(), y - dab.centre.y());
            if (cover == 0)
                continue;
            if (!mSelection.isEmpty())
                cover = cover * mSelection.coverage(x, y) / 255;
            // Mask, selection and opacity multiply as fractions of 255: 255, 128 and 200 give 100.
            cover = cover * opacity / 255;
            if (cover == 0)
                continue;
            if (records) {
                // Painting once, a pixel is only repainted when this dab covers it more than any
                // earlier one, and always from the pre-stroke pixel, so overlaps don't build up:
                // cover 100 then 150 leaves just the result of 150.
                if (cover <= records[x])
                    continue;
                records[x] = uchar(cover);
            }
            const QRgb base = original ? original[x] : line[x];
            // Full coverage gives 65025, the full weight of Mix.
            int weight = cover * 255; // 0..65025
            QRgb out = base;
            if (mode == PaintMode::Erase) {
                out = qRgba(qRed(base), qGreen(base), qBlue(base), Mix(qAlpha(base), 0, weight));
            } else if (mode == PaintMode::Restore) {
                const int target = restore ? restore[x] : 255;
                // Restore only raises alpha towards the target, never lowers it.
                if (target > qAlpha(base))
                    out = qRgba(qRed(base), qGreen(base), qBlue(base),
                                Mix(qAlpha(base), target, weight));
            } else {
                QRgb aim;
                if (retouch) {
                    // Retouch modes are further scaled by strength.
                    weight = weight * strength / 255;
                    const QRgb around =
                        (mode == PaintMode::Blur || mode == PaintMode::Sharpen) ? mean(x, y) : base;
                    aim = RetouchTarget(mode, base, around);
                } else {
                    const QRgb paint = texture ? texture[x % mTexture.width()] : mColour;
                    aim = BlendPixel(mSettings.blend, base, paint);
                }
                int alpha = qAlpha(base);
                // editAlpha moves alpha towards opaque with the same weight as the colour.
                if (!retouch && mSettings.editAlpha)
                    alpha = Mix(alpha, 255, weight);
                out = qRgba(Mix(qRed(base), qRed(aim), weight),
                            Mix(qGreen(base), qGreen(aim), weight),
                            Mix(qBlue(base), qBlue(aim), weight), alpha);
            }
            // A layer without transparency keeps its alpha byte at 0xff.
            if (layer.format() == QImage::Format_RGB32)
                out |= 0xff000000u;
            // Only pixels that actually change widen the returned rectangle; rows run downwards,
            // so the latest changed row is the bottom.
            if (out != line[x]) {
                line[x] = out;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace vevez::editor

/*
 * Renders one transition frame into a 32-bit RGB buffer of the from picture's size, by looking up
 * the effect's recipe and handing the work to one of three families. Both pictures are first
 * brought to that size and format. Blends mix pixels with a fixed-point weight. Fields compare a
 * cached threshold picture, one step per pixel, with the progress. Motions paint with a QPainter
 * through the function named in the motion table. Threshold pictures live in a small cache shared
 * by all threads behind one mutex, which WarmTransition can fill before the first frame.
 */
#include "transitions.h"

#include "effects.h"
#include "transitions_p.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace vevez::slideshow {
namespace detail {

// Effects 1 to 4 are the blends in enum order (1 Cross, 4 FadeOutIn). Any other number is looked
// up in the field table first and then the motion table. A number found in neither, or outside 1
// to kEffectCount, keeps Family::None, which renders the to picture.
EffectSpec SpecOf(int effect)
{
    EffectSpec recipe;
    if (effect < 1 || effect > kEffectCount)
        return recipe;
    if (effect <= 4) {
        recipe.family = Family::Blend;
        recipe.blend = BlendMode(effect - 1);
    } else if (FieldSpecOf(effect, &recipe.field)) {
        recipe.family = Family::Field;
    } else if (MotionSpecOf(effect, &recipe.motion)) {
        recipe.family = Family::Motion;
    }
    return recipe;
}

} // namespace detail

namespace {

using namespace detail;

// A number from 0 to 1 that looks random but is fixed by its inputs.
float hashUnit(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^24 give a value in [0, 1) that never reaches 1.
    return float(h >> 8) / float(1u << 24);
}

// Thresholds kept as 16-bit steps: 0 ... 65534, so that progress 1 (65535) passes all.
constexpr int kSteps = 65535;

// effect and size are the cache key; steps is row-major, pixel (x, y) at y * width + x.
struct ThresholdMap
{
    int effect = 0;
    QSize size;
    std::vector<uint16_t> steps; // one per pixel
};

uint16_t toStep(float threshold)
{
    // Truncates, so a threshold of 0.5 becomes 32767 and 1 becomes 65534, always below the limit
    // 65535 that progress 1 gives.
    return uint16_t(std::clamp(threshold, 0.0f, 1.0f) * (kSteps - 1));
}

void buildMap(ThresholdMap* map, const FieldSpec& recipe)
{
    const int w = map->size.width(), h = map->size.height();
    map->steps.assign(size_t(w) * size_t(h), 0);
    FieldPoint point;
    // Only reached with a non-empty size, so h is not 0 here.
    point.aspect = float(w) / float(h);
    const auto value = [&](float u, float v, uint32_t bx, uint32_t by, int index) {
        point.u = u;
        point.v = v;
        point.index = index;
        // Seeded by block (or pixel) coordinates and the effect number, so every build gives the
        // same pattern.
        point.random = hashUnit(bx, by, uint32_t(map->effect));
        const float base = recipe.fn(point, recipe.variant);
        // jitter 0 uses the field function alone; jitter 1 uses only the random value.
        return toStep((1 - recipe.jitter) * base + recipe.jitter * point.random);
    };
    uint16_t* out = map->steps.data();
    switch (recipe.blocks) {
    case Blocks::Pixel:
        for (int y = 0; y < h; ++y) {
            const float v = (y + 0.5f) / h;
            for (int x = 0; x < w; ++x)
                out[size_t(y) * w + x] = value((x + 0.5f) / w, v, x, y, 0);
        }
        break;
    case Blocks::Square: {
        // Block side is the shorter side divided by grid, at least 1 pixel. For example 800x600
        // with grid 10 gives side 60: 10 rows and 14 columns, the last column only 20 pixels wide.
        const int side = std::max(1, int(std::lround(double(std::min(w, h)) / recipe.grid)));
        for (int by = 0; by * side < h; ++by) {
            const int y0 = by * side, y1 = std::min(h, y0 + side);
            // The centre of the block as clipped to the frame, so edge blocks are evaluated at
            // their visible middle.
            const float v = (y0 + (y1 - y0) / 2.0f) / h;
            for (int bx = 0; bx * side < w; ++bx) {
                const int x0 = bx * side, x1 = std::min(w, x0 + side);
                const uint16_t step = value((x0 + (x1 - x0) / 2.0f) / w, v, bx, by, 0);
                for (int y = y0; y < y1; ++y)
                    std::fill(out + size_t(y) * w + x0, out + size_t(y) * w + x1, step);
            }
        }
        break;
    }
    case Blocks::VerticalStrips:
        for (int x = 0; x < w; ++x) {
            // Integer division spreads strips evenly: width 800 with grid 8 gives strip = x / 100.
            const int strip = x * recipe.grid / w;
            const uint16_t step = value((strip + 0.5f) / recipe.grid, 0.5f, strip, 0, strip);
            for (int y = 0; y < h; ++y)
                out[size_t(y) * w + x] = step;
        }
        break;
    case Blocks::HorizontalStrips:
        for (int y = 0; y < h; ++y) {
            const int strip = y * recipe.grid / h;
            const uint16_t step = value(0.5f, (strip + 0.5f) / recipe.grid, 0, strip, strip);
            std::fill(out + size_t(y) * w, out + size_t(y + 1) * w, step);
        }
        break;
    }
}

// The threshold picture of an effect at a size. Building one costs more than a frame,
// so the last few are kept: a transition builds its picture once, at its first frame
// (or ahead of time through WarmTransition), and every frame only compares. Pictures are
// built outside the lock; two threads building the same one at once both succeed.
std::shared_ptr<const ThresholdMap> thresholdMap(int effect, const FieldSpec& recipe,
                                                 const QSize& size)
{
    // Most recently used first; a hit is moved to the front so the oldest entry is the one
    // dropped.
    static std::mutex lock;
    static std::list<std::shared_ptr<const ThresholdMap>> cache;
    {
        const std::lock_guard guard(lock);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if ((*it)->effect == effect && (*it)->size == size) {
                // splice moves the found entry to the front without copying or reallocating it.
                cache.splice(cache.begin(), cache, it);
                return cache.front();
            }
        }
    }
    // Built without holding the lock so other threads' lookups are not blocked; a duplicate built
    // at the same time is simply pushed as well.
    auto map = std::make_shared<ThresholdMap>();
    map->effect = effect;
    map->size = size;
    buildMap(map.get(), recipe);
    const std::lock_guard guard(lock);
    cache.push_front(map);
    // At most four pictures are kept.
    while (cache.size() > 4)
        cache.pop_back();
    return map;
}

// a * (256 - w) + b * w, per channel, w in 0 ... 256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w)
{
    // Red and blue share one multiply, 16 bits apart, so each product stays in its own byte pair;
    // iw + w = 256 keeps every channel at most 0xff after the shift. w 0 gives a, w 256 gives b,
    // and alpha is forced opaque.
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0xff00ffu) * iw + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const uint32_t g = (((a & 0x00ff00u) * iw + (b & 0x00ff00u) * w) >> 8) & 0x00ff00u;
    return 0xff000000u | rb | g;
}

void blendRows(QImage* frame, const QImage& a, const QImage& b, uint32_t w)
{
    // frame, a and b must share size and 32-bit format, which RenderTransitionInto ensures.
    const int width = frame->width();
    for (int y = 0; y < frame->height(); ++y) {
        const auto* pa = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(frame->scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = mix(pa[x], pb[x], w);
    }
}

void copyPicture(QImage* frame, const QImage& source)
{
    // Four bytes per pixel; only the pixels of each line are copied.
    const size_t bytes = size_t(frame->width()) * 4;
    for (int y = 0; y < frame->height(); ++y)
        std::memcpy(frame->scanLine(y), source.constScanLine(y), bytes);
}

// The picture darkened towards black: keep 256 leaves it, 0 gives black.
void darken(QImage* frame, const QImage& picture, double keep)
{
    // keep 1 gives w 0 (picture unchanged), keep 0 gives w 256 (black); keep 0.25 gives w 192.
    const uint32_t w = 256 - uint32_t(std::lround(std::clamp(keep, 0.0, 1.0) * 256));
    const int width = frame->width();
    for (int y = 0; y < frame->height(); ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(frame->scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = mix(in[x], 0xff000000u, w);
    }
}

void renderBlend(QImage* frame, BlendMode mode, const QImage& from, const QImage& to, double p)
{
    switch (mode) {
    case BlendMode::Cross:
        // p 0.5 gives weight 128, an even mix.
        blendRows(frame, from, to, uint32_t(std::lround(p * 256)));
        break;
    case BlendMode::FadeOut: // the old picture goes dark; the new one is there at the end
        // darken at p 1 would give black, so the new picture is copied instead.
        if (p >= 1)
            copyPicture(frame, to);
        else
            darken(frame, from, 1 - p);
        break;
    case BlendMode::FadeIn: // the new picture comes up out of black
        if (p <= 0)
            copyPicture(frame, from);
        else
            darken(frame, to, p);
        break;
    case BlendMode::FadeOutIn: // dark in the middle
        // p 0.25 shows from at half brightness, p 0.5 black, p 0.75 to at half brightness.
        if (p < 0.5)
            darken(frame, from, 1 - p * 2);
        else
            darken(frame, to, p * 2 - 1);
        break;
    }
}

void renderField(QImage* frame, int effect, const FieldSpec& recipe, const QImage& from,
                 const QImage& to, double p)
{
    // Fetched for every frame, but built only on the first frame at this effect and size.
    const std::shared_ptr<const ThresholdMap> map = thresholdMap(effect, recipe, frame->size());
    const int w = frame->width();
    const uint16_t* steps = map->steps.data();
    if (recipe.soft <= 0) {
        // A pixel turns new once its step is below the limit: p 0 gives limit 0 (none), p 1 gives
        // 65535 (all, since steps stop at 65534).
        const uint32_t limit = uint32_t(std::lround(std::clamp(p, 0.0, 1.0) * kSteps));
        for (int y = 0; y < frame->height(); ++y) {
            const auto* pa = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
            const auto* pb = reinterpret_cast<const uint32_t*>(to.constScanLine(y));
            auto* out = reinterpret_cast<uint32_t*>(frame->scanLine(y));
            const uint16_t* row = steps + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = row[x] < limit ? pb[x] : pa[x];
        }
        return;
    }
    // A soft edge: a band of the given width runs ahead of full cover; the band's pixels
    // mix the two pictures. Scaled so that progress 1 covers everything. Worked in
    // threshold steps with whole numbers: most pixels are wholly old or wholly new.
    const int band = std::max(1, int(std::lround(recipe.soft * (kSteps - 1))));
    // The front overshoots by the band. With soft 0.1 at p 1, front is about 72087, so even step
    // 65534 lies 6553 behind it and is fully new.
    const int front = int(std::lround(std::clamp(p, 0.0, 1.0) * (1 + recipe.soft) * (kSteps - 1)));
    // 256 / band in 16.16 fixed point; ahead < band keeps the product below 2^24 and the weight
    // below 256.
    const int64_t scale = (int64_t(256) << 16) / band;
    for (int y = 0; y < frame->height(); ++y) {
        const auto* pa = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
        const auto* pb = reinterpret_cast<const uint32_t*>(to.constScanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(frame->scanLine(y));
        const uint16_t* row = steps + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int ahead = front - row[x];
            if (ahead <= 0)
                out[x] = pa[x];
            else if (ahead >= band)
                out[x] = pb[x];
            else
                out[x] = mix(pa[x], pb[x], uint32_t((ahead * scale) >> 16));
        }
    }
}

} // namespace

QImage PrepareTransitionPicture(const QImage& picture, const QSize& size)
{
    // An image that already has this size and format is returned as it is.
    if (picture.size() == size && picture.format() == QImage::Format_RGB32)
        return picture;
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (!picture.isNull() && !size.isEmpty()) {
        QPainter painter(&canvas);
        // Fits inside while keeping the aspect: 400x300 into 800x400 becomes 533x400, placed at x
        // 133.
        const QSize fitted = picture.size().scaled(size, Qt::KeepAspectRatio);
        const QRect target(
            QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
            fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    return canvas;
}

void RenderTransitionInto(QImage* frame, int effect, const QImage& fromPicture,
                          const QImage& toPicture, double progress)
{
    // The from picture sets the frame size; the to picture is scaled to it.
    const QSize size = fromPicture.size();
    // The buffer is reallocated only when its size or format differs, so players reuse one
    // allocation.
    if (frame->size() != size || frame->format() != QImage::Format_RGB32)
        *frame = QImage(size, QImage::Format_RGB32);
    // With an empty from picture the frame stays empty and nothing is drawn.
    if (size.isEmpty())
        return;
    const QImage from = PrepareTransitionPicture(fromPicture, size);
    const QImage to = PrepareTransitionPicture(toPicture, size);
    // NaN counts as finished, so a bad progress shows the new picture.
    const double p = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    const EffectSpec recipe = detail::SpecOf(effect);
    switch (recipe.family) {
    case Family::None:
        copyPicture(frame, to);
        return;
    case Family::Blend:
        renderBlend(frame, recipe.blend, from, to, p);
        return;
    case Family::Field:
        renderField(frame, effect, recipe.field, from, to, p);
        return;
    case Family::Motion: {
        // The ends are copied directly, so motion functions only ever see 0 < p < 1.
        if (p <= 0) {
            copyPicture(frame, from);
            return;
        }
        if (p >= 1) {
            copyPicture(frame, to);
            return;
        }
        // The painter works on frame and ends when it leaves this scope, before the function
        // returns.
        QPainter painter(frame);
        recipe.motion.fn(painter, from, to, p, recipe.motion.dx, recipe.motion.dy);
        return;
    }
    }
}

// Only field effects build anything ahead of time; other families and empty sizes do nothing.
void WarmTransition(int effect, const QSize& size)
{
    const detail::EffectSpec recipe = detail::SpecOf(effect);
    if (recipe.family == detail::Family::Field && !size.isEmpty())
        thresholdMap(effect, recipe.field, size);
}

// Allocates a new frame on every call; RenderTransitionInto reuses one instead.
QImage RenderTransition(int effect, const QImage& from, const QImage& to, double progress)
{
    QImage frame;
    RenderTransitionInto(&frame, effect, from, to, progress);
    return frame;
}

} // namespace vevez::slideshow

// The field effects: for every point, the progress at which it shows the new picture.
// One small function per shape; the table below gives each effect number its shape,
// its variant (direction, corner) and how the picture is cut into blocks.

#include "transitions_p.h"

#include <algorithm>
#include <cmath>

namespace vevez::slideshow::detail {
namespace {

constexpr float kPi = 3.14159265f;

float frac(float x)
{
    return x - std::floor(x);
}

// Distance from the centre, 0 there and 1 at the corners, round on screen.
float radial(const FieldPoint& p)
{
    const float dx = (p.u - 0.5f) * p.aspect;
    const float dy = p.v - 0.5f;
    const float corner = std::sqrt(0.25f * p.aspect * p.aspect + 0.25f);
    return std::sqrt(dx * dx + dy * dy) / corner;
}

// The coordinate a wipe runs along: variant 0 from the left, 1 from the right, 2 from
// the top, 3 from the bottom.
float edge(const FieldPoint& p, int side)
{
    switch (side) {
    case 0:
        return p.u;
    case 1:
        return 1 - p.u;
    case 2:
        return p.v;
    default:
        return 1 - p.v;
    }
}

float fromCentreLine(float t)
{
    return std::abs(t - 0.5f) * 2;
}

// Mirrors the point so that the named corner (0 top left, 1 top right, 2 bottom left,
// 3 bottom right) becomes the top left one.
FieldPoint toTopLeft(FieldPoint p, int corner)
{
    if (corner == 1 || corner == 3)
        p.u = 1 - p.u;
    if (corner == 2 || corner == 3)
        p.v = 1 - p.v;
    return p;
}

float wipe(const FieldPoint& p, int side)
{
    return edge(p, side);
}

// Variants: 0 rectangle out from the centre, 1 rectangle in to the centre, 2 band out
// from the horizon, 3 in from the sides, 4 band out from the vertical centre.
float centreWipe(const FieldPoint& p, int variant)
{
    const float h = fromCentreLine(p.u), v = fromCentreLine(p.v);
    switch (variant) {
    case 0:
        return std::max(h, v);
    case 1:
        return 1 - std::max(h, v);
    case 2:
        return v;
    case 3:
        return 1 - h;
    default:
        return h;
    }
}

float cornerWipe(const FieldPoint& p, int corner)
{
    const FieldPoint q = toTopLeft(p, corner);
    return std::max(q.u, q.v);
}

float diagonalWipe(const FieldPoint& p, int corner)
{
    const FieldPoint q = toTopLeft(p, corner);
    return (q.u + q.v) / 2;
}

// Each quarter wipes from its outer corner in towards the centre.
float quartersWipe(const FieldPoint& p, int)
{
    return std::max(1 - fromCentreLine(p.u), 1 - fromCentreLine(p.v));
}

// The edge bulges: its middle leads. Variants as wipe().
float curvedWipe(const FieldPoint& p, int side)
{
    const float along = side < 2 ? p.v : p.u;
    const float lag = 0.3f * (1 - std::sin(kPi * along));
    return (edge(p, side) + lag) / 1.3f;
}

// A quarter circle growing from the corner.
float curvedCornerWipe(const FieldPoint& p, int corner)
{
    const FieldPoint q = toTopLeft(p, corner);
    const float x = q.u * q.aspect, y = q.v;
    return std::sqrt(x * x + y * y) / std::sqrt(q.aspect * q.aspect + 1);
}

float circle(const FieldPoint& p, int inwards)
{
    return inwards ? 1 - radial(p) : radial(p);
}

// Crisscross: alternate rows are wiped by a vertical edge, alternate columns by a
// horizontal one, and the cells left between by both. Variant bits choose the edges.
enum : int {
    kFromLeft = 1,
    kFromRight = 2,
    kFromTop = 4,
    kFromBottom = 8,
    kBounce = 16,
};

float sweepAlong(float t, bool start, bool end)
{
    if (start && end)
        return 2 * std::min(t, 1 - t);
    return start ? t : 1 - t;
}

float crisscross(const FieldPoint& p, int variant)
{
    const bool horizontal = variant & (kFromLeft | kFromRight);
    const bool vertical = variant & (kFromTop | kFromBottom);
    const float hx = horizontal ? sweepAlong(p.u, variant & kFromLeft, variant & kFromRight) : 0;
    const float hy = vertical ? sweepAlong(p.v, variant & kFromTop, variant & kFromBottom) : 0;
    const bool evenRow = int(p.v * 16) % 2 == 0;
    const bool evenColumn = int(p.u * 16) % 2 == 0;
    if (evenRow && horizontal)
        return hx;
    if (evenColumn && vertical)
        return hy;
    if (variant & kBounce) // the rest comes back from the far corner
        return std::max(1 - hx, 1 - hy);
    return std::max(hx, hy);
}

// Clockwise angle around the centre from twelve o'clock, 0 ... 1.
float clockAngle(const FieldPoint& p)
{
    const float dx = (p.u - 0.5f) * p.aspect, dy = p.v - 0.5f;
    float a = std::atan2(dx, -dy) / (2 * kPi);
    return a < 0 ? a + 1 : a;
}

// Variants: 0 clockwise, 1 counter-clockwise, 2 eight rays clockwise (starburst).
float sweep(const FieldPoint& p, int variant)
{
    const float a = clockAngle(p);
    switch (variant) {
    case 0:
        return a;
    case 1:
        return 1 - a;
    default:
        return frac(a * 8);
    }
}

// A sweep around the top left corner from the top edge down to the left edge
// (clockwise), or back (variant 1).
float diagonalSweep(const FieldPoint& p, int variant)
{
    const float a = std::atan2(p.v, p.u * p.aspect) / (kPi / 2);
    return variant ? 1 - a : a;
}

// Slats that each wipe across themselves; 0 horizontal slats (top to bottom), 1
// vertical slats (left to right).
float blinds(const FieldPoint& p, int vertical)
{
    return frac((vertical ? p.u : p.v) * 12);
}

// Slats of uneven width, each wiping across itself, the first ones starting earlier.
// Variants as wipe().
float unevenBlinds(const FieldPoint& p, int side)
{
    const float t = edge(p, side);
    const float s = t * 10 + 0.3f * std::sin(t * 23.0f); // steadily rising: slats stay in order
    const float slat = std::floor(s);
    return 0.45f * std::clamp(slat / 10, 0.0f, 1.0f) + 0.55f * frac(s);
}

// A grid of rectangles, each growing from its middle, the first ones at the named side.
float rectangles(const FieldPoint& p, int side)
{
    const float cu = p.u * 8, cv = p.v * 6;
    const float lu = std::abs(frac(cu) - 0.5f) * 2, lv = std::abs(frac(cv) - 0.5f) * 2;
    FieldPoint cell = p;
    cell.u = (std::floor(cu) + 0.5f) / 8;
    cell.v = (std::floor(cv) + 0.5f) / 6;
    return 0.5f * edge(cell, side) + 0.5f * std::max(lu, lv);
}

// Shreds: blocks turning over from a starting place. Variants:
enum ShredFrom {
    kShredLeft,
    kShredRight,
    kShredTop,
    kShredBottom,
    kShredTopLeft,
    kShredTopRight,
    kShredBottomLeft,
    kShredBottomRight,
    kShredHorizonLeft,
    kShredHorizonRight,
    kShredTopVertical,
    kShredBottomVertical,
    kShredToCentre,
    kShredFromCentre,
    kShredInToHorizon,
    kShredInToVertical,
    kShredOutFromHorizon,
    kShredOutFromVertical,
    kShredRectangular,
    kShredTriangularTopLeft,
    kShredNowhere, // random order only
};

float shred(const FieldPoint& p, int from)
{
    const float h = fromCentreLine(p.u), v = fromCentreLine(p.v);
    switch (from) {
    case kShredLeft:
    case kShredRight:
    case kShredTop:
    case kShredBottom:
        return edge(p, from - kShredLeft);
    case kShredTopLeft:
        return std::min(p.u, p.v);
    case kShredTopRight:
        return std::min(1 - p.u, p.v);
    case kShredBottomLeft:
        return std::min(p.u, 1 - p.v);
    case kShredBottomRight:
        return std::min(1 - p.u, 1 - p.v);
    case kShredHorizonLeft:
        return std::min(p.u, v);
    case kShredHorizonRight:
        return std::min(1 - p.u, v);
    case kShredTopVertical:
        return std::min(p.v, h);
    case kShredBottomVertical:
        return std::min(1 - p.v, h);
    case kShredToCentre:
        return 1 - radial(p);
    case kShredFromCentre:
        return radial(p);
    case kShredInToHorizon:
        return 1 - v;
    case kShredInToVertical:
        return 1 - h;
    case kShredOutFromHorizon:
        return v;
    case kShredOutFromVertical:
        return h;
    case kShredRectangular:
        return std::max(h, v);
    case kShredTriangularTopLeft:
        return 1 - (p.u + p.v) / 2;
    default:
        return p.random;
    }
}

// Bars: strips appearing one by one. Variants: 0-3 as wipe(); 4 and 5 every other
// strip from the first side, then the rest from the opposite side (left then right,
// top then bottom, and the reverse); 6 from both sides in to the middle.
float bars(const FieldPoint& p, int variant)
{
    const bool horizontalStrips =
        variant == 2 || variant == 3 || variant == 5 || variant == 7 || variant == 9;
    const float t = horizontalStrips ? p.v : p.u;
    switch (variant) {
    case 0:
    case 2:
        return t;
    case 1:
    case 3:
        return 1 - t;
    case 4:
    case 5: // the even strips in the first half from the start side, the odd ones after
        return p.index % 2 == 0 ? t / 2 : 0.5f + (1 - t) / 2;
    case 8:
    case 9: // the reverse
        return p.index % 2 == 0 ? (1 - t) / 2 : 0.5f + t / 2;
    default:
        return 2 * std::min(t, 1 - t);
    }
}

struct Row
{
    int effect;
    FieldSpec recipe;
};

constexpr Blocks kPx = Blocks::Pixel;
constexpr Blocks kSq = Blocks::Square;
constexpr Blocks kVs = Blocks::VerticalStrips;
constexpr Blocks kHs = Blocks::HorizontalStrips;

// Shreds: 40 blocks along the shorter side; speckles: small and scattered.
constexpr int kShredGrid = 40;
constexpr float kShredJitter = 0.35f;
constexpr int kSpeckleGrid = 180;
constexpr float kSpeckleJitter = 0.5f;
constexpr int kBarCount = 48;
constexpr float kBarJitter = 0.3f;
constexpr float kSoftEdge = 0.25f;

const Row kRows[] = {
    {5, {wipe, 0}},
    {6, {wipe, 0, kPx, 0, 0, kSoftEdge}},
    {7, {wipe, 1}},
    {8, {wipe, 1, kPx, 0, 0, kSoftEdge}},
    {9, {wipe, 2}},
    {10, {wipe, 2, kPx, 0, 0, kSoftEdge}},
    {11, {wipe, 3}},
    {12, {wipe, 3, kPx, 0, 0, kSoftEdge}},
    {25, {shred, kShredNowhere, kPx, 0, 1}},
    {26, {shred, kShredNowhere, kSq, 10, 1}},
    {27, {centreWipe, 0}},
    {28, {centreWipe, 1}},
    {49, {cornerWipe, 0}},
    {50, {cornerWipe, 1}},
    {51, {cornerWipe, 2}},
    {52, {cornerWipe, 3}},
    {53, {centreWipe, 2}},
    {54, {centreWipe, 3}},
    {55, {centreWipe, 4}},
    {74, {quartersWipe, 0}},
    {77, {curvedWipe, 0}},
    {78, {curvedWipe, 1}},
    {79, {curvedWipe, 2}},
    {80, {curvedWipe, 3}},
    {81, {bars, 0, kVs, kBarCount, kBarJitter}},
    {82, {bars, 1, kVs, kBarCount, kBarJitter}},
    {83, {bars, 2, kHs, kBarCount, kBarJitter}},
    {84, {bars, 3, kHs, kBarCount, kBarJitter}},
    {85, {bars, 4, kVs, kBarCount, kBarJitter / 2}},
    {86, {bars, 8, kVs, kBarCount, kBarJitter / 2}},
    {87, {bars, 5, kHs, kBarCount, kBarJitter / 2}},
    {88, {bars, 9, kHs, kBarCount, kBarJitter / 2}},
    {89, {bars, 6, kVs, kBarCount, kBarJitter}},
    {90, {bars, 7, kHs, kBarCount, kBarJitter}},
    {111, {curvedCornerWipe, 0}},
    {112, {curvedCornerWipe, 1}},
    {113, {curvedCornerWipe, 2}},
    {114, {curvedCornerWipe, 3}},
    {115, {circle, 0}},
    {116, {circle, 1}},
    {117, {crisscross, kFromLeft | kFromTop}},
    {118, {crisscross, kFromRight | kFromTop}},
    {119, {crisscross, kFromLeft | kFromBottom}},
    {120, {crisscross, kFromRight | kFromBottom}},
    {121, {crisscross, kFromLeft | kFromTop | kBounce}},
    {122, {crisscross, kFromRight | kFromTop | kBounce}},
    {123, {crisscross, kFromLeft | kFromBottom | kBounce}},
    {124, {crisscross, kFromRight | kFromBottom | kBounce}},
    {125, {crisscross, kFromLeft | kFromRight | kFromTop}},
    {126, {crisscross, kFromLeft | kFromRight | kFromBottom}},
    {127, {crisscross, kFromLeft | kFromTop | kFromBottom}},
    {128, {crisscross, kFromLeft | kFromRight | kFromTop | kFromBottom}},
    {129, {crisscross, kFromRight | kFromTop | kFromBottom}},
    {130, {crisscross, kFromLeft | kFromRight | kFromTop | kFromBottom | kBounce}},
    {131, {diagonalWipe, 0}},
    {132, {diagonalWipe, 1}},
    {133, {diagonalWipe, 2}},
    {134, {diagonalWipe, 3}},
    {135, {diagonalSweep, 0}},
    {136, {diagonalSweep, 1}},
    {137, {sweep, 0}},
    {138, {sweep, 1}},
    {139, {sweep, 2}},
    {142, {shred, kShredLeft, kSq, kSpeckleGrid, kSpeckleJitter}},
    {143, {shred, kShredRight, kSq, kSpeckleGrid, kSpeckleJitter}},
    {144, {shred, kShredTop, kSq, kSpeckleGrid, kSpeckleJitter}},
    {145, {shred, kShredBottom, kSq, kSpeckleGrid, kSpeckleJitter}},
    {154, {blinds, 0}},
    {155, {blinds, 1}},
    {156, {unevenBlinds, 0}},
    {157, {unevenBlinds, 1}},
    {158, {unevenBlinds, 2}},
    {159, {unevenBlinds, 3}},
    {160, {rectangles, 0}},
    {161, {rectangles, 1}},
    {162, {rectangles, 2}},
    {163, {rectangles, 3}},
};

} // namespace

bool FieldSpecOf(int effect, FieldSpec* recipe)
{
    // Shredded 91 ... 110 follow the order of ShredFrom.
    if (effect >= 91 && effect <= 110) {
        *recipe = {shred, effect - 91, Blocks::Square, kShredGrid, kShredJitter};
        return true;
    }
    for (const Row& row : kRows) {
        if (row.effect == effect) {
            *recipe = row.recipe;
            return true;
        }
    }
    return false;
}

} // namespace vevez::slideshow::detail

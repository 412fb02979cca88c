/*
 * Blends one layer image into an accumulated image, pixel by pixel, with one of the named blend
 * modes. The separable modes work on each channel alone and read their result from a 256 by 256
 * table built on first use. The other modes look at the whole pixel, some through the luminosity
 * and saturation helpers. Each blend colour is then laid over the pixel below by a cover that
 * joins the layer pixel's alpha with the layer's transparency. CombineLayer runs these steps over
 * every row of the overlapping area, and BlendPixel does them for one pixel.
 */
#include "blend.h"

#include "editor/opsutil.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace vevez::editor {

namespace {

using detail::Clamp255;

// Indexed by the BlendMode value, so this order must follow the enum's order; Separable and
// WholePixel also depend on Red, Green, Blue, Hue, Saturation, Color and Luminosity coming after
// all the others.
const char* const kNames[kBlendModeCount] = {
    "Normal",
    "Add (Additive)",
    "Sub (Difference)",
    "Div",
    "Multiply",
    "OR",
    "AND",
    "XOR",
    "MAX (Lighten)",
    "MIN (Darken)",
    "Average",
    "Screen",
    "Negation",
    "Exclusion",
    "Overlay",
    "HardLight",
    "SoftLight",
    "XFader",
    "ColorEdge",
    "ColorBurn",
    "InverseColorDodge",
    "InverseColorBurn",
    "SoftDodge",
    "SoftBurn",
    "Reflect",
    "Glow",
    "Freeze",
    "Eat",
    "Subtractive",
    "Interpolation",
    "Stamp",
    "Red",
    "Green",
    "Blue",
    "Hue",
    "Saturation",
    "Color",
    "Luminosity",
};

// x / 255 rounded, for 0 <= x <= 255 * 255 + 254.
inline int Div255(int x)
{
    // Example: 255 * 255 = 65025 becomes 65153, then (65153 + 254) >> 8 = 255; 128 becomes 256,
    // then 257 >> 8 = 1, which is 128 / 255 rounded.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A quotient rounded and limited to 0..255.
inline int Quotient(int numerator, int denominator)
{
    // The denominator must not be zero; every caller first handles the case that would make it
    // zero. Example: a = 100, b = 200 in Div gives (25500 + 100) / 200 = 128.
    return std::min(255, (numerator + denominator / 2) / denominator);
}

// The separable modes: one channel below (a) and above (b) give the channel of the blend.
int Channel(BlendMode mode, int a, int b)
{
    // a is the channel below and b the channel above, each 0..255, and every case returns a value
    // in 0..255.
    switch (mode) {
    case BlendMode::Normal:
        return b;
    case BlendMode::Add:
        return std::min(255, a + b);
    case BlendMode::Sub:
        return std::abs(a - b);
    case BlendMode::Div:
        return b == 0 ? (a == 0 ? 0 : 255) : Quotient(a * 255, b);
    case BlendMode::Multiply:
        return Div255(a * b);
    case BlendMode::Or:
        return a | b;
    case BlendMode::And:
        return a & b;
    case BlendMode::Xor:
        return a ^ b;
    case BlendMode::Max:
        return std::max(a, b);
    case BlendMode::Min:
        return std::min(a, b);
    case BlendMode::Average:
        return (a + b) / 2;
    case BlendMode::Screen:
        return 255 - Div255((255 - a) * (255 - b));
    case BlendMode::Negation:
        // Example: a = b = 200 gives 255 - |255 - 400| = 110.
        return 255 - std::abs(255 - a - b);
    case BlendMode::Exclusion:
        return a + b - Div255(2 * a * b);
    case BlendMode::Overlay:
        return a < 128 ? Div255(2 * a * b) : 255 - Div255(2 * (255 - a) * (255 - b));
    case BlendMode::HardLight:
        return b < 128 ? Div255(2 * a * b) : 255 - Div255(2 * (255 - a) * (255 - b));
    case BlendMode::SoftLight: {
        // The soft light of the W3C compositing rules.
        const double cb = a / 255.0, cs = b / 255.0;
        double r;
        if (cs <= 0.5) {
            r = cb - (1 - 2 * cs) * cb * (1 - cb);
        } else {
            // For a dark backdrop (cb at most 0.25) d is a cubic in cb; above that it is the
            // square root.
            const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            r = cb + (2 * cs - 1) * (d - cb);
        }
        return Clamp255(r * 255);
    }
    case BlendMode::ColorEdge: // colour dodge
        return a == 0 ? 0 : (b == 255 ? 255 : Quotient(a * 255, 255 - b));
    case BlendMode::ColorBurn:
        // Example: a = 200, b = 100 gives Quotient(55 * 255, 100) = 140, and 255 - 140 = 115.
        return a == 255 ? 255 : (b == 0 ? 0 : std::max(0, 255 - Quotient((255 - a) * 255, b)));
    case BlendMode::InverseColorDodge:
        return b == 0 ? 0 : (a == 255 ? 255 : Quotient(b * 255, 255 - a));
    case BlendMode::InverseColorBurn:
        return b == 255 ? 255 : (a == 0 ? 0 : std::max(0, 255 - Quotient((255 - b) * 255, a)));
    case BlendMode::SoftDodge:
        // Here a + b < 255 means b < 255, so 255 - b is never zero.
        if (a + b < 255)
            return Quotient(a * 128, 255 - b);
        return a == 0 ? 255 : std::max(0, 255 - Quotient((255 - b) * 128, a));
    case BlendMode::SoftBurn:
        if (a + b < 255)
            return Quotient(b * 128, 255 - a);
        return b == 0 ? 255 : std::max(0, 255 - Quotient((255 - a) * 128, b));
    case BlendMode::Reflect:
        return b == 255 ? 255 : Quotient(a * a, 255 - b);
    case BlendMode::Glow:
        return a == 255 ? 255 : Quotient(b * b, 255 - a);
    case BlendMode::Freeze:
        return b == 0 ? 0 : std::max(0, 255 - Quotient((255 - a) * (255 - a), b));
    case BlendMode::Eat: // heat: freeze with the layers exchanged
        return a == 0 ? 0 : std::max(0, 255 - Quotient((255 - b) * (255 - b), a));
    case BlendMode::Subtractive:
        return std::max(0, a + b - 255);
    case BlendMode::Interpolation:
        // Example: a = b = 0 gives 0.5 - 0.25 - 0.25 = 0, and a = b = 255 gives 0.5 + 0.25 + 0.25
        // = 1, so 255.
        return Clamp255(255 * (0.5 - 0.25 * std::cos(std::numbers::pi * a / 255) -
                               0.25 * std::cos(std::numbers::pi * b / 255)));
    case BlendMode::Stamp:
        // Example: a = 100, b = 128 gives 100 + 256 - 255 = 101.
        return Clamp255(a + 2 * b - 255);
    default:
        return b;
    }
}

bool Separable(BlendMode mode)
{
    // XFader sits among the per-channel modes in the enum but reads the brightness of the whole
    // pixel above, so it is sent to WholePixel.
    return mode != BlendMode::XFader && mode < BlendMode::Red;
}

// 256 x 256 results of a separable mode, made once on first use: a look-up is cheaper than
// the divisions, roots and cosines of most modes.
const uint8_t* Table(BlendMode mode)
{
    // One table and one flag per mode. std::call_once fills a table exactly once even when several
    // threads ask for it, and every caller waits until it is full. The row of a table is the
    // channel below and its column is the channel above.
    static std::array<std::vector<uint8_t>, kBlendModeCount> tables;
    static std::array<std::once_flag, kBlendModeCount> made;
    const size_t i = size_t(mode);
    std::call_once(made[i], [&] {
        std::vector<uint8_t>& t = tables[i];
        t.resize(256 * 256);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[size_t(a * 256 + b)] = uint8_t(Channel(mode, a, b));
    });
    return tables[i].data();
}

// The non-separable modes of the W3C compositing rules, on 0..1 colours.
struct Rgbf
{
    double r, g, b;
};
double Lum(const Rgbf& c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}
Rgbf ClipColour(Rgbf c)
{
    // Pulls each channel toward the luminance until all three lie in 0..1, keeping the luminance
    // as it was.
    const double l = Lum(c);
    const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    auto fix = [&](double& v) {
        if (n < 0)
            v = l + (v - l) * l / (l - n);
        if (x > 1)
            v = l + (v - l) * (1 - l) / (x - l);
    };
    fix(c.r);
    fix(c.g);
    fix(c.b);
    return c;
}
Rgbf SetLum(Rgbf c, double l)
{
    // Moves all three channels by the same amount, then clips, so that the luminance becomes l.
    const double d = l - Lum(c);
    return ClipColour({c.r + d, c.g + d, c.b + d});
}
double Sat(const Rgbf& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
Rgbf SetSat(Rgbf c, double s)
{
    double* v[3] = {&c.r, &c.g, &c.b};
    // Sorts pointers to the channels, so the new values are written back into the channels they
    // came from.
    std::sort(std::begin(v), std::end(v), [](double* x, double* y) { return *x < *y; });
    double &lo = *v[0], &mid = *v[1], &hi = *v[2];
    if (hi > lo) {
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        // A grey colour has no hue to keep, so it becomes black before its luminance is set.
        mid = hi = 0;
    }
    lo = 0;
    return c;
}
Rgbf ToF(QRgb p)
{
    return {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0};
}
QRgb FromF(const Rgbf& c)
{
    return qRgb(Clamp255(c.r * 255), Clamp255(c.g * 255), Clamp255(c.b * 255));
}

// The blend colour of the modes that look at the whole pixel.
QRgb WholePixel(BlendMode mode, QRgb a, QRgb b)
{
    switch (mode) {
    case BlendMode::XFader: {
        // A cross-fade from below to above, the fader set by the brightness of above.
        const int t = detail::Luma(b);
        // Example: when above is white t is 255 and the result is above's colour; when above is
        // black it is below's colour.
        auto mix = [t](int x, int y) { return Div255(x * (255 - t) + y * t); };
        return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
    }
    case BlendMode::Red:
        return qRgb(qRed(b), qGreen(a), qBlue(a));
    case BlendMode::Green:
        return qRgb(qRed(a), qGreen(b), qBlue(a));
    case BlendMode::Blue:
        return qRgb(qRed(a), qGreen(a), qBlue(b));
    case BlendMode::Hue: {
        const Rgbf cb = ToF(a), cs = ToF(b);
        // Hue: above's hue, below's saturation and luminosity. Saturation keeps below's hue and
        // luminosity and takes above's saturation; Color takes above's hue and saturation;
        // Luminosity takes above's luminosity.
        return FromF(SetLum(SetSat(cs, Sat(cb)), Lum(cb)));
    }
    case BlendMode::Saturation: {
        const Rgbf cb = ToF(a), cs = ToF(b);
        return FromF(SetLum(SetSat(cb, Sat(cs)), Lum(cb)));
    }
    case BlendMode::Color:
        return FromF(SetLum(ToF(b), Lum(ToF(a))));
    case BlendMode::Luminosity:
        return FromF(SetLum(ToF(a), Lum(ToF(b))));
    default:
        return b;
    }
}

// The blend colour through a separable mode's table.
inline QRgb TableColour(const uint8_t* t, QRgb a, QRgb b)
{
    // The channel below shifted left by 8 picks the row and the channel above the column, matching
    // how Table fills it.
    return qRgb(t[qRed(a) << 8 | qRed(b)], t[qGreen(a) << 8 | qGreen(b)],
                t[qBlue(a) << 8 | qBlue(b)]);
}

// Lays the blend colour `blend` over `below` by `cover` (0..255, the layer pixel's alpha
// times the layer's transparency).
inline QRgb Over(QRgb below, QRgb above, QRgb blend, int cover)
{
    // Nothing of the layer shows, so below stays exactly as it was.
    if (cover == 0)
        return below;
    const int ab = qAlpha(below);
    if (ab == 255) {
        if (cover == 255)
            return blend | 0xff000000u;
        // Example: below red 200, blend red 100, cover 128 gives Div255(200 * 127 + 100 * 128) =
        // Div255(38200) = 150.
        const int keep = 255 - cover;
        return qRgb(Div255(qRed(below) * keep + qRed(blend) * cover),
                    Div255(qGreen(below) * keep + qGreen(blend) * cover),
                    Div255(qBlue(below) * keep + qBlue(blend) * cover));
    }
    // Below is partly clear: where it is missing the layer's own colour shows, where it
    // is there the blend does, and below shows through what the layer leaves.
    const double as = cover / 255.0, abf = ab / 255.0;
    // The alpha of the result, as in source-over. If below has alpha 0, ao equals as and each
    // channel comes out as the layer's own colour.
    const double ao = as + abf * (1 - as);
    if (ao <= 0)
        return 0;
    auto ch = [&](int cb, int cs, int bl) {
        return Clamp255((as * (1 - abf) * cs + as * abf * bl + (1 - as) * abf * cb) / ao);
    };
    return qRgba(ch(qRed(below), qRed(above), qRed(blend)),
                 ch(qGreen(below), qGreen(above), qGreen(blend)),
                 ch(qBlue(below), qBlue(above), qBlue(blend)), Clamp255(ao * 255));
}

inline int Cover(QRgb above, int transparency)
{
    // Example: alpha 200 at transparency 128 gives Div255(25600) = 100.
    return transparency == 255 ? qAlpha(above) : Div255(qAlpha(above) * transparency);
}

} // namespace

QString BlendModeName(BlendMode mode)
{
    const int i = int(mode);
    // An index outside the table falls back to entry 0, the name of Normal.
    return QLatin1String(kNames[i >= 0 && i < kBlendModeCount ? i : 0]);
}

BlendMode BlendModeFromIndex(int index)
{
    return index >= 0 && index < kBlendModeCount ? BlendMode(index) : BlendMode::Normal;
}

QRgb BlendColour(BlendMode mode, QRgb below, QRgb above)
{
    if (mode == BlendMode::Normal)
        return above | 0xff000000u;
    if (Separable(mode))
        return TableColour(Table(mode), below, above);
    return WholePixel(mode, below, above);
}

QRgb BlendPixel(BlendMode mode, QRgb below, QRgb above, int transparency)
{
    // Clamped so that Cover gets 0..255: a negative value acts as fully clear, and anything above
    // 255 as fully opaque.
    transparency = std::clamp(transparency, 0, 255);
    return Over(below, above, BlendColour(mode, below, above), Cover(above, transparency));
}

void CombineLayer(QImage& accumulated, const QImage& layer, QPoint position, BlendMode mode,
                  int transparency)
{
    transparency = std::clamp(transparency, 0, 255);
    if (accumulated.isNull() || layer.isNull() || transparency == 0)
        return;
    // Only the pixels where the layer, placed at position, overlaps accumulated; a layer partly or
    // wholly outside is cut to fit.
    const QRect area =
        accumulated.rect() & QRect(position, layer.size()); // in accumulated's pixels
    if (area.isEmpty())
        return;
    // Both images are brought to 32-bit RGB or ARGB so each row can be read as QRgb values.
    const QImage source =
        layer.format() == QImage::Format_RGB32 || layer.format() == QImage::Format_ARGB32
            ? layer
            : layer.convertToFormat(layer.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32);
    if (accumulated.format() != QImage::Format_RGB32 &&
        accumulated.format() != QImage::Format_ARGB32)
        accumulated = accumulated.convertToFormat(
            accumulated.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Gives accumulated its own pixel data before rows are written through scanLine.
    accumulated.detach();
    // An RGB32 alpha byte carries no meaning, so for these images alpha is forced to 255 as each
    // pixel is read.
    const bool opaqueBelow = accumulated.format() == QImage::Format_RGB32;
    const bool opaqueAbove = source.format() == QImage::Format_RGB32;
    // Stays null for Normal and for whole-pixel modes; WholePixel handles the second case.
    const uint8_t* table = Separable(mode) && mode != BlendMode::Normal ? Table(mode) : nullptr;
    const int x0 = area.x(), w = area.width();
    // Column in the layer where the area starts; it is not zero when the layer begins left of
    // accumulated.
    const int sx0 = x0 - position.x();

    // Rows are handed out in bands [r0, r1). Each band writes only its own rows of accumulated.
    detail::ForRowBands(area.height(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const int y = area.y() + r;
            auto* out = reinterpret_cast<QRgb*>(accumulated.scanLine(y)) + x0;
            const auto* in =
                reinterpret_cast<const QRgb*>(source.constScanLine(y - position.y())) + sx0;
            // When Normal meets an opaque layer at full transparency, each cover is 255 and below
            // is fully opaque, so the result is simply the layer pixel.
            if (mode == BlendMode::Normal && opaqueAbove && transparency == 255) {
                // Plain drawing of an opaque layer: its pixels as they are.
                for (int i = 0; i < w; ++i)
                    out[i] = in[i] | 0xff000000u;
                continue;
            }
            for (int i = 0; i < w; ++i) {
                const QRgb above = opaqueAbove ? (in[i] | 0xff000000u) : in[i];
                const int cover = Cover(above, transparency);
                // A fully clear layer pixel leaves the accumulated pixel untouched.
                if (cover == 0)
                    continue;
                const QRgb below = opaqueBelow ? (out[i] | 0xff000000u) : out[i];
                const QRgb blend = mode == BlendMode::Normal ? (above | 0xff000000u)
                                   : table                   ? TableColour(table, below, above)
                                                             : WholePixel(mode, below, above);
                out[i] = Over(below, above, blend, cover);
            }
        }
    });
}

} // namespace vevez::editor

#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// The fourteen named resampling filters of the settings (ZoomCompress/Thumb and
// ZoomCompress/Viewer) as one separable resampler over QImage. The viewer, the
// thumbnail views and the editor all draw scaled pictures through it, so the same name
// gives the same look everywhere.

namespace vevez {

enum class ResampleFilter {
    None,       // point sampling: the nearest source pixel, no filtering at all
    Triangle,   // tent, widened when reducing
    Hermite,    // cubic with flat ends, support 1
    Bell,       // quadratic B-spline, support 1.5
    BSpline,    // cubic B-spline, support 2 (smooth, never overshoots)
    Lanczos3,   // windowed sinc, support 3 (sharp, may ring)
    Mitchell,   // Mitchell-Netravali B = C = 1/3, support 2
    Nearest,    // box: nearest pixel when enlarging, area average when reducing
    Linear,     // tent, widened when reducing (area-correct linear)
    FastLinear, // bilinear interpolation in 8-bit fixed point, never widened
    Bilinear,   // bilinear interpolation, never widened
    Bicubic,    // Catmull-Rom cubic, support 2
    ProjectBW,  // line art, black on white: the darkest source pixel under the target
    ProjectWB,  // line art, white on black: the brightest source pixel under the target
};

inline constexpr int kResampleFilterCount = 14;

struct ResampleFilterName
{
    const char* name; // the settings value, e.g. "rfLanczos3"
    ResampleFilter filter;
};

// In the order of the options dialog's lists (entries 0 to 13).
const std::array<ResampleFilterName, kResampleFilterCount>& ResampleFilterNames();

// The filter a settings value names: an exact, case-sensitive match of one of the
// fourteen names; anything else (blank, " rfBell", "rfbicubic") gives nothing.
std::optional<ResampleFilter> ResampleFilterFromName(const QString& name);

// The kernel's reach in source pixels at scale 1: the weight is zero from there on.
double FilterSupport(ResampleFilter filter);
// The kernel's weight at distance x (in source pixels at scale 1). The projection
// filters report their box, which says which source pixels they look at.
double FilterWeight(ResampleFilter filter, double x);

// The picture resampled to exactly `size` with the filter. Colour and alpha are
// filtered premultiplied, so transparent edges take no colour fringe. The result is
// ARGB32_Premultiplied when the source has alpha, RGB32 otherwise. A null source or an
// empty size gives a null image.
QImage Resample(const QImage& source, const QSize& size, ResampleFilter filter);

// The part `sourceRect` of the picture resampled to `size` (used by zoomable views to
// draw only what is visible).
QImage ResampleRect(const QImage& source, const QRectF& sourceRect, const QSize& size,
                    ResampleFilter filter);

} // namespace vevez

#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The editor's image operations: pure functions from one picture to a new one, without a
// window, so that the editor window only gathers parameters and the tests call them
// directly. Pictures come and go as RGB32 (ARGB32 when they carry transparency, as the
// upper layers do); alpha is never changed by a colour operation. The heavy ones work
// row bands in parallel on the global thread pool.

namespace vevez::editor {

// The working format of a picture: RGB32 for opaque pictures, ARGB32 otherwise.
QImage WorkingCopy(const QImage& image);

QImage Negative(const QImage& image);

// Vertical: left and right exchanged (mirror about the vertical axis). Horizontal: top
// and bottom exchanged.
enum class MirrorAxis { Vertical, Horizontal };
QImage Mirror(const QImage& image, MirrorAxis axis);

// A quarter turn: counter-clockwise when `counterClockwise`, else clockwise.
QImage QuarterTurn(const QImage& image, bool counterClockwise);

// Turns by any angle, counter-clockwise for positive degrees, smoothed; the corners the
// picture no longer covers take `background`. The result is large enough for the whole
// turned picture.
QImage RotateFree(const QImage& image, double degrees, QColor background = Qt::black);

// The part of the picture inside `rect` (clipped to it); null when nothing remains.
QImage Crop(const QImage& image, const QRect& rect);

// Luma (ITU-R BT.601 weights) as grey in all three channels.
QImage ConvertToGray(const QImage& image);

// Drops transparency: the picture as opaque 24-bit colour.
QImage ConvertTo24Bit(const QImage& image);

struct Channels
{
    bool red = true, green = true, blue = true;
};
// out = 255 * (in / 255) ^ (1 / gamma) on the chosen channels: above 1 brightens. A gamma
// that is not above 0 gives nothing.
std::optional<QImage> GammaCorrect(const QImage& image, double gamma, Channels channels);

// Stretches every channel away from the picture's mean luma by (1 + amount); amount 0
// changes nothing, 1 doubles the contrast.
QImage Contrast(const QImage& image, double amount);

// Works on the hue-saturation-lightness form of every pixel: lightness lifted by the
// power curve L^(1/(1+luminosity)) and saturation by S^(1/(1+saturation)), each in 0..1,
// so dark and grey parts move most and nothing clips; hue is kept.
QImage AdjustLumSat(const QImage& image, double saturation, double luminosity);

// Histogram equalisation of each channel (the cumulative histogram as the mapping) onto
// the range from `low` to `high` of that channel.
QImage HistEqualize(const QImage& image, QColor low, QColor high);

// The channel order: the picture's pixels hold blue, green, red; the letter at position
// k of `order` (B, G or R) names which old byte becomes new byte k. "BGR" is unchanged,
// "RGB" exchanges red and blue. Nothing when `order` is not three such letters.
std::optional<QImage> DisposeChannels(const QImage& image, const QString& order);

// White balances. Grey world: every channel scaled so its mean equals the mean of the
// three. Automatic white ("white patch"): the brightest 1% of the pixels taken as white
// and every channel scaled so that they become neutral. Gain and offset: the luma range
// between the 0.5% and 99.5% points stretched to 0..255, the same gain on all channels.
// White at: the clicked pixel (3x3 average) taken as white.
QImage WhiteBalanceGrayWorld(const QImage& image);
QImage WhiteBalanceAutoWhite(const QImage& image);
QImage AdjustGainOffset(const QImage& image);
QImage WhiteBalanceWhiteAt(const QImage& image, QPoint pixel);

// Unsharp masking of the luma (Gaussian blur of sigma 1.5): every channel gets
// k (Y - blur(Y)) added, k = intensity / 25 (intensity 0..100), where |Y - blur(Y)|
// exceeds rate * 255 (rate 0..0.1).
QImage AutoSharp(const QImage& image, int intensity, double rate);

// Contrast-limited adaptive histogram equalisation (Zuiderveld, Graphics Gems IV) of
// the luma, hue kept. `sampling` is the tile side in pixels (at least 4); `slope` (0..90
// degrees) limits the slope of each tile's mapping to 1 + 20 tan(slope); `cut` (0..100)
// is the share of the original mixed back; `neighbourhood` (at least 1) widens each
// tile's histogram to that many tiles on every side, less one.
QImage AutoImageEnhance1(const QImage& image, int sampling, int slope, int cut, int neighbourhood);

// Multi-scale Retinex with colour restoration (Jobson, Rahman and Woodell, 1997).
// `scales` Gaussian surrounds (at least 1) up to `height` pixels of sigma (4..250),
// spread evenly (curvature 0), towards the small ones (1) or the large ones (2); the
// result is stretched over mean ± `variation` standard deviations. With `luminosityOnly`
// the luma alone is processed and the colours follow it.
QImage AutoImageEnhance2(const QImage& image, int scales, int curvature, double variation,
                         int height, bool luminosityOnly);

// Black and white. Threshold: luma at or above `level` gives white; -1 uses the mean luma,
// -2 the maximum-entropy threshold (Kapur, Sahoo and Wong, 1985). Nothing for other
// levels outside 0..255.
std::optional<QImage> ConvertToBWThreshold(const QImage& image, int level);
// Error diffusion with the Floyd-Steinberg weights, serpentine scan.
QImage ConvertToBWFloydSteinberg(const QImage& image);
// Ordered dithering with the 8x8 Bayer matrix.
QImage ConvertToBWOrdered(const QImage& image);

// Edge detection by Shen and Castan (ISEF, 1992): the picture smoothed by the infinite
// symmetric exponential filter (`smoothing` 0..1, its b), the band-limited Laplacian's
// zero crossings kept where the local gradient in a `window`-pixel square is above the
// level that leaves `ratio` (0..1) of the pixels out, thinned by `thinning` passes,
// joined by hysteresis when asked. White edges on black. Nothing for parameters out of
// their ranges.
std::optional<QImage> EdgeDetectShenCastan(const QImage& image, double ratio, double smoothing,
                                           int window, int thinning, bool hysteresis);

// Reduces the picture to at most `colours` colours (median-cut palette, Heckbert 1982),
// each pixel given its nearest palette colour, after the 8x8 Bayer offset with
// ordered dithering. Fewer than 2 colours are taken as 2.
enum class ColourDither { Ordered, Threshold };
QImage ConvertToColours(const QImage& image, int colours, ColourDither dither);

} // namespace vevez::editor

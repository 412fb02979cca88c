// Geometry and the per-pixel colour operations: negative, mirrors, turns, crop, grey,
// gamma, contrast, lightness and saturation, equalisation, channel order, white balance.

#include "imageops.h"
#include "opsutil.h"

#include <QPainter>
#include <QTransform>

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace vevez::editor {

using namespace detail;

namespace {

using Lut = std::array<quint8, 256>;

// Each colour channel goes through its own table. Alpha is copied unchanged. WorkingCopy runs
// first, so every pixel can be read as a 32-bit QRgb.
QImage ApplyLuts(const QImage& image, const Lut& r, const Lut& g, const Lut& b)
{
    return MapPixels(WorkingCopy(image), [&](QRgb p) {
        return qRgba(r[qRed(p)], g[qGreen(p)], b[qBlue(p)], qAlpha(p));
    });
}

// Counts of each channel, summed over bands.
struct ChannelHistograms
{
    // Indexed as [channel][level], and zero-initialised by the braces.
    std::array<std::array<qint64, 256>, 3> counts{}; // red, green, blue
};

// Each band counts into its own local histogram and merges it under the lock, so the lock is taken
// once per band rather than once per pixel. Callers pass a WorkingCopy result, so the scan lines
// hold QRgb values.
ChannelHistograms HistogramsOf(const QImage& image)
{
    ChannelHistograms total;
    std::mutex lock;
    const int w = image.width();
    ForRowBands(image.height(), [&](int y0, int y1) {
        ChannelHistograms part;
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                ++part.counts[0][qRed(line[x])];
                ++part.counts[1][qGreen(line[x])];
                ++part.counts[2][qBlue(line[x])];
            }
        }
        const std::lock_guard<std::mutex> guard(lock);
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                total.counts[c][v] += part.counts[c][v];
    });
    return total;
}

// The level below which `share` of the counts lie.
int Percentile(const std::array<qint64, 256>& counts, double share)
{
    qint64 total = 0;
    for (qint64 c : counts)
        total += c;
    // For example, a share of 0.99 over 10000 pixels wants 9900; the first level where the running
    // sum reaches 9900 is returned.
    const double wanted = share * double(total);
    qint64 sum = 0;
    for (int v = 0; v < 256; ++v) {
        sum += counts[v];
        // Requiring sum > 0 means a share of 0 returns the lowest occupied level, not level 0. For
        // an empty histogram nothing qualifies, so the result is 255. Otherwise the returned level
        // is always occupied.
        if (double(sum) >= wanted && sum > 0)
            return v;
    }
    return 255;
}

// Each level is multiplied by the factor, so 1.2 sends 100 to 120.
Lut ScaleLut(double factor)
{
    Lut lut{};
    for (int v = 0; v < 256; ++v)
        lut[v] = quint8(Clamp255(v * factor));
    return lut;
}

} // namespace

std::vector<qint64> detail::LumaHistogram(const QImage& image)
{
    // This uses the same banded pattern as HistogramsOf: local counts per band, merged once under
    // the lock.
    std::vector<qint64> total(256, 0);
    std::mutex lock;
    const int w = image.width();
    ForRowBands(image.height(), [&](int y0, int y1) {
        std::array<qint64, 256> part{};
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                ++part[Luma(line[x])];
        }
        const std::lock_guard<std::mutex> guard(lock);
        for (int v = 0; v < 256; ++v)
            total[size_t(v)] += part[size_t(v)];
    });
    return total;
}

QImage WorkingCopy(const QImage& image)
{
    // Later code reads every pixel as a QRgb. A 32-bit image is returned as it is. Any other
    // format is converted, and keeps alpha only if it had it, so premultiplied images become plain
    // ARGB32.
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

QImage Negative(const QImage& image)
{
    // The alpha byte is kept and the low 24 bits are inverted, so 0xff102030 becomes 0xffefdfcf.
    return MapPixels(WorkingCopy(image),
                     [](QRgb p) { return (p & 0xff000000u) | (~p & 0xffffffu); });
}

QImage Mirror(const QImage& image, MirrorAxis axis)
{
    const QImage source = WorkingCopy(image);
    // QImage::mirrored takes (horizontal, vertical). A Vertical axis therefore swaps left and
    // right, and a Horizontal axis swaps top and bottom.
    return source.mirrored(axis == MirrorAxis::Vertical, axis == MirrorAxis::Horizontal);
}

QImage QuarterTurn(const QImage& image, bool counterClockwise)
{
    const QImage source = WorkingCopy(image);
    // Width and height are swapped: a 300x200 source gives a 200x300 result.
    QImage out(source.height(), source.width(), source.format());
    const int w = source.width(), h = source.height();
    // Worked in 64 x 64 tiles, so the source columns read for a tile stay in the cache.
    constexpr int kTile = 64;
    const int outWidth = out.width();
    // Strides are counted in pixels, four bytes each.
    const qsizetype inStride = source.bytesPerLine() / 4;
    const auto* in = reinterpret_cast<const QRgb*>(source.constBits());
    auto* to = reinterpret_cast<QRgb*>(out.bits());
    const qsizetype outStride = out.bytesPerLine() / 4;
    // The count is rounded up: an output height of 130 gives three tile rows, and the last one is
    // 2 rows high.
    const int tileRows = (out.height() + kTile - 1) / kTile;
    // Bands are split over tile rows, so each thread writes its own output rows.
    ForRowBands(tileRows, [&](int t0, int t1) {
        for (int ty = t0; ty < t1; ++ty) {
            const int y0 = ty * kTile, y1 = std::min(out.height(), y0 + kTile);
            for (int x0 = 0; x0 < outWidth; x0 += kTile) {
                const int x1 = std::min(outWidth, x0 + kTile);
                for (int y = y0; y < y1; ++y) {
                    QRgb* line = to + qsizetype(y) * outStride;
                    if (counterClockwise) {
                        // Output (x, y) takes source (w-1-y, x). With w = 4, output row 0 is
                        // source column 3 read from top to bottom.
                        const int sx = w - 1 - y;
                        for (int x = x0; x < x1; ++x)
                            line[x] = in[qsizetype(x) * inStride + sx];
                    } else {
                        // Output (x, y) takes source (y, h-1-x), so output row y is source column
                        // y read from bottom to top.
                        for (int x = x0; x < x1; ++x)
                            line[x] = in[qsizetype(h - 1 - x) * inStride + y];
                    }
                }
            }
        }
    });
    // The resolution axes swap along with the pixels.
    out.setDotsPerMeterX(source.dotsPerMeterY());
    out.setDotsPerMeterY(source.dotsPerMeterX());
    return out;
}

QImage RotateFree(const QImage& image, double degrees, QColor background)
{
    const QImage source = WorkingCopy(image);
    // Any multiple of 360, negative ones included, returns the working copy untouched.
    if (std::fmod(degrees, 360.0) == 0.0)
        return source;
    // Qt turns clockwise for positive angles on a y-down screen.
    QTransform turn;
    // Negating the angle makes a positive value turn the picture counterclockwise on screen.
    turn.rotate(-degrees);
    // This is the bounding box of the turned picture. A 100x50 picture at 90 degrees gives 50x100;
    // at 45 degrees it gives about 107x107, rounded outwards.
    const QRect bounds = turn.mapRect(QRectF(source.rect())).toAlignedRect();
    QImage out(bounds.size(), source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    // The corners the picture does not cover stay transparent when there is alpha, and take the
    // background colour otherwise.
    out.fill(source.hasAlphaChannel() ? QColor(Qt::transparent) : background);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the output's centre before the rotation, so drawing the source centred
    // on the origin leaves it centred in the output.
    painter.translate(out.width() / 2.0, out.height() / 2.0);
    painter.rotate(-degrees);
    painter.drawImage(QPointF(-source.width() / 2.0, -source.height() / 2.0), source);
    // Painting must end before the image is used. WorkingCopy then turns the premultiplied result
    // into ARGB32.
    painter.end();
    return WorkingCopy(out);
}

QImage Crop(const QImage& image, const QRect& rect)
{
    // normalized() accepts a rectangle with negative width or height, and the intersection clips
    // it to the picture. For example, (-10, -10, 50x50) on a 100x100 image becomes (0, 0, 40x40).
    const QRect inside = rect.normalized() & image.rect();
    if (inside.isEmpty())
        return {};
    return WorkingCopy(image).copy(inside);
}

QImage ConvertToGray(const QImage& image)
{
    return MapPixels(WorkingCopy(image), [](QRgb p) {
        const int y = Luma(p);
        return qRgba(y, y, y, qAlpha(p));
    });
}

QImage ConvertTo24Bit(const QImage& image)
{
    if (image.isNull())
        return {};
    // The result is RGB32, which has no alpha channel.
    return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> GammaCorrect(const QImage& image, double gamma, Channels channels)
{
    // Written as !(gamma > 0), the test also rejects NaN.
    if (!(gamma > 0) || !std::isfinite(gamma))
        return std::nullopt;
    Lut curve{}, same{};
    for (int v = 0; v < 256; ++v) {
        // The exponent is 1/gamma, so gamma above 1 brightens: gamma 2 sends 64 to about 255 *
        // sqrt(64/255), roughly 128.
        curve[v] = quint8(Clamp255(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
        // This identity table is used for the channels that are not selected.
        same[v] = quint8(v);
    }
    return ApplyLuts(image, channels.red ? curve : same, channels.green ? curve : same,
                     channels.blue ? curve : same);
}

QImage Contrast(const QImage& image, double amount)
{
    const QImage source = WorkingCopy(image);
    const std::vector<qint64> histogram = LumaHistogram(source);
    qint64 count = 0;
    double sum = 0;
    for (int v = 0; v < 256; ++v) {
        count += histogram[size_t(v)];
        sum += double(v) * double(histogram[size_t(v)]);
    }
    // An image with no pixels falls back to the middle of the range.
    const double mean = count ? sum / double(count) : 127.5;
    Lut lut{};
    for (int v = 0; v < 256; ++v)
        lut[v] = quint8(Clamp255(mean + (v - mean) * (1.0 + amount)));
    return ApplyLuts(source, lut, lut, lut);
}

QImage AdjustLumSat(const QImage& image, double saturation, double luminosity)
{
    // After clamping, each exponent lies between 0.5 and 1. Raising a value in 0..1 to such a
    // power never lowers it, so both controls only raise lightness and saturation. With luminosity
    // 1, lightness 0.25 becomes 0.5.
    const double lp = 1.0 / (1.0 + std::clamp(luminosity, 0.0, 1.0));
    const double sp = 1.0 / (1.0 + std::clamp(saturation, 0.0, 1.0));
    // Lightness and saturation depend only on a pixel's largest and smallest channel, and
    // keeping the hue keeps where the middle one lies between them. So the new pixel is
    // the new smallest value plus each channel's distance from the old smallest, scaled:
    // both numbers come from a table of every (largest, smallest) pair, in 16.16 fixed
    // point, and a pixel costs a few integer operations instead of two colour-space
    // conversions.
    struct Step
    {
        qint32 base;  // 255 * new smallest value, rounding included
        qint32 scale; // new spread / old spread
    };
    // The table is indexed as hi*256+lo. Only entries with lo <= hi are filled, and a pixel's
    // smallest channel never exceeds its largest.
    std::vector<Step> table(256 * 256);
    for (int hi = 0; hi < 256; ++hi) {
        for (int lo = 0; lo <= hi; ++lo) {
            const double l = (hi + lo) / 510.0, d = (hi - lo) / 255.0;
            // This is the HSL saturation. min guards against rounding above 1.
            const double s = d > 0 ? std::min(1.0, d / (1.0 - std::fabs(2.0 * l - 1.0))) : 0.0;
            const double l2 = std::pow(l, lp), s2 = std::pow(s, sp);
            // The HSL chroma of the new lightness and saturation. low is the new smallest channel
            // on a 0..1 scale.
            const double chroma = (1.0 - std::fabs(2.0 * l2 - 1.0)) * s2;
            const double low = l2 - chroma / 2.0;
            Step& step = table[size_t(hi * 256 + lo)];
            // Adding 32768, half of 65536, makes the later >>16 round to nearest.
            step.base = qint32(std::lround(low * 255.0 * 65536.0)) + 32768;
            // For a grey pixel (hi == lo) the scale is 0, so all three channels become base.
            // Worked example with both controls at 0 and the pixel (200,100,100): l = 0.588, s =
            // 0.476, chroma = 0.392 and low = 0.392. That gives base near 100 and scale near 1, so
            // the pixel comes back unchanged.
            step.scale = hi > lo ? qint32(std::lround(chroma * 255.0 / (hi - lo) * 65536.0)) : 0;
        }
    }
    return MapPixels(WorkingCopy(image), [&table](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const Step step = table[size_t(hi * 256 + lo)];
        auto channel = [&](int c) {
            // Since c - lo is never negative, each channel is at least the new smallest value. min
            // caps it at 255.
            return std::min(255, (step.base + (c - lo) * step.scale) >> 16);
        };
        return qRgba(channel(r), channel(g), channel(b), qAlpha(p));
    });
}

QImage HistEqualize(const QImage& image, QColor low, QColor high)
{
    const QImage source = WorkingCopy(image);
    const ChannelHistograms histograms = HistogramsOf(source);
    const int lows[3] = {low.red(), low.green(), low.blue()};
    const int highs[3] = {high.red(), high.green(), high.blue()};
    Lut luts[3];
    for (int c = 0; c < 3; ++c) {
        const auto& counts = histograms.counts[size_t(c)];
        // first ends up as the count of the lowest occupied level.
        qint64 total = 0, first = 0;
        for (int v = 0; v < 256; ++v) {
            if (!first)
                first = counts[v];
            total += counts[v];
        }
        // The classic mapping: the cumulative share above the first occupied level.
        qint64 cumulative = 0;
        for (int v = 0; v < 256; ++v) {
            cumulative += counts[v];
            const double share =
                total > first ? double(cumulative - first) / double(total - first) : 0.0;
            luts[c][v] = quint8(Clamp255(lows[c] + share * (highs[c] - lows[c])));
        }
    }
    return ApplyLuts(source, luts[0], luts[1], luts[2]);
}

std::optional<QImage> DisposeChannels(const QImage& image, const QString& order)
{
    // The letters are case-insensitive, and may repeat: "GGG" copies green into all three
    // channels.
    if (order.size() != 3)
        return std::nullopt;
    // Byte k of a pixel in memory (k = 0 blue, 1 green, 2 red) and the shift of the old
    // byte it takes.
    int shifts[3];
    for (int k = 0; k < 3; ++k) {
        // The letter at position k names the old channel that fills byte k. So "BGR" changes
        // nothing, and "RGB" swaps red and blue.
        switch (order.at(k).toUpper().unicode()) {
        case 'B':
            shifts[k] = 0;
            break;
        case 'G':
            shifts[k] = 8;
            break;
        case 'R':
            shifts[k] = 16;
            break;
        default:
            return std::nullopt;
        }
    }
    return MapPixels(WorkingCopy(image), [&](QRgb p) {
        return (p & 0xff000000u) | ((p >> shifts[0]) & 0xffu) | (((p >> shifts[1]) & 0xffu) << 8) |
               (((p >> shifts[2]) & 0xffu) << 16);
    });
}

QImage WhiteBalanceGrayWorld(const QImage& image)
{
    const QImage source = WorkingCopy(image);
    const ChannelHistograms h = HistogramsOf(source);
    double means[3];
    for (int c = 0; c < 3; ++c) {
        double sum = 0, count = 0;
        for (int v = 0; v < 256; ++v) {
            sum += double(v) * double(h.counts[size_t(c)][v]);
            count += double(h.counts[size_t(c)][v]);
        }
        // A channel with no pixels gets a mean of 0, and its factor stays 1.
        means[c] = count ? sum / count : 0;
    }
    const double grey = (means[0] + means[1] + means[2]) / 3.0;
    // Each channel is scaled so that its mean moves to the grey mean. Means of 100, 120 and 140
    // give grey 120 and factors of 1.2, 1.0 and about 0.857.
    auto factor = [&](int c) { return means[c] > 0 ? grey / means[c] : 1.0; };
    return ApplyLuts(source, ScaleLut(factor(0)), ScaleLut(factor(1)), ScaleLut(factor(2)));
}

QImage WhiteBalanceAutoWhite(const QImage& image)
{
    const QImage source = WorkingCopy(image);
    const std::vector<qint64> histogram = LumaHistogram(source);
    std::array<qint64, 256> counts{};
    std::copy(histogram.begin(), histogram.end(), counts.begin());
    // Pixels with luma at or above this level are used: at least 1% of the pixels, or more where
    // levels tie.
    const int bright = Percentile(counts, 0.99);
    // The mean colour of the brightest pixels is what should have been white.
    std::mutex lock;
    double sums[3] = {0, 0, 0};
    qint64 n = 0;
    const int w = source.width();
    ForRowBands(source.height(), [&](int y0, int y1) {
        double part[3] = {0, 0, 0};
        qint64 pn = 0;
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (Luma(line[x]) < bright)
                    continue;
                part[0] += qRed(line[x]);
                part[1] += qGreen(line[x]);
                part[2] += qBlue(line[x]);
                ++pn;
            }
        }
        const std::lock_guard<std::mutex> guard(lock);
        for (int c = 0; c < 3; ++c)
            sums[c] += part[c];
        n += pn;
    });
    // For any non-empty image, Percentile returns an occupied level, so n is 0 only when there are
    // no pixels.
    if (n == 0)
        return source;
    const double white = std::max({sums[0], sums[1], sums[2]}) / double(n);
    // The brightest channel mean becomes the target. Means of 240, 220 and 200 give factors of 1,
    // about 1.09 and 1.2.
    auto factor = [&](int c) { return sums[c] > 0 ? white * double(n) / sums[c] : 1.0; };
    return ApplyLuts(source, ScaleLut(factor(0)), ScaleLut(factor(1)), ScaleLut(factor(2)));
}

QImage AdjustGainOffset(const QImage& image)
{
    const QImage source = WorkingCopy(image);
    const std::vector<qint64> histogram = LumaHistogram(source);
    std::array<qint64, 256> counts{};
    std::copy(histogram.begin(), histogram.end(), counts.begin());
    // Half a percent of the pixels is cut at each end of the luma range.
    const int lo = Percentile(counts, 0.005);
    const int hi = Percentile(counts, 0.995);
    if (hi <= lo)
        return source;
    // With lo 20 and hi 220, the gain is 1.275, so level 120 maps to 127.5, and lo itself maps to
    // 0.
    const double gain = 255.0 / (hi - lo);
    Lut lut{};
    for (int v = 0; v < 256; ++v)
        lut[v] = quint8(Clamp255((v - lo) * gain));
    return ApplyLuts(source, lut, lut, lut);
}

QImage WhiteBalanceWhiteAt(const QImage& image, QPoint pixel)
{
    const QImage source = WorkingCopy(image);
    // A point outside the picture leaves it unchanged.
    if (!source.rect().contains(pixel))
        return source;
    double sums[3] = {0, 0, 0};
    int n = 0;
    // This is a 3x3 neighbourhood clipped to the picture, so a corner pixel averages 4 samples.
    for (int y = pixel.y() - 1; y <= pixel.y() + 1; ++y) {
        for (int x = pixel.x() - 1; x <= pixel.x() + 1; ++x) {
            if (!source.rect().contains(x, y))
                continue;
            const QRgb p = source.pixel(x, y);
            sums[0] += qRed(p);
            sums[1] += qGreen(p);
            sums[2] += qBlue(p);
            ++n;
        }
    }
    // A channel that is black at the white point cannot be scaled up to white.
    auto factor = [&](int c) { return sums[c] >= n ? 255.0 * n / sums[c] : 1.0; };
    return ApplyLuts(source, ScaleLut(factor(0)), ScaleLut(factor(1)), ScaleLut(factor(2)));
}

} // namespace vevez::editor

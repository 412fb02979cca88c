/*
 * Resizes a QImage, or a rectangle of it, with a chosen filter in two separable passes. The first
 * pass filters along rows into an intermediate image that holds only the source rows needed; the
 * second filters along columns into the result. makeTaps precomputes, for each target column and
 * each target row, the first source pixel and integer weights that sum exactly to one in fixed
 * point. combinePixel applies these weights to four bytes at a time, or takes the per-channel
 * minimum or maximum for the two projection filters. Rows are processed in blocks run in parallel
 * through QtConcurrent, and the name table maps stored filter names to the enum.
 */
#include "resample.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <vector>

namespace vevez {
namespace {

// Searched in order by ResampleFilterFromName; names must match exactly.
constexpr std::array<ResampleFilterName, kResampleFilterCount> kNames{{
    {"rfNone", ResampleFilter::None},
    {"rfTriangle", ResampleFilter::Triangle},
    {"rfHermite", ResampleFilter::Hermite},
    {"rfBell", ResampleFilter::Bell},
    {"rfBSpline", ResampleFilter::BSpline},
    {"rfLanczos3", ResampleFilter::Lanczos3},
    {"rfMitchell", ResampleFilter::Mitchell},
    {"rfNearest", ResampleFilter::Nearest},
    {"rfLinear", ResampleFilter::Linear},
    {"rfFastLinear", ResampleFilter::FastLinear},
    {"rfBilinear", ResampleFilter::Bilinear},
    {"rfBicubic", ResampleFilter::Bicubic},
    {"rfProjectBW", ResampleFilter::ProjectBW},
    {"rfProjectWB", ResampleFilter::ProjectWB},
}};

// Normalized sinc, with the point at zero set to its limit of 1.
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Filters that keep their support in source pixels when reducing behave as plain
// interpolators (fast, but they alias); the others widen with the reduction so every
// source pixel counts.
bool widensWhenReducing(ResampleFilter filter)
{
    return filter != ResampleFilter::None && filter != ResampleFilter::FastLinear &&
           filter != ResampleFilter::Bilinear;
}

// Weighted sums the taps by their weights. Darkest and Brightest ignore the weights and keep the
// per-channel extreme over all taps.
enum class Combine { Weighted, Darkest, Brightest };

Combine combineOf(ResampleFilter filter)
{
    if (filter == ResampleFilter::ProjectBW)
        return Combine::Darkest;
    if (filter == ResampleFilter::ProjectWB)
        return Combine::Brightest;
    return Combine::Weighted;
}

// The source pixels and fixed-point weights of one target pixel along one axis.
struct Taps
{
    int first = 0;
    std::vector<int32_t> weights; // weights[k] belongs to source index first + k
};

// origin and length give the source span in source pixels, and target pixel i samples at origin +
// (i + 0.5) * step. Example: 100 source pixels down to 25 gives step 4, so pixel 0 is centred at
// 2.0 and a widening filter is stretched fourfold.
std::vector<Taps> makeTaps(ResampleFilter filter, double origin, double length, int srcLen,
                           int dstLen, int precisionBits)
{
    std::vector<Taps> all(static_cast<size_t>(dstLen));
    const double step = length / dstLen; // source pixels per target pixel
    const bool widen = widensWhenReducing(filter) && step > 1.0;
    // stretch scales both the support and the kernel's argument, so one unit of the kernel covers
    // step source pixels when reducing.
    const double stretch = widen ? step : 1.0;
    const double support = FilterSupport(filter) * stretch;
    const int32_t one = 1 << precisionBits;

    for (int i = 0; i < dstLen; ++i) {
        const double centre = origin + (i + 0.5) * step;
        Taps& taps = all[static_cast<size_t>(i)];
        // A single tap: the source pixel that contains the centre, clamped into the image.
        if (filter == ResampleFilter::None) {
            taps.first = std::clamp(static_cast<int>(std::floor(centre)), 0, srcLen - 1);
            taps.weights = {one};
            continue;
        }
        // The extra half pixel on each side ensures that every pixel whose centre lies within the
        // support is visited.
        const int lo = static_cast<int>(std::floor(centre - support - 0.5));
        const int hi = static_cast<int>(std::ceil(centre + support + 0.5));
        // Weights of pixels beyond the edge go to the edge pixel itself.
        const int first = std::clamp(lo, 0, srcLen - 1);
        const int last = std::clamp(hi, 0, srcLen - 1);
        std::vector<double> w(static_cast<size_t>(last - first + 1), 0.0);
        // Pixel j's centre is at j + 0.5. Its distance from the sample point, in stretched units,
        // gives the weight.
        for (int j = lo; j <= hi; ++j) {
            const double weight = FilterWeight(filter, (j + 0.5 - centre) / stretch);
            if (weight != 0.0)
                w[static_cast<size_t>(std::clamp(j, 0, srcLen - 1) - first)] += weight;
        }
        double sum = std::accumulate(w.begin(), w.end(), 0.0);
        if (std::abs(sum) < 1e-12) { // a centre that falls between the kernel's zeros
            std::fill(w.begin(), w.end(), 0.0);
            w[static_cast<size_t>(std::clamp(static_cast<int>(std::floor(centre)), first, last) -
                                  first)] = 1.0;
            sum = 1.0;
        }
        taps.first = first;
        taps.weights.resize(w.size());
        int32_t total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            // Dividing by sum keeps brightness even when the kernel's weights do not add up to
            // one. With 14 bits, one is 16384, so two weights of 0.5 become 8192 each.
            taps.weights[k] = static_cast<int32_t>(std::lround(w[k] / sum * one));
            total += taps.weights[k];
            if (std::abs(w[k]) > std::abs(w[largest]))
                largest = k;
        }
        // Rounding must not lose or add light: a flat picture stays exactly flat.
        taps.weights[largest] += one - total;
        // Trim zero weights at both ends so the inner loops stay short.
        size_t begin = 0;
        size_t end = taps.weights.size();
        // The condition begin + 1 < end keeps at least one tap.
        while (begin + 1 < end && taps.weights[begin] == 0)
            ++begin;
        while (end - 1 > begin && taps.weights[end - 1] == 0)
            --end;
        taps.first += static_cast<int>(begin);
        taps.weights = std::vector<int32_t>(taps.weights.begin() + static_cast<long>(begin),
                                            taps.weights.begin() + static_cast<long>(end));
    }
    return all;
}

inline uint8_t toByte(int64_t acc, int precisionBits)
{
    // Adds half a unit before shifting so the value rounds to nearest, then clamps, since negative
    // lobes can overshoot. Example with 14 bits: (128 * 16384 + 8192) >> 14 gives 128.
    const int64_t v = (acc + (int64_t(1) << (precisionBits - 1))) >> precisionBits;
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// One pixel (4 bytes) combined from `count` pixels `stride` bytes apart.
inline void combinePixel(const uint8_t* src, qsizetype stride, const Taps& taps, Combine mode,
                         int precisionBits, bool premultiplied, uint8_t* out)
{
    // stride is 4 in the horizontal pass, stepping to neighbouring pixels in a row. In the
    // vertical pass it is the bytes per line, stepping to the same pixel in neighbouring rows.
    const uint8_t* p = src + stride * taps.first;
    const size_t n = taps.weights.size();
    if (mode == Combine::Weighted) {
        // 64-bit accumulators hold the sum of 255 times a 14-bit weight over the many taps a
        // strong reduction produces.
        int64_t acc[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < n; ++k, p += stride) {
            const int32_t w = taps.weights[k];
            acc[0] += w * p[0];
            acc[1] += w * p[1];
            acc[2] += w * p[2];
            acc[3] += w * p[3];
        }
        for (int c = 0; c < 4; ++c)
            out[c] = toByte(acc[c], precisionBits);
        if (premultiplied) { // overshoot must not make a colour brighter than its alpha
            out[0] = std::min(out[0], out[3]);
            out[1] = std::min(out[1], out[3]);
            out[2] = std::min(out[2], out[3]);
        }
        return;
    }
    // The first tap seeds the extreme. Each channel is compared on its own, so the result can mix
    // channels from different source pixels.
    uint8_t best[4] = {p[0], p[1], p[2], p[3]};
    for (size_t k = 1; k < n; ++k) {
        p += stride;
        for (int c = 0; c < 4; ++c)
            best[c] = mode == Combine::Darkest ? std::min(best[c], p[c]) : std::max(best[c], p[c]);
    }
    std::copy(best, best + 4, out);
}

// fn runs for different rows on several threads at once, so each call must write only its own row.
// blockingMap returns only after every block is done.
template <typename Fn> void forEachRow(int rows, Fn fn)
{
    // Blocks of rows, so that small pictures do not pay for the thread hand-over.
    constexpr int kBlock = 32;
    if (rows <= kBlock) {
        for (int y = 0; y < rows; ++y)
            fn(y);
        return;
    }
    std::vector<int> starts;
    for (int y = 0; y < rows; y += kBlock)
        starts.push_back(y);
    QtConcurrent::blockingMap(starts, [&](int start) {
        const int end = std::min(rows, start + kBlock);
        for (int y = start; y < end; ++y)
            fn(y);
    });
}

} // namespace

const std::array<ResampleFilterName, kResampleFilterCount>& ResampleFilterNames()
{
    return kNames;
}

std::optional<ResampleFilter> ResampleFilterFromName(const QString& name)
{
    for (const ResampleFilterName& entry : kNames) {
        if (name == QLatin1String(entry.name))
            return entry.filter;
    }
    return std::nullopt;
}

// Radius in source pixels, before stretching, outside which FilterWeight is zero. makeTaps uses it
// to bound the pixels it visits.
double FilterSupport(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::None:
    case ResampleFilter::Nearest:
    case ResampleFilter::ProjectBW:
    case ResampleFilter::ProjectWB:
        return 0.5;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite:
    case ResampleFilter::Linear:
    case ResampleFilter::FastLinear:
    case ResampleFilter::Bilinear:
        return 1.0;
    case ResampleFilter::Bell:
        return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell:
    case ResampleFilter::Bicubic:
        return 2.0;
    case ResampleFilter::Lanczos3:
        return 3.0;
    }
    return 1.0;
}

double FilterWeight(ResampleFilter filter, double x)
{
    const double t = std::abs(x);
    switch (filter) {
    case ResampleFilter::None:
    case ResampleFilter::Nearest:
    case ResampleFilter::ProjectBW:
    case ResampleFilter::ProjectWB:
        // Half-open, so a point exactly between two pixels belongs to one of them only.
        return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
    case ResampleFilter::Triangle:
    case ResampleFilter::Linear:
    case ResampleFilter::FastLinear:
    case ResampleFilter::Bilinear:
        return t < 1.0 ? 1.0 - t : 0.0;
    case ResampleFilter::Hermite:
        // A cubic that is 1 at 0 and 0 at 1, with zero slope at both ends.
        return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (t < 0.5)
            return 0.75 - t * t;
        if (t < 1.5)
            return 0.5 * (t - 1.5) * (t - 1.5);
        return 0.0;
    case ResampleFilter::BSpline:
        if (t < 1.0)
            return 0.5 * t * t * t - t * t + 2.0 / 3.0;
        if (t < 2.0)
            return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
        return 0.0;
    case ResampleFilter::Lanczos3:
        return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
    case ResampleFilter::Mitchell: {
        // B = C = 1/3 is the Mitchell-Netravali choice.
        constexpr double B = 1.0 / 3.0;
        constexpr double C = 1.0 / 3.0;
        if (t < 1.0)
            return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t +
                    (6 - 2 * B)) /
                   6.0;
        if (t < 2.0)
            return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t +
                    (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
    case ResampleFilter::Bicubic: // Catmull-Rom (a = -0.5)
        if (t < 1.0)
            return 1.5 * t * t * t - 2.5 * t * t + 1.0;
        if (t < 2.0)
            return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
        return 0.0;
    }
    return 0.0;
}

QImage Resample(const QImage& source, const QSize& size, ResampleFilter filter)
{
    // Uses the whole image as the source rectangle.
    return ResampleRect(source, QRectF(QPointF(0, 0), QSizeF(source.size())), size, filter);
}

QImage ResampleRect(const QImage& source, const QRectF& sourceRect, const QSize& size,
                    ResampleFilter filter)
{
    // An empty target size or source rectangle gives a null image.
    if (source.isNull() || size.isEmpty() || sourceRect.isEmpty())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format =
        alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Converting once lets the inner loops read 4 bytes per pixel in a fixed layout. Premultiplied
    // alpha keeps colours of transparent pixels from bleeding into their neighbours when weighted.
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    // The fast filter trades precision for speed: 8-bit weights, as a fixed-point
    // bilinear does; the others keep 14 bits.
    const int bits = filter == ResampleFilter::FastLinear ? 8 : 14;
    const Combine mode = combineOf(filter);

    const std::vector<Taps> xTaps =
        makeTaps(filter, sourceRect.x(), sourceRect.width(), src.width(), size.width(), bits);
    const std::vector<Taps> yTaps =
        makeTaps(filter, sourceRect.y(), sourceRect.height(), src.height(), size.height(), bits);

    // Only the source rows some target row reads go through the horizontal pass.
    int rowFirst = src.height();
    int rowLast = -1;
    for (const Taps& t : yTaps) {
        rowFirst = std::min(rowFirst, t.first);
        rowLast = std::max(rowLast, t.first + static_cast<int>(t.weights.size()) - 1);
    }
    // Example: target rows that read source rows 10 to 40 give a 31-row intermediate image, and
    // each vertical tap is shifted back by rowFirst.
    const int rows = rowLast - rowFirst + 1;

    QImage middle(size.width(), rows, format);
    if (middle.isNull())
        return {};
    forEachRow(rows, [&](int y) {
        const uint8_t* in = src.constScanLine(rowFirst + y);
        uint8_t* out = middle.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            combinePixel(in, 4, xTaps[static_cast<size_t>(x)], mode, bits, alpha, out + 4 * x);
    });

    QImage result(size, format);
    if (result.isNull())
        return {};
    const qsizetype stride = middle.bytesPerLine();
    forEachRow(size.height(), [&](int y) {
        // Copied so that first can be shifted into the intermediate image's rows without changing
        // the shared taps.
        Taps taps = yTaps[static_cast<size_t>(y)];
        taps.first -= rowFirst;
        uint8_t* out = result.scanLine(y);
        // Each target pixel reads one column of the intermediate image, stepping down by its bytes
        // per line.
        const uint8_t* column = middle.constBits();
        for (int x = 0; x < size.width(); ++x)
            combinePixel(column + 4 * x, stride, taps, mode, bits, alpha, out + 4 * x);
    });
    if (!alpha) { // RGB32 keeps its unused byte at 0xff
        for (int y = 0; y < result.height(); ++y) {
            uint8_t* p = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x)
                p[4 * x + 3] = 0xff;
        }
    }
    // The source resolution is kept unchanged.
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());
    return result;
}

} // namespace vevez

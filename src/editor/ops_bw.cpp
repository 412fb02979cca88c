// Black and white and fewer colours: threshold, error diffusion, ordered dithering and
// the median-cut reduction.

#include "imageops.h"
#include "opsutil.h"

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace vevez::editor {

using namespace detail;

namespace {

// Only the colour bits are used, in Bw below.
constexpr QRgb kBlack = 0xff000000u, kWhite = 0xffffffffu;

// The 8x8 Bayer matrix, values 0..63.
constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Black or white keeping the source pixel's alpha, so transparency survives the conversion.
QRgb Bw(bool white, QRgb alphaFrom)
{
    return ((white ? kWhite : kBlack) & 0x00ffffffu) | (alphaFrom & 0xff000000u);
}

// Kapur's maximum entropy: for each split t, the entropies of the normalised parts at or below t
// and above t are added, and the first t with the largest sum wins. An empty histogram, or one
// with a single level, gives 128. With half the pixels at 0 and half at 255, every split sums to
// 0, so t = 0 is kept and the result is 1.
int MaximumEntropyLevel(const std::vector<qint64>& histogram)
{
    const double total = double(std::accumulate(histogram.begin(), histogram.end(), qint64(0)));
    if (total <= 0)
        return 128;
    std::array<double, 256> p{}, cumulative{};
    double sum = 0;
    for (int v = 0; v < 256; ++v) {
        p[size_t(v)] = double(histogram[size_t(v)]) / total;
        sum += p[size_t(v)];
        cumulative[size_t(v)] = sum;
    }
    int best = 128;
    double bestEntropy = -1;
    for (int t = 0; t < 255; ++t) {
        const double below = cumulative[size_t(t)], above = 1.0 - below;
        // A split with one side empty would divide by a zero share, so it is passed over.
        if (below <= 0 || above <= 0)
            continue;
        double hb = 0, ha = 0;
        for (int v = 0; v <= t; ++v)
            if (p[size_t(v)] > 0)
                hb -= p[size_t(v)] / below * std::log(p[size_t(v)] / below);
        for (int v = t + 1; v < 256; ++v)
            if (p[size_t(v)] > 0)
                ha -= p[size_t(v)] / above * std::log(p[size_t(v)] / above);
        if (hb + ha > bestEntropy) {
            bestEntropy = hb + ha;
            best = t + 1; // the first level counted as white
        }
    }
    return best;
}

// A box of colours of the median cut: the pixels it holds and their span per channel.
struct Box
{
    // Ranges of the one pixel sample in MedianCutPalette. Splitting reorders pixels only within a
    // box, so the boxes stay disjoint, and the iterators stay valid because the sample is not
    // resized after the boxes are made.
    std::vector<QRgb>::iterator begin, end;
    int lo[3], hi[3];

    // An empty box keeps lo at 255 and hi at 0.
    void measure()
    {
        for (int c = 0; c < 3; ++c) {
            lo[c] = 255;
            hi[c] = 0;
        }
        for (auto it = begin; it != end; ++it) {
            const int v[3] = {qRed(*it), qGreen(*it), qBlue(*it)};
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], v[c]);
                hi[c] = std::max(hi[c], v[c]);
            }
        }
    }
    // Ties go to the earlier channel, in the order red, green, blue.
    int widest() const
    {
        int best = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[best] - lo[best])
                best = c;
        return best;
    }
    int span() const { return hi[widest()] - lo[widest()]; }
};

int Channel(QRgb p, int c)
{
    return c == 0 ? qRed(p) : (c == 1 ? qGreen(p) : qBlue(p));
}

std::vector<QRgb> MedianCutPalette(const QImage& source, int colours)
{
    // A sample of at most about a million pixels is enough to place the boxes.
    std::vector<QRgb> pixels;
    const qint64 area = qint64(source.width()) * source.height();
    // The step is the square root of area / 1e6: 4000x3000 gives 3, sampling 1334 x 1000 pixels.
    const int step = std::max<int>(1, int(std::sqrt(double(area) / 1.0e6)));
    for (int y = 0; y < source.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); x += step)
            pixels.push_back(line[x] | 0xff000000u);
    }
    std::vector<Box> boxes;
    Box all{pixels.begin(), pixels.end(), {}, {}};
    all.measure();
    boxes.push_back(all);
    // Stops at the requested count or when no box holds two distinct colours, so a picture with 3
    // colours yields at most 3 entries, whatever was asked.
    while (int(boxes.size()) < colours) {
        // Split the box with the widest span that still holds two or more colours.
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[size_t(i)].end - boxes[size_t(i)].begin < 2 || boxes[size_t(i)].span() == 0)
                continue;
            if (pick < 0 || boxes[size_t(i)].span() > boxes[size_t(pick)].span())
                pick = i;
        }
        if (pick < 0)
            break;
        Box box = boxes[size_t(pick)];
        const int c = box.widest();
        // nth_element places the median of the widest channel at middle, with none greater before
        // it and none smaller after it; a box of 5 pixels splits into 2 and 3.
        auto middle = box.begin + (box.end - box.begin) / 2;
        std::nth_element(box.begin, middle, box.end,
                         [c](QRgb a, QRgb b) { return Channel(a, c) < Channel(b, c); });
        Box first{box.begin, middle, {}, {}}, second{middle, box.end, {}, {}};
        first.measure();
        second.measure();
        // The first half takes the split box's place and the second is appended, so box order does
        // not follow colour.
        boxes[size_t(pick)] = first;
        boxes.push_back(second);
    }
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        for (auto it = box.begin; it != box.end; ++it)
            for (int c = 0; c < 3; ++c)
                sum[c] += Channel(*it, c);
        // Each palette entry is its box's mean colour; an empty box, as from an empty sample, adds
        // none.
        const double n = double(box.end - box.begin);
        if (n > 0)
            palette.push_back(
                qRgb(Clamp255(sum[0] / n), Clamp255(sum[1] / n), Clamp255(sum[2] / n)));
    }
    return palette;
}

} // namespace

std::optional<QImage> ConvertToBWThreshold(const QImage& image, int level)
{
    // -1 and -2 choose the level from the luma histogram below; 0..255 is used as given.
    if (level < -2 || level > 255)
        return std::nullopt;
    const QImage source = WorkingCopy(image);
    if (level < 0) {
        const std::vector<qint64> histogram = LumaHistogram(source);
        if (level == -2) {
            level = MaximumEntropyLevel(histogram);
        } else {
            double sum = 0, count = 0;
            for (int v = 0; v < 256; ++v) {
                sum += double(v) * double(histogram[size_t(v)]);
                count += double(histogram[size_t(v)]);
            }
            // The rounded mean luma: half the pixels at 100 and half at 201 give 150.5, which
            // rounds to 151.
            level = count ? int(std::lround(sum / count)) : 128;
        }
    }
    // Level 0 makes every pixel white.
    return MapPixels(source, [level](QRgb p) { return Bw(Luma(p) >= level, p); });
}

QImage ConvertToBWFloydSteinberg(const QImage& image)
{
    QImage out = Detached(WorkingCopy(image));
    const int w = out.width(), h = out.height();
    // Two rows of accumulated error; each row depends on the one above, so this runs
    // in one thread.
    std::vector<float> current(static_cast<size_t>(w) + 2, 0.f),
        next(static_cast<size_t>(w) + 2, 0.f);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::fill(next.begin(), next.end(), 0.f);
        // Even rows go left to right and odd rows right to left, and `ahead` follows the direction
        // of the scan.
        const bool leftToRight = (y % 2) == 0;
        for (int i = 0; i < w; ++i) {
            const int x = leftToRight ? i : w - 1 - i;
            const float value = float(Luma(line[x])) + current[size_t(x) + 1];
            // Luma plus the error carried here is compared with 128. The difference from the
            // chosen 0 or 255 is passed on as 7/16 to the next pixel, and 3/16, 5/16 and 1/16 to
            // the row below. A luma of 100 with no carried error gives black and passes 43.75
            // ahead.
            const bool white = value >= 128.f;
            const float error = value - (white ? 255.f : 0.f);
            line[x] = Bw(white, line[x]);
            const int ahead = leftToRight ? 1 : -1;
            current[size_t(x + ahead) + 1] += error * 7.f / 16.f;
            next[size_t(x - ahead) + 1] += error * 3.f / 16.f;
            next[size_t(x) + 1] += error * 5.f / 16.f;
            next[size_t(x + ahead) + 1] += error * 1.f / 16.f;
        }
        // The row below becomes the current one, and the old current one is cleared at the top of
        // the next pass.
        std::swap(current, next);
    }
    return out;
}

QImage ConvertToBWOrdered(const QImage& image)
{
    QImage out = Detached(WorkingCopy(image));
    const int w = out.width();
    // Each pixel depends only on itself and its place, so row bands can run in parallel, each
    // writing its own rows.
    ForRowBands(out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Thresholds 2..254 spread evenly: black stays black, white white.
                const int threshold = kBayer[y & 7][x & 7] * 4 + 2;
                line[x] = Bw(Luma(line[x]) > threshold, line[x]);
            }
        }
    });
    return out;
}

QImage ConvertToColours(const QImage& image, int colours, ColourDither dither)
{
    QImage out = Detached(WorkingCopy(image));
    if (out.isNull())
        return out;
    // Clamped to 2..65536; a request of 1 gives 2.
    colours = std::clamp(colours, 2, 65536);
    const std::vector<QRgb> palette = MedianCutPalette(out, colours);
    if (palette.empty())
        return out;
    // The nearest palette entry of each 5-bit-per-channel cell, found once.
    std::vector<int> nearest(size_t(32 * 32 * 32), -1);
    auto lookup = [&](int r, int g, int b) {
        // The top 5 bits of each channel: r = 200, g = 100, b = 50 give cell (25, 12, 6).
        const size_t cell = size_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        int& slot = nearest[cell];
        if (slot < 0) {
            // The distance is measured from the cell's centre, so every colour in a cell maps to
            // the same entry; r = 200 gives 204.
            const int cr = (r & ~7) + 4, cg = (g & ~7) + 4, cb = (b & ~7) + 4;
            int best = 0;
            int bestDistance = INT32_MAX;
            for (int i = 0; i < int(palette.size()); ++i) {
                const QRgb p = palette[size_t(i)];
                const int dr = qRed(p) - cr, dg = qGreen(p) - cg, db = qBlue(p) - cb;
                // Squared differences weighted 3, 4 and 2 for red, green and blue.
                const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            slot = best;
        }
        return palette[size_t(slot)];
    };
    // Cells are filled lazily from one thread; the spacing of the palette sets the
    // strength of the ordered offset.
    const double spread = 255.0 / std::cbrt(double(palette.size()));
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            int offset = 0;
            if (dither == ColourDither::Ordered)
                offset = int(((kBayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5) * spread);
            const QRgb q = lookup(Clamp255(qRed(p) + offset), Clamp255(qGreen(p) + offset),
                                  Clamp255(qBlue(p) + offset));
            // The palette colour with the source pixel's alpha.
            line[x] = (q & 0x00ffffffu) | (p & 0xff000000u);
        }
    }
    return out;
}

} // namespace vevez::editor

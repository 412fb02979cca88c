// Sharpening and the two automatic enhancements (adaptive equalisation and Retinex),
// over float planes blurred with the three-box approximation of a Gaussian.

#include "imageops.h"
#include "opsutil.h"

#include <array>
#include <cmath>
#include <vector>

namespace vevez::editor {

using namespace detail;

// One box pass along rows (horizontal) or columns, radius r, edges repeated.
void detail::BoxPass(std::vector<float>& plane, int w, int h, int r, bool horizontal)
{
    // A radius of zero or less is a window of one pixel, which would change nothing, so the plane
    // is left as it is.
    if (r <= 0)
        return;
    // Each output is the window's sum times this: with r = 2 the window holds 5 pixels and scale
    // is 0.2.
    const float scale = 1.0f / float(2 * r + 1);
    if (horizontal) {
        ForRowBands(h, [&](int l0, int l1) {
            // The row with r repeated edge pixels on each side, so the loop needs no tests.
            std::vector<float> padded(static_cast<size_t>(w + 2 * r + 1));
            for (int l = l0; l < l1; ++l) {
                float* base = plane.data() + qsizetype(l) * w;
                std::fill(padded.begin(), padded.begin() + r, base[0]);
                std::copy(base, base + w, padded.begin() + r);
                // The right pad holds r + 1 copies of the last pixel, one more than the window
                // needs, because the running sum still reads p[i + r + 1] after the last output,
                // at i = w - 1.
                std::fill(padded.begin() + r + w, padded.end(), base[w - 1]);
                const float* p = padded.data() + r; // p[i] is pixel i
                float sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += p[i];
                // Running sum: the window of pixel i + 1 gains p[i + r + 1] and loses p[i - r], so
                // each pixel costs the same whatever r is. With r = 1 and a row 3, 6, 9, pixel 0
                // averages 3, 3, 6 to 4. Writing back into the row is allowed because every read
                // comes from the padded copy.
                for (int i = 0; i < w; ++i) {
                    base[i] = sum * scale;
                    sum += p[i + r + 1] - p[i - r];
                }
            }
        });
        return;
    }
    // Down the columns, a whole row at a time: every read and write runs along memory.
    const std::vector<float> source = plane;
    // Reads come from the copy above, because rows of the plane are overwritten while later rows
    // still enter the window. Clamping the row index repeats the first and last rows past the
    // edges.
    auto row = [&](int y) { return source.data() + qsizetype(std::clamp(y, 0, h - 1)) * w; };
    // Here the bands are ranges of columns. Each band keeps one running sum per column it owns, so
    // bands share no state and write disjoint parts of each row.
    ForRowBands(w, [&](int c0, int c1) {
        // The sums are doubles because each is updated h times, and rounding down a tall column
        // would otherwise build up.
        std::vector<double> sums(static_cast<size_t>(c1 - c0), 0.0);
        // Primes each sum with the window of row 0; rows -r to -1 all read as row 0 through the
        // clamp.
        for (int i = -r; i <= r; ++i) {
            const float* line = row(i);
            for (int x = c0; x < c1; ++x)
                sums[size_t(x - c0)] += line[x];
        }
        // The same scheme as along the rows: write the output, then add row y + r + 1 and drop row
        // y - r, both clamped into the picture.
        for (int y = 0; y < h; ++y) {
            float* out = plane.data() + qsizetype(y) * w;
            const float* enter = row(y + r + 1);
            const float* leave = row(y - r);
            for (int x = c0; x < c1; ++x) {
                double& sum = sums[size_t(x - c0)];
                out[x] = float(sum) * scale;
                sum += enter[x] - leave[x];
            }
        }
    });
}

namespace {

using Plane = std::vector<float>;

// Gaussian of the given sigma approximated by three box blurs (Kovesi 2010).
void GaussianBlur(Plane& plane, int w, int h, double sigma)
{
    // Below this sigma the plane is returned untouched.
    if (sigma <= 0.3)
        return;
    const int n = 3;
    // The box width whose three passes would give exactly the variance sigma² (a box of width d
    // adds (d² - 1)/12). The passes then use the odd widths just below and just above it.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // m is how many of the three passes use the lower width so that the total variance comes
    // nearest sigma², rounded to a count. For sigma 2.5: ideal 5.10, lower 5, upper 7, m 2.875, so
    // three passes of width 5 (radius 2), variance 6 against 6.25.
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                     (-4.0 * lower - 4.0);
    const int useLower = int(std::lround(m));
    for (int i = 0; i < n; ++i) {
        const int size = i < useLower ? lower : upper;
        // Each pass blurs along the rows and then down the columns, which together make one
        // two-dimensional box.
        BoxPass(plane, w, h, (size - 1) / 2, true);
        BoxPass(plane, w, h, (size - 1) / 2, false);
    }
}

// Copies one channel of a picture with 32-bit pixels into a float plane of w values per row. The
// luma choice keeps the fraction of the BT.601 sum instead of rounding it as Luma does.
Plane ChannelPlane(const QImage& image, int channel) // 0 red, 1 green, 2 blue, 3 luma
{
    const int w = image.width(), h = image.height();
    Plane plane(size_t(w) * size_t(h));
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            float* out = plane.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x) {
                const QRgb p = line[x];
                out[x] = float(channel == 0   ? qRed(p)
                               : channel == 1 ? qGreen(p)
                               : channel == 2
                                   ? qBlue(p)
                                   : (qRed(p) * 0.299f + qGreen(p) * 0.587f + qBlue(p) * 0.114f));
            }
        }
    });
    return plane;
}

// Gives every pixel the new luma, scaling its colour with it (hue and saturation kept).
QImage ApplyLuma(const QImage& source, const Plane& luma, double keepOriginal)
{
    QImage out = Detached(source);
    const int w = out.width();
    ForRowBands(out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const float* target = luma.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x) {
                const QRgb p = line[x];
                const double old = qRed(p) * 0.299 + qGreen(p) * 0.587 + qBlue(p) * 0.114;
                // keepOriginal 0 takes the target luma, 1 keeps the old one, and 0.3 takes 70% of
                // the target.
                const double wanted = keepOriginal * old + (1.0 - keepOriginal) * target[x];
                // A pixel this dark has no colour ratio worth keeping, and dividing by its luma
                // would give huge factors, so it becomes grey at the wanted level.
                if (old < 0.5) {
                    const int v = Clamp255(wanted);
                    line[x] = qRgba(v, v, v, qAlpha(p));
                    continue;
                }
                // One factor on every channel moves the luma to the wanted value: (100, 50, 20)
                // has luma 61.5, and a wanted 123 gives k 2 and (200, 100, 40). A channel that
                // clips at 255 stops following the factor.
                const double k = wanted / old;
                line[x] = qRgba(Clamp255(qRed(p) * k), Clamp255(qGreen(p) * k),
                                Clamp255(qBlue(p) * k), qAlpha(p));
            }
        }
    });
    return out;
}

} // namespace

QImage AutoSharp(const QImage& image, int intensity, double rate)
{
    const QImage source = WorkingCopy(image);
    // A non-positive intensity returns the working copy unsharpened.
    if (source.isNull() || intensity <= 0)
        return source;
    const int w = source.width(), h = source.height();
    // The Gaussian of sigma 1.5 as a separable integer kernel of nine taps whose weights
    // add up to 256 in each direction, so the blur is exact integer arithmetic.
    constexpr int kRadius = 4, kTaps = 2 * kRadius + 1;
    std::array<int, kRadius + 1> weight{}; // weight[k] for the taps at distance k
    {
        std::array<double, kRadius + 1> g{};
        double total = 0;
        for (int k = 0; k <= kRadius; ++k) {
            g[size_t(k)] = std::exp(-k * k / (2.0 * 1.5 * 1.5));
            total += k ? 2 * g[size_t(k)] : g[size_t(k)];
        }
        int sum = 0;
        for (int k = 1; k <= kRadius; ++k) {
            // For sigma 1.5 the side taps come out 55, 28, 9 and 2 at distances 1 to 4.
            weight[size_t(k)] = int(std::lround(256.0 * g[size_t(k)] / total));
            sum += 2 * weight[size_t(k)];
        }
        // The centre takes what the rounded side taps leave, 68 here, so each direction totals
        // exactly 256 and the two passes 65536.
        weight[0] = 256 - sum;
    }
    // Detail and threshold in 1/256 of a luma level; the amount in 1/256.
    const int amount = int(std::lround(intensity / 25.0 * 256.0));
    // Rate 0 gives threshold 0, so only pixels whose luma equals their blur are kept; rate 0.1
    // keeps differences up to 25.5 levels.
    const int threshold = int(std::lround(std::clamp(rate, 0.0, 1.0) * 255.0 * 256.0));
    QImage out = BlankLike(source);
    // The pointers are taken before the threads start; each band writes only its own rows.
    uchar* outBits = out.bits();
    const uchar* inBits = source.constBits();
    const qsizetype outStride = out.bytesPerLine(), inStride = source.bytesPerLine();
    auto inLine = [&](int y) {
        // Rows above and below the picture read as its first and last rows.
        return reinterpret_cast<const QRgb*>(inBits + std::clamp(y, 0, h - 1) * inStride);
    };
    // Each band streams its rows: the rows blurred along x wait in a ring of nine, from
    // which the blur down the columns and the sharpened row are made at once, so no
    // plane of the whole picture is ever made.
    ForRowBands(h, [&](int y0, int y1) {
        std::vector<int> luma(size_t(w + 2 * kRadius));
        std::vector<int> ring(size_t(kTaps) * size_t(w));
        std::vector<int> blur(static_cast<size_t>(w));
        // Maps a row to one of nine slots. A band only asks for rows from y0 - 4 on, so the index
        // is never negative, and nine consecutive rows land in nine different slots.
        auto slot = [&](int row) { return ring.data() + size_t((row - y0 + kRadius) % kTaps) * w; };
        // Blurs one row's luma along x into its slot; the values are 256 times the luma, up to
        // 65280.
        auto blurAlong = [&](int row) {
            const QRgb* in = inLine(row);
            int* l = luma.data() + kRadius;
            for (int x = 0; x < w; ++x)
                l[x] = Luma(in[x]);
            // The four cells on each side repeat the edge pixel, matching the clamped rows down
            // the columns.
            for (int k = 1; k <= kRadius; ++k) {
                l[-k] = l[0];
                l[w - 1 + k] = l[w - 1];
            }
            int* dest = slot(row);
            for (int x = 0; x < w; ++x) {
                int sum = weight[0] * l[x];
                for (int k = 1; k <= kRadius; ++k)
                    sum += weight[size_t(k)] * (l[x - k] + l[x + k]);
                dest[x] = sum;
            }
        };
        // Each band fills the eight rows from y0 - 4 to y0 + 3 itself, so bands never wait on one
        // another's rows.
        for (int row = y0 - kRadius; row < y0 + kRadius; ++row)
            blurAlong(row);
        for (int y = y0; y < y1; ++y) {
            // Row y + 4 overwrites the slot of row y - 5, the one row the window no longer needs.
            blurAlong(y + kRadius);
            const int* centre = slot(y);
            for (int x = 0; x < w; ++x)
                blur[size_t(x)] = weight[0] * centre[x];
            for (int k = 1; k <= kRadius; ++k) {
                const int* above = slot(y - k);
                const int* below = slot(y + k);
                const int wk = weight[size_t(k)];
                for (int x = 0; x < w; ++x)
                    blur[size_t(x)] += wk * (above[x] + below[x]);
            }
            const QRgb* in = inLine(y);
            auto* line = reinterpret_cast<QRgb*>(outBits + y * outStride);
            for (int x = 0; x < w; ++x) {
                const QRgb p = in[x];
                // Both terms are in 1/256 of a luma level. The two-pass blur is 65536 times the
                // luma, so adding 128 and shifting by 8 rounds it to 256 times.
                const int detail = Luma(p) * 256 - ((blur[size_t(x)] + 128) >> 8);
                if (std::abs(detail) <= threshold) {
                    line[x] = p;
                    continue;
                }
                // detail times amount is in 1/65536 of a level, and the division with half added
                // away from zero brings it to whole levels. Detail of 10 levels (2560) at amount
                // 256 gives 10, added to each channel alike.
                const int add = (detail * amount + (detail >= 0 ? 32768 : -32768)) / 65536;
                line[x] = qRgba(Clamp255(qRed(p) + add), Clamp255(qGreen(p) + add),
                                Clamp255(qBlue(p) + add), qAlpha(p));
            }
        }
    });
    return out;
}

QImage AutoImageEnhance1(const QImage& image, int sampling, int slope, int cut, int neighbourhood)
{
    const QImage source = WorkingCopy(image);
    if (source.isNull())
        return source;
    const int w = source.width(), h = source.height();
    // Tiles are at least 4 pixels. A neighbourhood of 1 or less lets each histogram cover its own
    // tile, and each step above widens it by one tile on every side.
    const int tile = std::max(4, sampling);
    const int reach = std::max(1, neighbourhood) - 1;
    // Slope 0 gives 1, capping every level at the mean count per level; slope 45 gives 21. The
    // clamp below 90 degrees keeps the tangent finite.
    const double maxSlope = 1.0 + 20.0 * std::tan(std::clamp(slope, 0, 89) * M_PI / 180.0);
    // Tile counts round up, so the last column and row of tiles may be narrower.
    const int tilesX = (w + tile - 1) / tile, tilesY = (h + tile - 1) / tile;
    const Plane luma = ChannelPlane(source, 3);

    // One mapping per tile, from the histogram of the tile and its neighbourhood, clipped
    // at the slope limit and the excess spread over all levels.
    std::vector<std::array<float, 256>> maps(size_t(tilesX) * size_t(tilesY));
    ForRowBands(tilesY, [&](int t0, int t1) {
        for (int ty = t0; ty < t1; ++ty) {
            for (int tx = 0; tx < tilesX; ++tx) {
                std::array<double, 256> hist{};
                const int x0 = std::max(0, (tx - reach) * tile),
                          x1 = std::min(w, (tx + 1 + reach) * tile);
                const int y0 = std::max(0, (ty - reach) * tile),
                          y1 = std::min(h, (ty + 1 + reach) * tile);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        hist[size_t(std::clamp(int(luma[size_t(qsizetype(y) * w + x)]), 0, 255))] +=
                            1;
                // The clipped window always holds the tile's own pixels, so count is never zero.
                const double count = double(x1 - x0) * double(y1 - y0);
                const double limit = maxSlope * count / 256.0;
                double excess = 0;
                for (double& v : hist) {
                    if (v > limit) {
                        excess += v - limit;
                        v = limit;
                    }
                }
                double sum = 0;
                auto& map = maps[size_t(ty) * size_t(tilesX) + size_t(tx)];
                for (int v = 0; v < 256; ++v) {
                    // Each level gets back an equal share of the clipped excess. Counts and excess
                    // together add up to count, so the last level maps to exactly 255.
                    sum += hist[size_t(v)] + excess / 256.0;
                    map[size_t(v)] = float(255.0 * sum / count);
                }
            }
        }
    });
    // Each pixel mixes the mappings of the four nearest tile centres.
    Plane result(luma.size());
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The centre of tile row t sits at fy = t. With tile 8, row 12 gives fy 1.0625, taking
            // 94% of tile row 1 and 6% of row 2. Rows before the first centre or past the last
            // clamp to it and use one row of tiles.
            const double fy = std::clamp((y + 0.5) / tile - 0.5, 0.0, double(tilesY - 1));
            const int ty0 = int(fy), ty1 = std::min(ty0 + 1, tilesY - 1);
            const float wy = float(fy - ty0);
            for (int x = 0; x < w; ++x) {
                const double fx = std::clamp((x + 0.5) / tile - 0.5, 0.0, double(tilesX - 1));
                const int tx0 = int(fx), tx1 = std::min(tx0 + 1, tilesX - 1);
                const float wx = float(fx - tx0);
                // All four mappings are read at the pixel's own level, then blended bilinearly.
                const size_t level =
                    size_t(std::clamp(int(luma[size_t(qsizetype(y) * w + x)]), 0, 255));
                auto m = [&](int tx, int ty) {
                    return maps[size_t(ty) * size_t(tilesX) + size_t(tx)][level];
                };
                const float top = m(tx0, ty0) * (1 - wx) + m(tx1, ty0) * wx;
                const float bottom = m(tx0, ty1) * (1 - wx) + m(tx1, ty1) * wx;
                result[size_t(qsizetype(y) * w + x)] = top * (1 - wy) + bottom * wy;
            }
        }
    });
    // cut is the part of the old luma kept: 0 takes the equalised luma fully, 100 leaves the
    // picture as it was.
    return ApplyLuma(source, result, std::clamp(cut, 0, 100) / 100.0);
}

QImage AutoImageEnhance2(const QImage& image, int scales, int curvature, double variation,
                         int height, bool luminosityOnly)
{
    const QImage source = WorkingCopy(image);
    if (source.isNull())
        return source;
    const int w = source.width(), h = source.height();
    scales = std::clamp(scales, 1, 8);
    // The largest sigma lies in 4..250; the smallest is always 2.
    const double largest = std::clamp(height, 4, 250);
    // The sigmas of the surrounds, spread as the curvature asks.
    std::vector<double> sigmas;
    // With 3 scales and a largest sigma of 102: curvature 1 gives 2, 27, 102; curvature 2 gives 2,
    // 72.7, 102; any other value gives 2, 52, 102. A single scale uses only the largest.
    for (int i = 0; i < scales; ++i) {
        const double t = scales == 1 ? 1.0 : double(i) / double(scales - 1);
        double s;
        if (curvature == 1)
            s = 2.0 + (largest - 2.0) * t * t; // towards the small surrounds
        else if (curvature == 2)
            s = 2.0 + (largest - 2.0) * std::sqrt(t); // towards the large ones
        else
            s = 2.0 + (largest - 2.0) * t;
        // No sigma exceeds the picture's longer side.
        sigmas.push_back(std::min(s, double(std::max(w, h))));
    }
    const int planes = luminosityOnly ? 1 : 3;
    std::vector<Plane> retinex(static_cast<size_t>(planes));
    std::vector<Plane> inputs(static_cast<size_t>(planes));
    for (int c = 0; c < planes; ++c) {
        inputs[size_t(c)] = ChannelPlane(source, luminosityOnly ? 3 : c);
        Plane& out = retinex[size_t(c)];
        out.assign(inputs[size_t(c)].size(), 0.f);
        for (double sigma : sigmas) {
            // Each scale blurs a fresh copy of the input, not the previous blur.
            Plane surround = inputs[size_t(c)];
            GaussianBlur(surround, w, h, sigma);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] += (std::log(inputs[size_t(c)][i] + 1.f) - std::log(surround[i] + 1.f)) /
                          float(scales);
        }
    }
    if (!luminosityOnly) {
        // Colour restoration: each channel weighted by its share of the pixel's sum.
        for (size_t i = 0; i < retinex[0].size(); ++i) {
            // sum is the total of channel + 1 over the three channels. A grey pixel has each
            // channel at a third of it and gets log(125/3 + 1) ≈ 3.75 on every channel; a channel
            // with a larger share gets a larger factor.
            const float sum = inputs[0][i] + inputs[1][i] + inputs[2][i] + 3.f;
            for (int c = 0; c < 3; ++c)
                retinex[size_t(c)][i] *= std::log(125.f * (inputs[size_t(c)][i] + 1.f) / sum + 1.f);
        }
    }
    // Stretch over mean ± variation standard deviations, all planes together.
    double sum = 0, squares = 0, n = 0;
    for (const Plane& p : retinex) {
        for (float v : p) {
            sum += v;
            squares += double(v) * v;
        }
        n += double(p.size());
    }
    const double mean = sum / n;
    // Rounding can leave the variance a hair below zero; the max keeps the square root defined.
    const double deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
    const double spread = std::max(0.05, variation);
    const double lo = mean - spread * deviation, hi = mean + spread * deviation;
    // Mean 0, deviation 0.2 and variation 2 give lo -0.4, hi 0.4 and range 0.8, so 0 maps to 127.5
    // and anything past hi to 255. When every value is the same, range falls back to 1 and every
    // value maps to 0.
    const double range = hi > lo ? hi - lo : 1.0;
    for (Plane& p : retinex)
        for (float& v : p)
            v = float(std::clamp((v - lo) / range * 255.0, 0.0, 255.0));
    if (luminosityOnly)
        return ApplyLuma(source, retinex[0], 0.0);
    QImage out = Detached(source);
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const qsizetype row = qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                line[x] = qRgba(Clamp255(double(retinex[0][size_t(row + x)])),
                                Clamp255(double(retinex[1][size_t(row + x)])),
                                Clamp255(double(retinex[2][size_t(row + x)])), qAlpha(line[x]));
        }
    });
    return out;
}

} // namespace vevez::editor

// Edge detection by the method of Shen and Castan ("An optimal linear operator for step
// edge detection", 1992): the infinite symmetric exponential filter (ISEF), the
// band-limited Laplacian's zero crossings, an adaptive gradient, hysteresis and thinning.

#include "imageops.h"
#include "opsutil.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace vevez::editor {

using namespace detail;

namespace {

// The ISEF along every row or every column: a causal and an anticausal first-order
// recursive filter, added and normalised so that a flat picture stays flat. Along a row
// the recursions run in place with one row of scratch.
void IsefRow(float* base, float* causal, int w, float b)
{
    float previous = base[0];
    for (int i = 0; i < w; ++i) {
        previous = (1.f - b) * base[i] + b * previous;
        causal[i] = previous;
    }
    previous = base[w - 1];
    for (int i = w - 1; i >= 0; --i) {
        previous = (1.f - b) * base[i] + b * previous;
        base[i] = (causal[i] + previous - (1.f - b) * base[i]) / (1.f + b);
    }
}

// Down the columns, a strip of columns at a time: the causal values of one strip fit in
// the cache, where a plane of them for the whole picture would have to go through memory
// twice. Every row of a strip is read along memory.
void IsefColumns(std::vector<float>& plane, int w, int h, float b)
{
    constexpr int kStrip = 64;
    const int strips = (w + kStrip - 1) / kStrip;
    ForRowBands(strips, [&](int s0, int s1) {
        std::vector<float> causal(size_t(h) * kStrip);
        std::vector<float> anti(kStrip);
        for (int s = s0; s < s1; ++s) {
            const int c0 = s * kStrip, cw = std::min(kStrip, w - c0);
            float* column = plane.data() + c0;
            for (int x = 0; x < cw; ++x)
                causal[size_t(x)] = (1.f - b) * column[x] + b * column[x];
            for (int y = 1; y < h; ++y) {
                const float* in = column + qsizetype(y) * w;
                const float* above = causal.data() + size_t(y - 1) * kStrip;
                float* here = causal.data() + size_t(y) * kStrip;
                for (int x = 0; x < cw; ++x)
                    here[x] = (1.f - b) * in[x] + b * above[x];
            }
            const float* last = column + qsizetype(h - 1) * w;
            for (int x = 0; x < cw; ++x)
                anti[size_t(x)] = last[x];
            for (int y = h - 1; y >= 0; --y) {
                float* row = column + qsizetype(y) * w;
                const float* here = causal.data() + size_t(y) * kStrip;
                for (int x = 0; x < cw; ++x) {
                    const float value = row[x];
                    anti[size_t(x)] = (1.f - b) * value + b * anti[size_t(x)];
                    row[x] = (here[x] + anti[size_t(x)] - (1.f - b) * value) / (1.f + b);
                }
            }
        }
    });
}

// Adds one row of counts and sums to another, element by element. Separate and
// restrict-qualified so that the compiler knows the rows do not overlap and works
// several elements at once.
void AddSums(int* __restrict count, float* __restrict positive, float* __restrict all,
             const int* __restrict addCount, const float* __restrict addPositive,
             const float* __restrict addAll, int n)
{
    for (int i = 0; i < n; ++i) {
        count[i] += addCount[i];
        positive[i] += addPositive[i];
        all[i] += addAll[i];
    }
}

// The gradient of a row in eighths where the sign changes to the right or below (no row
// below: `below` is `here`) and the window holds both signs; 0 elsewhere. `reciprocal`
// holds 1/k for every count k of the window, so no pixel needs a division.
void RowGradient(quint16* __restrict out, const int* __restrict count,
                 const float* __restrict positive, const float* __restrict all,
                 const quint8* __restrict here, const quint8* __restrict below,
                 const float* __restrict reciprocal, int cells, int n)
{
    for (int x = 0; x < n; ++x) {
        const int c = count[x];
        const bool mixed = c > 0 && c < cells;
        const float onPositive = positive[x] * reciprocal[c];
        const float onNegative = (all[x] - positive[x]) * reciprocal[cells - c];
        const float e = std::min(std::fabs(onPositive - onNegative) * 8.f, 65535.f);
        const bool crossing = (x + 1 < n && here[x + 1] != here[x]) || below[x] != here[x];
        out[x] = crossing && mixed ? quint16(e) : quint16(0);
    }
}

// One Zhang-Suen thinning iteration (both sub-passes) on a 0/1 edge map.
bool ThinOnce(std::vector<quint8>& edges, int w, int h)
{
    bool changed = false;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<qsizetype> remove;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const qsizetype i = qsizetype(y) * w + x;
                if (!edges[size_t(i)])
                    continue;
                const int p[8] = {edges[size_t(i - w)], edges[size_t(i - w + 1)],
                                  edges[size_t(i + 1)], edges[size_t(i + w + 1)],
                                  edges[size_t(i + w)], edges[size_t(i + w - 1)],
                                  edges[size_t(i - 1)], edges[size_t(i - w - 1)]};
                int neighbours = 0, transitions = 0;
                for (int k = 0; k < 8; ++k) {
                    neighbours += p[k];
                    transitions += (!p[k] && p[(k + 1) % 8]);
                }
                if (neighbours < 2 || neighbours > 6 || transitions != 1)
                    continue;
                const bool a = pass == 0 ? !(p[0] && p[2] && p[4]) : !(p[0] && p[2] && p[6]);
                const bool c = pass == 0 ? !(p[2] && p[4] && p[6]) : !(p[0] && p[4] && p[6]);
                if (a && c)
                    remove.push_back(i);
            }
        }
        for (qsizetype i : remove)
            edges[size_t(i)] = 0;
        changed = changed || !remove.empty();
    }
    return changed;
}

} // namespace

std::optional<QImage> EdgeDetectShenCastan(const QImage& image, double ratio, double smoothing,
                                           int window, int thinning, bool hysteresis)
{
    if (!(ratio > 0 && ratio < 1) || !(smoothing > 0 && smoothing < 1) || window < 1 ||
        thinning < 0 || image.isNull())
        return std::nullopt;
    const QImage source = WorkingCopy(image);
    const int w = source.width(), h = source.height();
    const qsizetype n = qsizetype(w) * h;
    const float b = float(smoothing);
    const uchar* bits = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    auto lumaOf = [&](int y, int x) {
        return Luma(reinterpret_cast<const QRgb*>(bits + y * stride)[x]);
    };

    // The smoothed luma, along the rows straight from the pixels, then down the columns.
    // The luma itself is not kept: it is read again from the pixels where it is needed.
    std::vector<float> smooth(static_cast<size_t>(n));
    ForRowBands(h, [&](int y0, int y1) {
        std::vector<float> causal(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            float* row = smooth.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                row[x] = float(lumaOf(y, x));
            IsefRow(row, causal.data(), w, b);
        }
    });
    IsefColumns(smooth, w, h, b);

    // Zero crossings of the band-limited Laplacian (smoothed minus original), each with
    // the adaptive gradient: the difference between the mean of the smoothed values on
    // the positive and on the negative side inside the window (edges repeated). Every
    // band streams its rows through a ring holding each row's sign and its sums along the
    // window; the sums down the window are made from the ring. Every loop runs along a
    // row without branches, so the compiler can work several pixels at once. The
    // gradient is kept in eighths, which is exactly what the thresholds below need.
    const int half = window / 2, span = 2 * half + 1, cells = span * span;
    const int ahead = std::max(half, 1); // the crossing test looks one row down
    const int ringRows = half + ahead + 1;
    std::vector<float> reciprocal(size_t(cells) + 1, 0.f);
    for (int k = 1; k <= cells; ++k)
        reciprocal[size_t(k)] = 1.f / float(k);
    std::vector<quint16> gradient(static_cast<size_t>(n), 0);
    std::vector<qint64> histogram(1024, 0);
    std::mutex histogramLock;
    ForRowBands(h, [&](int y0, int y1) {
        const int width = w; // a local copy: stores through int pointers cannot change it
        const size_t ringSize = size_t(ringRows) * size_t(w);
        std::vector<quint8> sign(ringSize);
        std::vector<int> count(ringSize);
        std::vector<float> positiveSum(ringSize), allSum(ringSize);
        const size_t padded = size_t(w + 2 * half);
        std::vector<int> rowSign(padded);
        std::vector<float> rowValue(padded), rowPositive(padded);
        std::vector<int> columnCount(static_cast<size_t>(w));
        std::vector<float> columnPositive(static_cast<size_t>(w)),
            columnAll(static_cast<size_t>(w));
        std::vector<quint16> eighths(static_cast<size_t>(w));
        std::vector<qint64> part(1024, 0);
        const int first = y0 - half;
        auto slot = [&](int row) { return size_t((row - first) % ringRows) * size_t(w); };
        // One row into the ring: its signs, and its sums along the window.
        auto fill = [&](int row) {
            const int y = std::clamp(row, 0, h - 1);
            const float* values = smooth.data() + qsizetype(y) * w;
            const auto* pixels = reinterpret_cast<const QRgb*>(bits + y * stride);
            // The luma as the integer formula gives it, worked in floats: the sums are
            // exact, and adding a half before taking a thousandth keeps the quotient clear
            // of the rounding error, so truncating it is the integer division.
            float* v = rowValue.data() + half;
            int* sg = rowSign.data() + half;
            float* pv = rowPositive.data() + half;
            for (int x = 0; x < width; ++x) {
                const QRgb p = pixels[x];
                const float sum = float(qRed(p)) * 299.f + float(qGreen(p)) * 587.f +
                                  float(qBlue(p)) * 114.f + 500.5f;
                const float luma = float(int(sum * 0.001f));
                v[x] = values[x];
                sg[x] = values[x] - luma > 0 ? 1 : 0;
                pv[x] = sg[x] ? values[x] : 0.f;
            }
            for (int k = 1; k <= half; ++k) {
                v[-k] = v[0], sg[-k] = sg[0], pv[-k] = pv[0];
                v[width - 1 + k] = v[width - 1], sg[width - 1 + k] = sg[width - 1];
                pv[width - 1 + k] = pv[width - 1];
            }
            const size_t at = slot(row);
            int* c = count.data() + at;
            float* positive = positiveSum.data() + at;
            float* all = allSum.data() + at;
            for (int x = 0; x < width; ++x) {
                sign[at + size_t(x)] = quint8(rowSign[size_t(x + half)]);
                c[x] = rowSign[size_t(x)];
                positive[x] = rowPositive[size_t(x)];
                all[x] = rowValue[size_t(x)];
            }
            for (int k = 1; k < span; ++k)
                AddSums(c, positive, all, rowSign.data() + k, rowPositive.data() + k,
                        rowValue.data() + k, width);
        };
        for (int row = first; row < y0 + ahead; ++row)
            fill(row);
        for (int y = y0; y < y1; ++y) {
            fill(y + ahead);
            {
                const size_t at = slot(y - half);
                std::copy_n(count.data() + at, w, columnCount.data());
                std::copy_n(positiveSum.data() + at, w, columnPositive.data());
                std::copy_n(allSum.data() + at, w, columnAll.data());
            }
            for (int k = -half + 1; k <= half; ++k) {
                const size_t at = slot(y + k);
                AddSums(columnCount.data(), columnPositive.data(), columnAll.data(),
                        count.data() + at, positiveSum.data() + at, allSum.data() + at, width);
            }
            // The last row has none below it: the test below compares it with itself.
            const quint8* here = sign.data() + slot(y);
            const quint8* below = y + 1 < h ? sign.data() + slot(y + 1) : here;
            RowGradient(eighths.data(), columnCount.data(), columnPositive.data(), columnAll.data(),
                        here, below, reciprocal.data(), cells, width);
            std::copy(eighths.begin(), eighths.end(), gradient.begin() + qsizetype(y) * w);
            for (int x = 0; x < width; ++x)
                ++part[size_t(std::min(eighths[size_t(x)] >> 1, 1023))];
        }
        const std::lock_guard<std::mutex> guard(histogramLock);
        for (size_t v = 0; v < part.size(); ++v)
            histogram[v] += part[v];
    });
    smooth = {};

    // The high threshold leaves `ratio` of all pixels below it (histogram in quarters);
    // the low one is half of it. In eighths both are whole numbers.
    qint64 below = 0;
    int level = 1023;
    for (int v = 0; v < 1024; ++v) {
        below += histogram[size_t(v)];
        if (double(below) >= ratio * double(n)) {
            level = v;
            break;
        }
    }
    const int high = 2 * (level + 1), low = level + 1;

    std::vector<quint8> edges(static_cast<size_t>(n), 0);
    std::vector<qsizetype> stack;
    for (qsizetype i = 0; i < n; ++i) {
        if (gradient[size_t(i)] >= high && !edges[size_t(i)]) {
            edges[size_t(i)] = 1;
            if (!hysteresis)
                continue;
            stack.push_back(i);
            // Follow the weaker crossings joined to a strong one.
            while (!stack.empty()) {
                const qsizetype j = stack.back();
                stack.pop_back();
                const int x = int(j % w), y = int(j / w);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                            continue;
                        const qsizetype k = qsizetype(yy) * w + xx;
                        if (!edges[size_t(k)] && gradient[size_t(k)] >= low) {
                            edges[size_t(k)] = 1;
                            stack.push_back(k);
                        }
                    }
                }
            }
        }
    }
    gradient = {};
    for (int pass = 0; pass < thinning && ThinOnce(edges, w, h); ++pass) {
    }

    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull())
        return std::nullopt;
    uchar* outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(outBits + y * outStride);
            const quint8* e = edges.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                line[x] = e[x] ? 0xffffffffu : 0xff000000u;
        }
    });
    return out;
}

} // namespace vevez::editor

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
    // band streams its rows through a ring of the window's rows, each holding the row's
    // sign and its sums along the window, so the window costs a few additions a pixel.
    // The gradient is kept in eighths, which is exactly what the thresholds below need.
    const int half = window / 2, cells = (2 * half + 1) * (2 * half + 1);
    const int ahead = std::max(half, 1); // the crossing test looks one row down
    const int ringRows = half + ahead + 2;
    std::vector<quint16> gradient(static_cast<size_t>(n), 0);
    std::vector<qint64> histogram(1024, 0);
    std::mutex histogramLock;
    ForRowBands(h, [&](int y0, int y1) {
        std::vector<quint8> sign(size_t(ringRows) * w);
        std::vector<int> count(size_t(ringRows) * w);
        std::vector<float> positiveSum(size_t(ringRows) * w), allSum(size_t(ringRows) * w);
        std::vector<quint8> rowSign(size_t(w + 2 * half + 1));
        std::vector<float> rowValue(size_t(w + 2 * half + 1));
        std::vector<int> columnCount(size_t(w), 0);
        std::vector<double> columnPositive(size_t(w), 0.0), columnAll(size_t(w), 0.0);
        std::vector<qint64> part(1024, 0);
        const int first = y0 - half;
        auto slot = [&](int row) { return size_t((row - first) % ringRows) * w; };
        // One row into the ring: its signs, and its sums along the window (running sums,
        // the row's ends repeated).
        auto fill = [&](int row) {
            const int y = std::clamp(row, 0, h - 1);
            const float* values = smooth.data() + qsizetype(y) * w;
            quint8* s = rowSign.data() + half;
            float* v = rowValue.data() + half;
            for (int x = 0; x < w; ++x) {
                v[x] = values[x];
                s[x] = values[x] - float(lumaOf(y, x)) > 0;
            }
            for (int k = 1; k <= half + 1; ++k) {
                s[w - 1 + k] = s[w - 1], v[w - 1 + k] = v[w - 1];
                if (k <= half)
                    s[-k] = s[0], v[-k] = v[0];
            }
            const size_t at = slot(row);
            std::copy(s, s + w, sign.begin() + qsizetype(at));
            int c = 0;
            double positive = 0, all = 0;
            for (int k = -half; k <= half; ++k) {
                c += s[k];
                positive += s[k] ? v[k] : 0.f;
                all += v[k];
            }
            for (int x = 0; x < w; ++x) {
                count[at + size_t(x)] = c;
                positiveSum[at + size_t(x)] = float(positive);
                allSum[at + size_t(x)] = float(all);
                const int enter = x + half + 1, leave = x - half;
                c += s[enter] - s[leave];
                positive += (s[enter] ? v[enter] : 0.f) - (s[leave] ? v[leave] : 0.f);
                all += v[enter] - v[leave];
            }
        };
        auto addRow = [&](int row, int direction) {
            const size_t at = slot(row);
            for (int x = 0; x < w; ++x) {
                columnCount[size_t(x)] += direction * count[at + size_t(x)];
                columnPositive[size_t(x)] += direction * positiveSum[at + size_t(x)];
                columnAll[size_t(x)] += direction * allSum[at + size_t(x)];
            }
        };
        for (int row = first; row < y0 + ahead; ++row)
            fill(row);
        for (int row = first; row < y0 + half; ++row)
            addRow(row, 1);
        for (int y = y0; y < y1; ++y) {
            fill(y + ahead);
            addRow(y + half, 1);
            const quint8* here = sign.data() + slot(y);
            const quint8* below = y + 1 < h ? sign.data() + slot(y + 1) : nullptr;
            quint16* out = gradient.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x) {
                const bool p = here[x];
                const bool crossing = (x + 1 < w && here[x + 1] != p) || (below && below[x] != p);
                const int c = columnCount[size_t(x)];
                if (!crossing || c == 0 || c == cells) {
                    ++part[0];
                    continue;
                }
                const double onPositive = columnPositive[size_t(x)] / c;
                const double onNegative =
                    (columnAll[size_t(x)] - columnPositive[size_t(x)]) / (cells - c);
                const double eighths = std::fabs(onPositive - onNegative) * 8.0;
                const int q = eighths >= 65535.0 ? 65535 : int(eighths);
                out[x] = quint16(q);
                ++part[size_t(std::min(q >> 1, 1023))];
            }
            addRow(y - half, -1);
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

// Edge detection by the method of Shen and Castan ("An optimal linear operator for step
// edge detection", 1992): the infinite symmetric exponential filter (ISEF), the
// band-limited Laplacian's zero crossings, an adaptive gradient, hysteresis and thinning.

#include "imageops.h"
#include "opsutil.h"

#include <cmath>
#include <vector>

namespace vevez::editor {

using namespace detail;

namespace {

// The ISEF along every row or every column: a causal and an anticausal first-order
// recursive filter, added and normalised so that a flat picture stays flat.
void IsefPass(std::vector<float>& plane, int w, int h, float b, bool horizontal)
{
    if (horizontal) {
        ForRowBands(h, [&](int l0, int l1) {
            std::vector<float> causal(static_cast<size_t>(w));
            for (int l = l0; l < l1; ++l) {
                float* base = plane.data() + qsizetype(l) * w;
                float previous = base[0];
                for (int i = 0; i < w; ++i) {
                    previous = (1.f - b) * base[i] + b * previous;
                    causal[size_t(i)] = previous;
                }
                previous = base[w - 1];
                for (int i = w - 1; i >= 0; --i) {
                    previous = (1.f - b) * base[i] + b * previous;
                    base[i] = (causal[size_t(i)] + previous - (1.f - b) * base[i]) / (1.f + b);
                }
            }
        });
        return;
    }
    // Down the columns a whole row at a time, so memory is read along its rows.
    std::vector<float> causal(plane.size());
    ForRowBands(w, [&](int c0, int c1) {
        for (int x = c0; x < c1; ++x)
            causal[size_t(x)] = plane[size_t(x)];
        for (int y = 0; y < h; ++y) {
            const qsizetype row = qsizetype(y) * w;
            const qsizetype above = y > 0 ? row - w : row;
            for (int x = c0; x < c1; ++x)
                causal[size_t(row + x)] =
                    (1.f - b) * plane[size_t(row + x)] + b * causal[size_t(above + x)];
        }
        std::vector<float> anti(static_cast<size_t>(c1 - c0));
        const qsizetype last = qsizetype(h - 1) * w;
        for (int x = c0; x < c1; ++x)
            anti[size_t(x - c0)] = plane[size_t(last + x)];
        for (int y = h - 1; y >= 0; --y) {
            const qsizetype row = qsizetype(y) * w;
            for (int x = c0; x < c1; ++x) {
                float& a = anti[size_t(x - c0)];
                const float value = plane[size_t(row + x)];
                a = (1.f - b) * value + b * a;
                plane[size_t(row + x)] =
                    (causal[size_t(row + x)] + a - (1.f - b) * value) / (1.f + b);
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
    std::vector<float> original(static_cast<size_t>(n));
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < w; ++x)
                original[size_t(qsizetype(y) * w + x)] = float(Luma(line[x]));
        }
    });
    std::vector<float> smooth = original;
    IsefPass(smooth, w, h, float(smoothing), true);
    IsefPass(smooth, w, h, float(smoothing), false);

    // The sign of the band-limited Laplacian (smoothed minus original).
    std::vector<quint8> positive(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        positive[size_t(i)] = smooth[size_t(i)] - original[size_t(i)] > 0;

    // Zero crossings, each with the adaptive gradient: the difference between the mean
    // of the smoothed values on the positive and the negative side inside the window.
    // The window sums come from box averages of the positive part, of the positive
    // count and of everything, so the cost does not grow with the window.
    const int half = window / 2;
    std::vector<float> positiveSum(static_cast<size_t>(n)), positiveShare(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        positiveShare[size_t(i)] = positive[size_t(i)] ? 1.f : 0.f;
        positiveSum[size_t(i)] = positive[size_t(i)] ? smooth[size_t(i)] : 0.f;
    }
    std::vector<float> allSum = smooth;
    for (std::vector<float>* plane : {&positiveSum, &positiveShare, &allSum}) {
        BoxPass(*plane, w, h, half, true);
        BoxPass(*plane, w, h, half, false);
    }
    std::vector<float> gradient(static_cast<size_t>(n), 0.f);
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < w; ++x) {
                const qsizetype i = qsizetype(y) * w + x;
                const bool p = positive[size_t(i)];
                const bool crossing = (x + 1 < w && positive[size_t(i + 1)] != p) ||
                                      (y + 1 < h && positive[size_t(i + w)] != p);
                const float share = positiveShare[size_t(i)];
                if (!crossing || share <= 1e-6f || share >= 1.f - 1e-6f)
                    continue;
                const float onPositive = positiveSum[size_t(i)] / share;
                const float onNegative =
                    (allSum[size_t(i)] - positiveSum[size_t(i)]) / (1.f - share);
                gradient[size_t(i)] = std::fabs(onPositive - onNegative);
            }
        }
    });

    // The high threshold leaves `ratio` of all pixels below it; the low one is half.
    std::vector<qint64> histogram(1024, 0);
    for (float g : gradient)
        ++histogram[size_t(std::clamp(int(g * 4.f), 0, 1023))];
    qint64 below = 0;
    int level = 1023;
    for (int v = 0; v < 1024; ++v) {
        below += histogram[size_t(v)];
        if (double(below) >= ratio * double(n)) {
            level = v;
            break;
        }
    }
    const float high = std::max(0.25f, float(level + 1) / 4.f), low = high / 2.f;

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
    for (int pass = 0; pass < thinning && ThinOnce(edges, w, h); ++pass) {
    }

    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = edges[size_t(qsizetype(y) * w + x)] ? 0xffffffffu : 0xff000000u;
    }
    return out;
}

} // namespace vevez::editor

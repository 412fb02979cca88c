#pragma once

// Shared by the operation files of this folder: running row bands in parallel and the
// small pixel helpers they all use.

#include <QImage>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>
#include <vector>

namespace vevez::editor::detail {

// Calls work(firstRow, endRow) for bands of rows on the global pool, a few bands per
// thread so that uneven rows still share out evenly. Small pictures run in place.
template <typename Work> void ForRowBands(int height, Work&& work)
{
    if (height <= 0)
        return;
    const int threads = std::max(1, QThread::idealThreadCount());
    if (threads == 1 || height < 64) {
        work(0, height);
        return;
    }
    const int bands = std::min(height, threads * 4);
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(size_t(bands));
    for (int b = 0; b < bands; ++b)
        ranges.emplace_back(int(qint64(height) * b / bands), int(qint64(height) * (b + 1) / bands));
    QtConcurrent::blockingMap(ranges,
                              [&work](const std::pair<int, int>& r) { work(r.first, r.second); });
}

// The picture with pixels of its own. A copy of a QImage shares its pixels until the
// first write, and that first write must not happen in several threads at once: each
// would make its own copy and the bands would land in different pictures.
inline QImage Detached(QImage image)
{
    image.detach();
    return image;
}

// An uninitialised picture of the same size, format and resolution, for an operation
// that writes every pixel: cheaper than copying the source only to overwrite it.
inline QImage BlankLike(const QImage& image)
{
    QImage out(image.size(), image.format());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

// Applies f(QRgb) -> QRgb to every pixel of a working copy. A picture still shared with
// the caller is read where it is and written into a new one, so it is not copied first.
template <typename PixelFn> QImage MapPixels(QImage image, PixelFn&& f)
{
    const bool inPlace = image.isDetached();
    QImage out = inPlace ? std::move(image) : BlankLike(image);
    const QImage& source = inPlace ? out : image;
    const int w = out.width();
    uchar* bits = out.bits(); // before the threads: bits() of a shared picture copies it
    const uchar* from = source.constBits();
    const qsizetype stride = out.bytesPerLine(), fromStride = source.bytesPerLine();
    ForRowBands(out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(from + y * fromStride);
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = 0; x < w; ++x)
                line[x] = f(in[x]);
        }
    });
    return out;
}

// ITU-R BT.601 luma in 0..255, in integers.
inline int Luma(QRgb p)
{
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114 + 500) / 1000;
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int Clamp255(double v)
{
    return v <= 0 ? 0 : (v >= 255 ? 255 : int(v + 0.5));
}

// A box average along the rows (horizontal) or down the columns of a w x h plane, radius
// r, the edges repeated.
void BoxPass(std::vector<float>& plane, int w, int h, int r, bool horizontal);

// 256 counts of the luma of every pixel.
std::vector<qint64> LumaHistogram(const QImage& image);

} // namespace vevez::editor::detail

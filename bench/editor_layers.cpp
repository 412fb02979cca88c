// Merging five 24 MP layers with mixed blend modes against ImageMagick's `convert`
// compositing the same layers with the matching `-compose` operators, in the same run.
// convert reads MPC caches (memory-mapped, no decoding) with its resource limits raised so
// that nothing goes to its disk cache, and the time of the bare pipeline that only reads
// the five layers is taken off its figure. Also: redrawing the working view after a
// change of the top layer (the layers below are kept combined) and after a change of
// the bottom one. Prints medians and ratios (ours / peer).

#include "benchtiming.h"
#include "editor/blend.h"
#include "editor/editdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vevez::editor;
using vevez::bench::ConvertMs;
using vevez::bench::Median;
using vevez::bench::TimeMs;

namespace {

// A picture with gradients and grain, so that no mode meets only flat colour; `alpha`
// gives the upper layers some see-through parts.
QImage Picture(int w, int h, quint32 seed, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(32));
            const int a = alpha ? 160 + int((x / 50 + y / 70 + seed) % 96) : 255;
            line[x] = qRgba((x / 24 + n + int(seed) * 40) & 0xff, (y / 16 + n) & 0xff,
                            ((x + y) / 40 + n) & 0xff, a);
        }
    }
    return image;
}

const QStringList kLimits{"-limit", "memory", "8GiB",  "-limit", "map",  "16GiB",
                          "-limit", "disk",   "32GiB", "-limit", "area", "2GP"};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int w = 6000, h = 4000;
    struct Upper
    {
        BlendMode mode;
        const char* compose; // convert's operator of the same blend
    };
    const Upper uppers[] = {{BlendMode::Multiply, "Multiply"},
                            {BlendMode::Screen, "Screen"},
                            {BlendMode::Overlay, "Overlay"},
                            {BlendMode::SoftLight, "SoftLight"}};

    EditDocument doc;
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        const QImage picture = Picture(w, h, quint32(i + 1), i > 0);
        if (i == 0) {
            doc.loadPhoto(picture);
        } else {
            Layer layer;
            layer.image = picture;
            layer.operation = uppers[i - 1].mode;
            doc.addLayer(layer);
        }
        // Handed to convert as PNG once, then as its own memory-mapped cache.
        const QString png = dir.filePath(QStringLiteral("layer%1.png").arg(i));
        const QString mpc = dir.filePath(QStringLiteral("layer%1.mpc").arg(i));
        picture.save(png, "PNG", 100);
        if (QProcess::execute(QStringLiteral("convert"), kLimits + QStringList{png, mpc}) != 0) {
            std::fprintf(stderr, "convert is needed as the peer\n");
            return 1;
        }
        files << mpc;
    }

    QStringList pipeline = kLimits + QStringList{files[0]};
    QStringList bare = kLimits + files;
    for (int i = 1; i < 5; ++i)
        pipeline << files[i] << "-compose" << uppers[i - 1].compose << "-composite";
    pipeline << "null:";
    bare << "null:";
    const double baseline = TimeMs([&] { QProcess::execute(QStringLiteral("convert"), bare); });
    const double peer = std::max(
        1.0, TimeMs([&] { QProcess::execute(QStringLiteral("convert"), pipeline); }) - baseline);
    const double ours = TimeMs([&] { doc.flattened(); });
    std::printf("merge 5 layers of 24 MP (Multiply, Screen, Overlay, SoftLight): ours %.0f ms, "
                "convert %.0f ms (bare pipeline %.0f ms taken off), ratio %.2f\n",
                ours, peer, baseline, ours / peer);

    // The working view: after a change of the top layer only that layer is combined
    // again; after a change of the photo layer, all of them.
    doc.composite();
    const double top = TimeMs([&] {
        doc.layer(4).transparency = doc.layer(4).transparency == 255 ? 200 : 255;
        doc.composite();
    });
    doc.setCurrentLayer(0);
    doc.composite();
    const double bottom = TimeMs([&] {
        doc.layer(0).image.setPixel(0, 0, qRgb(1, 2, 3));
        doc.composite();
    });
    std::printf("redraw after a change of the current top layer %.0f ms, of the photo layer "
                "%.0f ms (ratio %.2f)\n",
                top, bottom, top / bottom);
    return 0;
}

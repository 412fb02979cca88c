// The colour-curves preview of a 24 MP photo in a 1920x1080 working view: one update is
// the tables made from the curves, the shown part passed through them and drawn over the
// view. Against two peers measured in the same run on the same 1920x1080 part: a plain
// copy of its pixels (memcpy), and ImageMagick's convert applying the same tables as a
// colour lookup (-clut) on a memory-mapped MPC cache, the bare pipeline
// (`convert in.mpc null:`) taken off. Also the cost of taking the shown part again after
// a change of zoom or scroll, beside the view's own redraw at that zoom. Prints medians and
// ratios (ours / peer).

#include "benchtiming.h"
#include "browse/resample/resample.h"
#include "editor/curves.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace vevez;
using namespace vevez::editor;
using vevez::bench::Median;
using vevez::bench::TimeMs;

namespace {

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QImage photo(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(random.bounded(24));
            line[x] = qRgb((x / 24 + n) & 0xff, (y / 16 + n) & 0xff, ((x + y) / 40 + n) & 0xff);
        }
    }
    const QSize view(1920, 1080);
    // The zoom that fills the view's width; the part shown is then exactly the view.
    const double zoom = double(view.width()) / photo.width();
    const QRectF source(QPointF(0, 300), QSizeF(view) / zoom);

    QImage shown;
    const double takeMs = TimeMs([&] { shown = PointSampledPart(photo, source, view); }, 5);
    const double viewMs =
        TimeMs([&] { ResampleRect(photo, source, view, ResampleFilter::None); }, 5);

    // Curves as a user leaves them: an S in the composite, a lift in red, a fall in blue.
    ColourCurves curves;
    curves.setPoints(CurveChannel::Composite, {{0, 0}, {64, 50}, {192, 210}, {255, 255}});
    curves.setPoints(CurveChannel::Red, {{0, 10}, {128, 150}, {255, 255}});
    curves.setPoints(CurveChannel::Blue, {{0, 0}, {128, 100}, {255, 240}});
    QImage canvas(view, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    int step = 0;
    const double updateMs = TimeMs(
        [&] {
            // Each update follows a drag: the curve really changes.
            curves.setPoints(CurveChannel::Green,
                             {{0, 0}, {128, double(100 + step++ % 50)}, {255, 255}});
            const QImage preview = ApplyCurves(shown, curves.lookups());
            QPainter painter(&canvas);
            painter.drawImage(0, 0, preview);
        },
        31);

    QImage copy(view, QImage::Format_RGB32);
    const double copyMs = TimeMs(
        [&] { std::memcpy(copy.bits(), shown.constBits(), size_t(shown.sizeInBytes())); }, 31);

    // convert -clut wants the table as a 256x1 picture of the three channels' values.
    QTemporaryDir dir;
    const QString framePng = dir.filePath(QStringLiteral("frame.png"));
    const QString frame = dir.filePath(QStringLiteral("frame.mpc"));
    const QString table = dir.filePath(QStringLiteral("table.png"));
    shown.save(framePng);
    const CurveLookups l = curves.lookups();
    QImage clut(256, 1, QImage::Format_RGB32);
    for (int v = 0; v < 256; ++v)
        clut.setPixel(v, 0, qRgb(l.red[size_t(v)], l.green[size_t(v)], l.blue[size_t(v)]));
    clut.save(table);
    double clutMs = -1;
    if (QProcess::execute(QStringLiteral("convert"), {framePng, frame}) == 0) {
        const QString tableMpc = dir.filePath(QStringLiteral("table.mpc"));
        QProcess::execute(QStringLiteral("convert"), {table, tableMpc});
        const double bare = TimeMs(
            [&] {
                QProcess::execute(QStringLiteral("convert"), {frame, QStringLiteral("null:")});
            },
            7);
        const double withClut = TimeMs(
            [&] {
                QProcess::execute(
                    QStringLiteral("convert"),
                    {frame, tableMpc, QStringLiteral("-clut"), QStringLiteral("null:")});
            },
            7);
        clutMs = std::max(0.01, withClut - bare);
    }

    std::printf("Curves preview, 24 MP photo in a 1920x1080 view (medians)\n");
    std::printf("  taking the shown part (zoom or scroll changed): %8.2f ms\n", takeMs);
    std::printf("    (the view's own redraw of it, for comparison:  %8.2f ms)\n", viewMs);
    std::printf("  one preview update (tables, look-up, draw):      %8.2f ms  (limit 30 ms)\n",
                updateMs);
    std::printf("  peer memcpy of the 1920x1080 part:               %8.2f ms  ratio %.2f\n", copyMs,
                updateMs / copyMs);
    if (clutMs > 0)
        std::printf("  peer convert -clut on the same part:             %8.2f ms  ratio %.2f\n",
                    clutMs, updateMs / clutMs);
    else
        std::printf("  peer convert -clut: convert not available\n");
    return 0;
}

// The editor's brush on a 24 MP photo: a stroke of 200 dabs of radius 50, each dab painted
// into the layer and shown in the working view (fitted to a 1280x800 window, the changed
// part of its scaled picture made again and repainted), against ImageMagick's `convert`
// drawing 200 filled circles of radius 50 on the same picture, per circle. Also red-eye
// correction of a 400x400 circle, against `convert` changing the red of a 400x400 region.
// convert reads an MPC cache (memory-mapped, no decoding), and the time of the bare
// pipeline (`convert in.mpc null:`) is taken off its figures. Prints medians and ratios
// (ours / peer).

#include "benchtiming.h"
#include "editor/documentstroke.h"
#include "editor/editdocument.h"
#include "editor/editview.h"
#include "editor/imageops.h"
#include "editor/redeye.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace vevez::editor;
using vevez::bench::ConvertMs;
using vevez::bench::Median;
using vevez::bench::TimeMs;

namespace {

constexpr int kDabs = 200;
constexpr int kRadius = 50;

// The dab centres: a wavy line across the photo, 8 pixels apart (radius 50's spacing).
std::vector<QPointF> DabPath()
{
    std::vector<QPointF> points;
    for (int i = 0; i < kDabs; ++i)
        points.emplace_back(800 + i * 8.0, 2000 + 300 * std::sin(i / 30.0));
    return points;
}

// One stroke through the view; per-dab times in ms.
std::vector<double> PaintStroke(EditDocument& document, EditView& view, PaintMode mode)
{
    BrushSettings settings;
    settings.mode = mode;
    settings.radius = kRadius;
    settings.spacing = BrushSpacing(kRadius, false);
    settings.colour = QColor(200, 40, 40);
    const std::vector<QPointF> points = DabPath();
    DocumentStroke stroke;
    stroke.begin(document, settings, {}, points.front());
    std::vector<double> times;
    for (size_t i = 0; i < points.size(); ++i) {
        QElapsedTimer clock;
        clock.start();
        if (i > 0)
            stroke.moveTo(points[i]);
        // Each pointer position here yields one dab; all of its work is counted: the
        // pixels, the composite of the changed part, the view's scaled part and repaint.
        const QRect changed = stroke.paint(1 << 20);
        if (!changed.isEmpty())
            view.updatePictureRect(changed.topLeft(), CompositeArea(document, changed));
        QCoreApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    stroke.end();
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString mpc = dir.filePath(QStringLiteral("photo.mpc"));
    if (!vevez::bench::MakePeerPhoto(jpeg, mpc))
        return 1;
    QImageReader::setAllocationLimit(1024);
    const QImage photo = WorkingCopy(QImageReader(jpeg).read());

    EditDocument document;
    document.loadPhoto(photo);
    EditView view;
    view.resize(1280, 800);
    view.show();
    view.setPicture(document.composite());
    view.fit();
    QCoreApplication::processEvents(); // the first drawing makes the scaled picture

    QElapsedTimer start;
    start.start();
    {
        // The stroke's start: the undo snapshot of the 24 MP layer.
        DocumentStroke stroke;
        BrushSettings settings;
        stroke.begin(document, settings, {}, QPointF(10, 10));
        stroke.end();
    }
    const double startMs = start.nsecsElapsed() / 1e6;
    // The same with the copy made ahead, as the "Pincéis" tab does while the user picks a
    // brush (a moment passes between that and the press).
    document.prepareCopy();
    QThread::msleep(300);
    start.restart();
    {
        DocumentStroke stroke;
        BrushSettings settings;
        stroke.begin(document, settings, {}, QPointF(10, 10));
        stroke.end();
    }
    const double preparedStartMs = start.nsecsElapsed() / 1e6;

    const double baseline = ConvertMs(mpc, {});
    QStringList circles;
    for (const QPointF& p : DabPath())
        circles << QStringLiteral("-draw")
                << QStringLiteral("circle %1,%2 %3,%2").arg(p.x()).arg(p.y()).arg(p.x() + kRadius);
    const double peerStroke =
        std::max(1.0, ConvertMs(mpc, QStringList{"-fill", "rgb(200,40,40)"} + circles) - baseline);
    const double peerPerCircle = peerStroke / kDabs;
    std::printf(
        "stroke start (undo snapshot of 24 MP): %.1f ms; with the copy made ahead %.1f ms\n",
        startMs, preparedStartMs);
    std::printf("convert: 200 filled circles of radius 50 in %.0f ms, %.3f ms per circle "
                "(bare pipeline %.0f ms taken off)\n",
                peerStroke, peerPerCircle, baseline);
    for (const auto& [name, mode] :
         {std::pair{"colour", PaintMode::Colour}, std::pair{"blur", PaintMode::Blur},
          std::pair{"dodge", PaintMode::Dodge}}) {
        const std::vector<double> times = PaintStroke(document, view, mode);
        const double median = Median(times);
        std::printf("brush %-7s 200 dabs r50 at view zoom %.2f: median %.3f ms per dab, "
                    "slowest %.2f ms; ratio to convert per circle %.2f\n",
                    name, view.zoom(), median, *std::max_element(times.begin(), times.end()),
                    median / peerPerCircle);
    }

    // Red-eye: a 400x400 circle, the correction alone and as the editor's command runs it
    // (the undo snapshot of the layer, the correction, the view's changed part).
    QImage eyes = photo.copy();
    const QRect box(2800, 1800, 400, 400);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            eyes.setPixel(x, y, qRgb(190 + (x & 31), 30 + (y & 15), 40));
    const Selection circle = Selection::ellipse(box);
    // The first run corrects the red; later ones find less to do, so each starts afresh
    // from the same pixels (the copy of the box is not counted).
    QImage work = eyes.copy();
    std::vector<double> aloneTimes;
    for (int run = 0; run < 5; ++run) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            std::memcpy(work.scanLine(y) + box.left() * 4, eyes.constScanLine(y) + box.left() * 4,
                        size_t(box.width()) * 4);
        QElapsedTimer clock;
        clock.start();
        RemoveRedEyes(work, circle);
        aloneTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double alone = Median(aloneTimes);
    document.loadPhoto(eyes);
    const double command = TimeMs(
        [&] {
            QImage corrected = document.image().copy();
            RemoveRedEyes(corrected, circle);
            document.apply(corrected);
            view.updatePictureRect(box.topLeft(), CompositeArea(document, box));
            QCoreApplication::processEvents();
        },
        5);
    // As the editor runs it: the copy was made ahead while the user marked the eye.
    std::vector<double> preparedTimes;
    for (int run = 0; run < 5; ++run) {
        document.prepareCopy();
        QThread::msleep(300);
        QElapsedTimer clock;
        clock.start();
        QImage corrected = document.copyOfCurrent();
        RemoveRedEyes(corrected, circle);
        document.apply(corrected);
        view.updatePictureRect(box.topLeft(), CompositeArea(document, box));
        QCoreApplication::processEvents();
        preparedTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double prepared = Median(preparedTimes);
    const double peerRedEye =
        std::max(1.0, ConvertMs(mpc, {"-region", "400x400+2800+1800", "-channel", "R", "-evaluate",
                                      "multiply", "0.5", "+channel"}) -
                          baseline);
    std::printf("red-eye 400x400: correction %.2f ms; whole command on 24 MP %.1f ms with the copy "
                "made ahead (%.1f ms without); convert -region -evaluate on the red %.1f ms; "
                "ratio (command) %.3f\n",
                alone, prepared, command, peerRedEye, prepared / peerRedEye);
    return 0;
}

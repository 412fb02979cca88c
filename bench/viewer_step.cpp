// Viewer speed: a key press to the next 24 MP JPEG shown fitted when it was decoded
// ahead, and a cold open, both against a plain full decode of the same file measured
// in the same run.

#include "browse/viewer/photoview.h"
#include "browse/viewer/tfview.h"
#include "core/settings.h"
#include "platform/imagereader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vevez;

namespace {

// A 6000 x 4000 photo-like picture: gradients with noise, so the JPEG is of a realistic
// size (a flat picture would decode unrealistically fast).
void makePhoto(const QString& file, int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(random.bounded(24));
            line[x] = qRgb((x / 24 + n + seed * 40) & 0xff, (y / 16 + n) & 0xff,
                           ((x + y) / 40 + n) & 0xff);
        }
    }
    image.save(file, "JPEG", 90);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList files{dir.filePath("a.jpg"), dir.filePath("b.jpg"), dir.filePath("c.jpg"),
                            dir.filePath("d.jpg")};
    for (int i = 0; i < files.size(); ++i)
        makePhoto(files[i], i + 1);
    const QString ini = dir.filePath("VEVEZ.INI");
    WriteSetting(ini, "Sizes", "ViewActualSize", "No");

    constexpr int kRuns = 5;
    // Peer: a plain decode of the whole picture.
    std::vector<double> decode;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage picture = platform::LoadWithImageLibrary(files[1], {0, true, false});
        decode.push_back(msSince(timer));
        if (picture.size() != QSize(6000, 4000)) {
            std::fprintf(stderr, "decode failed\n");
            return 1;
        }
    }

    std::vector<double> step;
    std::vector<double> cold;
    for (int i = 0; i < kRuns; ++i) {
        // Cold open: a fresh window on a photo nothing has decoded yet, until painted.
        QElapsedTimer timer;
        timer.start();
        TFView viewer({});
        viewer.IniFileName = ini;
        viewer.FileList = files;
        viewer.FileIndex = i % 2;
        viewer.FileName = files[i % 2];
        viewer.resize(1280, 900);
        viewer.show();
        viewer.view()->repaint();
        cold.push_back(msSince(timer));

        // Let the next photo be decoded ahead, as it is while the user looks.
        const QString next = files[i % 2 + 1];
        QElapsedTimer wait;
        wait.start();
        while (!viewer.isDecodedAhead(next) && wait.elapsed() < 20000)
            QTest::qWait(5);
        QTest::qWait(150); // the fit timer has run

        timer.restart();
        QTest::keyClick(viewer.view(), Qt::Key_Right);
        viewer.view()->repaint();
        step.push_back(msSince(timer));
        if (viewer.view()->zoom() >= 1.0 || viewer.currentIndex() != i % 2 + 1) {
            std::fprintf(stderr, "the step did not show the next photo fitted\n");
            return 1;
        }
        viewer.close();
    }

    const double d = median(decode);
    const double s = median(step);
    const double c = median(cold);
    std::printf("24 MP JPEG, medians of %d runs\n", kRuns);
    std::printf("  plain full decode (peer)        %8.1f ms\n", d);
    std::printf(
        "  step to a photo decoded ahead   %8.1f ms  = %.3f x decode  (target <= 60 ms: %s)\n", s,
        s / d, s <= 60.0 ? "met" : "MISSED");
    std::printf(
        "  cold open, window to painted    %8.1f ms  = %.3f x decode  (target <= 1.5 x: %s)\n", c,
        c / d, c / d <= 1.5 ? "met" : "MISSED");
    return 0;
}

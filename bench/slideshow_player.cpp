// Presentation player: a document of 20 photos of 24 MP (6000 x 4000 JPEG) shown at
// 1-second intervals with 1-second transitions, played to its end by the real player
// window. Prints the show's length against the sum of its intervals (goal: at most
// 1.05), how many steps found their photo decoded ahead, the transition frames drawn
// against those the display would show (the rest were dropped), and, for scale, a plain
// full decode of one photo.
//
// Usage: slideshow_player [photos, default 20] [folder to keep the photos in]
// Run under xvfb-run for a real X server; offscreen works too.

#include "slideshow/slidepictureview.h"
#include "slideshow/tftrans.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez::slideshow;

namespace {

QString makePhoto(const QString& folder, int i)
{
    const QString file =
        QDir(folder).filePath(QStringLiteral("foto_%1.jpg").arg(i, 2, 10, QChar('0')));
    if (QFileInfo::exists(file))
        return file;
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 150) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 12));
    for (int k = 0; k < 300; ++k)
        painter.drawLine((k * 997 + i * 31) % 6000, (k * 571) % 4000, (k * 389) % 6000,
                         (k * 733 + i * 17) % 4000);
    painter.end();
    image.save(file, "JPEG", 90);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    std::printf("Making %d photos of 6000x4000 in %s ...\n", count, qPrintable(folder));
    std::fflush(stdout);
    QString document = QStringLiteral("[TotalFotos]\r\nCount=%1\r\n[Fotos]\r\n").arg(count);
    QString effects = QStringLiteral("[Efxtype]\r\n");
    for (int i = 0; i < count; ++i) {
        document += QStringLiteral("%1=%2\r\n").arg(i).arg(makePhoto(folder, i));
        effects += QStringLiteral("%1=%2\r\n").arg(i).arg(1 + (i * 17) % 163);
    }
    const QString sls = temp.filePath(QStringLiteral("bench.sls"));
    const QString ini = temp.filePath(QStringLiteral("VEVEZ.INI"));
    const QList<std::pair<QString, QString>> files{
        {sls, document + effects},
        {ini, QStringLiteral("[SlideShow]\r\nTransicao=1\r\nStopEnd=TRUE\r\n")}};
    for (const auto& [file, text] : files) {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }

    QElapsedTimer decodeClock;
    decodeClock.start();
    const QImage full = QImageReader(QDir(folder).filePath(QStringLiteral("foto_00.jpg"))).read();
    const double decodeMs = decodeClock.nsecsElapsed() / 1e6;

    TFTrans player;
    player.IniFileName = ini;
    player.DocumentPath = sls;
    player.message = [](QMessageBox::Icon, const QString&) {};
    QElapsedTimer clock;
    qint64 firstStep = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (firstStep < 0 && player.stepsRun() > 0)
            firstStep = clock.elapsed();
    });
    watch.start(1);
    clock.start();
    player.Run();
    const double total = (clock.elapsed() - std::max<qint64>(0, firstStep)) / 1000.0;
    const SlidePictureView::Stats stats = player.view()->stats();
    std::printf("show: %d steps in %.2f s against %d s of intervals: ratio %.3f (goal <= 1.05)\n",
                player.stepsRun(), total, count, total / count);
    std::printf("decoded ahead: %d of %d steps\n", player.stepsDecodedAhead(), player.stepsRun());
    std::printf("transition frames: %d drawn of %d at the display's rate, %d dropped (%.1f%%)\n",
                stats.frames, stats.expectedFrames,
                std::max(0, stats.expectedFrames - stats.frames),
                stats.expectedFrames ? 100.0 * std::max(0, stats.expectedFrames - stats.frames) /
                                           stats.expectedFrames
                                     : 0.0);
    std::printf("for scale: a plain full decode of one photo takes %.0f ms (%dx%d)\n", decodeMs,
                full.width(), full.height());
    return 0;
}

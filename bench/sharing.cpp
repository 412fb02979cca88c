// Sharing by e-mail: reduced copies of 24 MP photos against ImageMagick's convert, and
// unpacking a set of package volumes against 7-Zip, each peer measured in the same run.
//
//     bench_sharing [photos=20] [megabytes=200]

#include "platform/zippackage.h"
#include "sharing/mailsending.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez;

namespace {

// Adding seed * 40 to red makes each photo differ from the others. Quality is 90, and the save
// result is not checked.
void MakePhoto(const QString& file, int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(24));
            line[x] = qRgb((x / 24 + n + seed * 40) & 0xff, (y / 16 + n) & 0xff,
                           ((x + y) / 40 + n) & 0xff);
        }
    }
    image.save(file, "JPEG", 90);
}

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Waits with no time limit. Returns false when the program cannot start or exits with a nonzero
// code.
bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The variable must be set before QGuiApplication is built, because the platform plugin is
    // chosen then. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // toInt() gives 0 for text that is not a number.
    const int photos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const int megabytes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QDir().mkpath(dir.filePath(QStringLiteral("ours")));
    QDir().mkpath(dir.filePath(QStringLiteral("convert")));

    QStringList files;
    for (int i = 0; i < photos; ++i) {
        files.append(dir.filePath(QStringLiteral("in/photo%1.jpg").arg(i)));
        MakePhoto(files.last(), i);
    }
    ReduceSettings reduce;
    reduce.enabled = true;
    reduce.copyright = true;
    QElapsedTimer t;
    t.start();
    // Both loops run over the same files one after the other, first ours and then convert. Each
    // loop's total is timed.
    for (const QString& f : std::as_const(files))
        ReducedCopy(f, dir.filePath(QStringLiteral("ours")), reduce);
    const double ours = Seconds(t);
    t.restart();
    for (const QString& f : std::as_const(files))
        Run(QStringLiteral("convert"),
            {f, QStringLiteral("-resize"), QStringLiteral("800x600"),
             dir.filePath(QStringLiteral("convert/")) + QFileInfo(f).fileName()});
    const double peer = Seconds(t);
    std::printf(
        "reduced copies of %d x 24 MP to 800x600 with copyright: %.2f s, convert -resize: %.2f s, "
        "ratio %.2f (target <= 0.5)\n",
        photos, ours, peer, ours / peer);

    // A package of noise (it does not compress, as photos and music do not) in 10 MB volumes.
    const QString big = dir.filePath(QStringLiteral("song.wav"));
    {
        QFile out(big);
        out.open(QIODevice::WriteOnly);
        // One MiB is refilled with random words on each pass, so the file holds `megabytes` MiB of
        // noise, 200 by default.
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(1);
        for (int i = 0; i < megabytes; ++i) {
            random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            out.write(block);
        }
    }
    QDir().mkpath(dir.filePath(QStringLiteral("set")));
    const QString zip = dir.filePath(QStringLiteral("set/[VEVEZ]{a@b.pt}_1.ZIP"));
    QStringList parts;
    QString error;
    t.restart();
    // 10 << 20 is 10 MiB per volume, so the default 200 MiB gives about 20 volumes, whose names go
    // into parts. A packing failure ends the run with 1.
    if (!WriteZipPackage(big, zip, 10 << 20, &parts, &error)) {
        std::printf("packing failed: %s\n", qPrintable(error));
        return 1;
    }
    const double packing = Seconds(t);
    // Once packed, the source is deleted, leaving only the volumes for both unpackers.
    QFile::remove(big);
    QStringList written;
    t.restart();
    // Our unpacker is given only the first volume's name, as 7z is below.
    const bool unpacked =
        ExtractZipPackage(zip, dir.filePath(QStringLiteral("out1")), &written, &error);
    const double reading = Seconds(t);
    t.restart();
    // -y answers yes to any question, and -o takes the output folder joined with no space.
    const bool sevenOk = Run(QStringLiteral("7z"),
                             {QStringLiteral("x"), QStringLiteral("-y"),
                              QStringLiteral("-o") + dir.filePath(QStringLiteral("out2")), zip});
    const double seven = Seconds(t);
    std::printf(
        "%d MB in %lld volumes: packing %.2f s; unpacking %.2f s%s, 7z x: %.2f s%s, ratio %.2f "
        "(target <= 2)\n",
        megabytes, qlonglong(parts.size()), packing, reading, unpacked ? "" : " (FAILED)", seven,
        sevenOk ? "" : " (FAILED)", reading / seven);
    return 0;
}

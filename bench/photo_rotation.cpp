// Turning a 24 MP camera JPEG a quarter on disk (read, lossless turn, metadata patched,
// durable replace) against `jpegtran -rotate 90 -copy all` on the same file, measured
// in the same run. Prints the medians and their ratio.

#include "platform/photorotation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A 6000 x 4000 photo-like picture (gradients with noise, so the JPEG has a realistic
// size) with the EXIF a camera writes: orientation, sizes, a maker's tags, a thumbnail.
bool MakePhoto(const QString& file)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    // The fixed seed 7 gives the same picture, and so the same JPEG size, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(random.bounded(24));
            // Each channel is a slow gradient plus noise from 0 to 23, wrapped to a byte. At x =
            // 48, y = 32 with n = 5 the pixel is (7, 7, 7).
            line[x] = qRgb((x / 24 + n) & 0xff, (y / 16 + n) & 0xff, ((x + y) / 40 + n) & 0xff);
        }
    }
    if (!image.save(file, "JPEG", 92))
        return false;
    // The 160 × 120 thumbnail goes through a side file only to get its JPEG bytes. The side file
    // is then removed.
    QByteArray thumbnail;
    {
        QImage small = image.scaled(160, 120);
        QFile out(file + QStringLiteral(".thumb.jpg"));
        small.save(&out, "JPEG", 80);
        out.close();
        out.open(QIODevice::ReadOnly);
        thumbnail = out.readAll();
        out.remove();
    }
    try {
        // The metadata is written into the saved JPEG with Exiv2. Any Exiv2 error becomes a false
        // return, which main reports before exiting with 1.
        auto photo = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        photo->readMetadata();
        Exiv2::ExifData& exif = photo->exifData();
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "Canon EOS 5D";
        exif["Exif.Image.Orientation"] = uint16_t(1);
        // The pixel dimensions match the 6000 × 4000 image.
        exif["Exif.Photo.PixelXDimension"] = uint32_t(6000);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(4000);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
            static_cast<long>(thumbnail.size()));
        photo->writeMetadata();
    } catch (const Exiv2::AnyError&) {
        return false;
    }
    return true;
}

// Sorts a copy and takes index size/2. For kRuns = 7 that is index 3, the fourth of seven.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Converts nanoseconds to milliseconds as a double, so sub-millisecond parts are kept.
double MsSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString turned = dir.filePath(QStringLiteral("jpegtran.jpg"));
    if (!MakePhoto(photo)) {
        std::fprintf(stderr, "could not make the test photo\n");
        return 1;
    }
    std::printf("photo: 6000 x 4000, %.1f MB\n", QFile(photo).size() / 1e6);

    constexpr int kRuns = 7;
    std::vector<double> ours, peer;
    // In each run jpegtran goes first and RotatePhotoFile second, and each is timed on its own.
    for (int run = 0; run < kRuns; ++run) {
        // Alternate so that both see the same cache and machine load.
        QElapsedTimer timer;
        timer.start();
        QProcess jpegtran;
        // jpegtran writes to a separate output file and reads photo as it stands.
        jpegtran.start(QStringLiteral("jpegtran"),
                       {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-copy"),
                        QStringLiteral("all"), QStringLiteral("-outfile"), turned, photo});
        // If jpegtran fails to start, runs past 60 s or exits nonzero, the benchmark stops with 1.
        if (!jpegtran.waitForFinished(60000) || jpegtran.exitCode() != 0) {
            std::fprintf(stderr, "jpegtran (libjpeg-turbo-progs) did not run\n");
            return 1;
        }
        peer.push_back(MsSince(timer));

        timer.restart();
        QString error;
        // RotatePhotoFile is given photo itself, so each run, of both tools, starts from the file
        // the previous RotatePhotoFile call left. Any error text it sets is printed before exiting
        // with 1.
        if (!vevez::platform::RotatePhotoFile(photo, vevez::platform::QuarterTurn::Right, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        ours.push_back(MsSince(timer));
    }
    const double a = Median(ours);
    const double b = Median(peer);
    std::printf("RotatePhotoFile (durable write included): %.0f ms (median of %d)\n", a, kRuns);
    std::printf("jpegtran -rotate 90 -copy all:            %.0f ms (median of %d)\n", b, kRuns);
    // A ratio above 1 means our turn, with its durable write, took longer than jpegtran.
    std::printf("ratio: %.2f (target <= 1.20)\n", a / b);
    return 0;
}

// Folder listing benchmark. Lists a folder of photos through the same listing object and
// thumbnail model the main window uses, without a window, and measures in the same run:
//   - the cold listing (no index rows) against vipsthumbnail -s 260 over the same files
//     and against a floor: a bare libjpeg-turbo 1/8-scale decode of every file on all
//     cores;
//   - the longest gap between event-loop turns during the cold listing (1 ms timer);
//   - the warm listing of 2 000 indexed photos (time until every cell is delivered);
//   - the peak memory (VmHWM) of a process listing 5 000 photos.
//
//   browse_listing [FOLDER]      FOLDER defaults to 40 generated 6000x4000 JPEGs with EXIF
//   browse_listing --peak N      (internal) lists N generated photos, prints VmHWM in kB
//   browse_listing --warm-only   the warm listing of 2 000 photos alone, five times

#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "catalogue/catalogue.h"
#include "core/formats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <turbojpeg.h>

#include <cstdio>
#include <vector>

using namespace vevez;

namespace {

// A minimal EXIF block: Make, Model, DateTimeOriginal, like a camera writes.
QByteArray ExifSegment(int index)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const QByteArray make("Vevez Bench\0", 12);
    const QByteArray model("Sensor 24MP\0", 12);
    const QByteArray date = QStringLiteral("2024:05:%1 10:20:30")
                                .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                .toLatin1() +
                            '\0';
    // IFD0 at 8: 3 entries (Make, Model, ExifIFD) = 2 + 36 + 4 bytes; data follows.
    const quint32 ifd0End = 8 + 2 + 3 * 12 + 4;
    const quint32 makeAt = ifd0End;
    const quint32 modelAt = makeAt + quint32(make.size());
    const quint32 exifAt = modelAt + quint32(model.size());
    const quint32 dateAt = exifAt + 2 + 12 + 4;
    u16(tiff, 3);
    u16(tiff, 0x010F), u16(tiff, 2), u32(tiff, quint32(make.size())), u32(tiff, makeAt);
    u16(tiff, 0x0110), u16(tiff, 2), u32(tiff, quint32(model.size())), u32(tiff, modelAt);
    u16(tiff, 0x8769), u16(tiff, 4), u32(tiff, 1), u32(tiff, exifAt);
    u32(tiff, 0);
    tiff += make;
    tiff += model;
    u16(tiff, 1);
    u16(tiff, 0x9003), u16(tiff, 2), u32(tiff, quint32(date.size())), u32(tiff, dateAt);
    u32(tiff, 0);
    tiff += date;
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
    return segment;
}

// Writes count JPEGs of width x height with some texture, through libjpeg-turbo.
bool MakeCorpus(const QString& folder, int count, int width, int height, const char* prefix)
{
    QDir().mkpath(folder);
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    tjhandle encoder = tjInitCompress();
    bool ok = true;
    for (int n = 0; n < count && ok; ++n) {
        // Cheap noise (xorshift), so that the files compress like photos, not like flat
        // colour, without spending minutes on making them.
        quint32 noiseState = quint32(n + 1) * 2654435761u;
        for (int y = 0; y < height; ++y) {
            unsigned char* row = pixels.data() + size_t(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
                const int noise = int(noiseState % 24);
                row[3 * x] = (unsigned char)((x * 255 / width + n * 7 + noise) & 0xff);
                row[3 * x + 1] = (unsigned char)((y * 255 / height + noise) & 0xff);
                row[3 * x + 2] = (unsigned char)(((x + y) / 16 + n * 13) & 0xff);
            }
        }
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        ok = tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &jpegSize,
                         TJSAMP_420, 90, 0) == 0;
        if (ok) {
            QFile out(QStringLiteral("%1/%2_%3.jpg")
                          .arg(folder, QLatin1String(prefix))
                          .arg(n, 5, 10, QLatin1Char('0')));
            ok = out.open(QIODevice::WriteOnly);
            // SOI, EXIF, then the rest of the encoder's file.
            out.write(reinterpret_cast<const char*>(jpeg), 2);
            out.write(ExifSegment(n));
            out.write(reinterpret_cast<const char*>(jpeg) + 2, qint64(jpegSize) - 2);
        }
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    return ok;
}

QStringList PhotoFiles(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (IsSupportedImage(info.fileName()))
            files.append(info.absoluteFilePath());
    }
    return files;
}

// Reads every file once so that all three contenders start with the same page cache.
void WarmPageCache(const QStringList& files)
{
    for (const QString& file : files) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            while (!in.read(1 << 20).isEmpty()) {
            }
    }
}

struct ListingFigures
{
    double seconds = 0;
    double longestStallMs = 0;
    int cells = 0;
    int fromIndex = 0;
    QString error;
};

ListingFigures ListOnce(Catalogue& catalogue, const QString& folder)
{
    FolderListing listing(&catalogue);
    ThumbModel model;
    ListingFigures figures;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestStallMs = std::max(figures.longestStallMs, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    QObject::connect(&listing, &FolderListing::cellsReady, &model, &ThumbModel::insertInNameOrder);
    QObject::connect(&listing, &FolderListing::finished, [&](const ListingResult& result) {
        figures.seconds = clock.nsecsElapsed() / 1e9;
        figures.cells = result.cells;
        figures.fromIndex = result.fromIndex;
        figures.error = result.error;
        loop.quit();
    });
    clock.start();
    sinceTurn.start();
    ticker.start();
    listing.start(folder);
    loop.exec();
    return figures;
}

double VipsSeconds(const QStringList& files, const QString& outFolder)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty())
        return -1;
    QDir().mkpath(outFolder);
    QStringList args{QStringLiteral("-s"), QStringLiteral("260"), QStringLiteral("-o"),
                     outFolder + QStringLiteral("/%s.jpg")};
    args += files;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(vips, args);
    process.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return process.exitCode() == 0 ? seconds : -1;
}

double FloorSeconds(const QStringList& files)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    QElapsedTimer clock;
    clock.start();
    QtConcurrent::blockingMap(&pool, files, [](const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = in.readAll();
        tjhandle decoder = tjInitDecompress();
        int width = 0, height = 0, sub = 0, space = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (tjDecompressHeader3(decoder, data, (unsigned long)bytes.size(), &width, &height, &sub,
                                &space) == 0) {
            const int w = (width + 7) / 8;
            const int h = (height + 7) / 8;
            std::vector<unsigned char> out(size_t(w) * h * 3);
            tjDecompress2(decoder, data, (unsigned long)bytes.size(), out.data(), w, 0, h, TJPF_RGB,
                          0);
        }
        tjDestroy(decoder);
    });
    return clock.nsecsElapsed() / 1e9;
}

qint64 VmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool OpenCatalogue(Catalogue& catalogue, const QString& folder)
{
    QString error;
    if (!catalogue.open(folder + QStringLiteral("/vevez.db"), &error)) {
        std::fprintf(stderr, "catalogue: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

int PeakMemoryChild(int count)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("fotos"));
    if (!MakeCorpus(folder, count, 640, 480, "p"))
        return 1;
    Catalogue catalogue;
    if (!OpenCatalogue(catalogue, home.path()))
        return 1;
    const qint64 before = VmHwmKb();
    const ListingFigures figures = ListOnce(catalogue, folder);
    std::printf("%lld %lld %d\n", VmHwmKb(), before, figures.cells);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they are measured
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--peak"))
        return PeakMemoryChild(args.at(2).toInt());
    if (args.size() == 2 && args.at(1) == QLatin1String("--warm-only")) {
        // For profiling the warm path alone.
        QTemporaryDir home;
        const QString many = home.filePath(QStringLiteral("many"));
        MakeCorpus(many, 2000, 320, 240, "w");
        Catalogue warm;
        if (!OpenCatalogue(warm, home.path()))
            return 1;
        ListOnce(warm, many);
        for (int i = 0; i < 5; ++i)
            std::printf("warm listing 2000 %8.3f s\n", ListOnce(warm, many).seconds);
        return 0;
    }

    QTemporaryDir work;
    QString folder;
    if (args.size() >= 2) {
        folder = QFileInfo(args.at(1)).absoluteFilePath();
    } else {
        folder = work.filePath(QStringLiteral("corpus"));
        std::printf("making 40 photos of 6000x4000 with EXIF...\n");
        std::fflush(stdout);
        if (!MakeCorpus(folder, 40, 6000, 4000, "IMG")) {
            std::fprintf(stderr, "could not write the corpus\n");
            return 1;
        }
    }
    const QStringList files = PhotoFiles(folder);
    std::printf("corpus: %lld photos in %s\n", qlonglong(files.size()), qPrintable(folder));
    std::fflush(stdout);
    WarmPageCache(files);

    // Cold listing: a fresh catalogue, so every photo is decoded and indexed.
    Catalogue cold;
    QDir().mkpath(work.filePath(QStringLiteral("cold")));
    if (!OpenCatalogue(cold, work.filePath(QStringLiteral("cold"))))
        return 1;
    const ListingFigures coldRun = ListOnce(cold, folder);
    if (!coldRun.error.isEmpty())
        std::printf("listing error: %s\n", qPrintable(coldRun.error));
    const double vips = VipsSeconds(files, work.filePath(QStringLiteral("vips")));
    const double floor = FloorSeconds(files);
    std::printf("\ncold listing          %8.3f s  (%d cells)\n", coldRun.seconds, coldRun.cells);
    if (vips > 0)
        std::printf("vipsthumbnail -s 260  %8.3f s  ratio %.2f (target <= 0.6)\n", vips,
                    coldRun.seconds / vips);
    else
        std::printf("vipsthumbnail -s 260  not available\n");
    std::printf("floor (1/8 decode)    %8.3f s  ratio %.2f (target <= 1.3)\n", floor,
                coldRun.seconds / floor);
    std::printf("longest UI stall      %8.1f ms (target <= 50)\n", coldRun.longestStallMs);
    const ListingFigures warmSame = ListOnce(cold, folder);
    std::printf("warm listing, same    %8.3f s  (%d cells from the index)\n", warmSame.seconds,
                warmSame.fromIndex);

    // Warm listing of 2 000 indexed photos.
    const QString many = work.filePath(QStringLiteral("many"));
    MakeCorpus(many, 2000, 320, 240, "w");
    Catalogue warm;
    if (!OpenCatalogue(warm, work.path()))
        return 1;
    const ListingFigures indexing = ListOnce(warm, many);
    const ListingFigures warmRun = ListOnce(warm, many);
    std::printf("\nindexing 2000 small   %8.3f s  longest stall %.1f ms\n", indexing.seconds,
                indexing.longestStallMs);
    std::printf("warm listing 2000     %8.3f s  (%d cells from the index; target <= 0.25 s)"
                "  longest stall %.1f ms\n",
                warmRun.seconds, warmRun.fromIndex, warmRun.longestStallMs);

    // Peak memory in a process of its own, so that the corpus above does not count.
    QProcess child;
    child.start(app.applicationFilePath(), {QStringLiteral("--peak"), QStringLiteral("5000")});
    child.waitForFinished(-1);
    const QList<QByteArray> peak = child.readAllStandardOutput().trimmed().split(' ');
    if (peak.size() == 3)
        std::printf("\npeak memory, 5000     %8.1f MB (VmHWM; %.1f MB before listing; %s cells;"
                    " target <= 300)\n",
                    peak.at(0).toDouble() / 1024, peak.at(1).toDouble() / 1024,
                    peak.at(2).constData());
    else
        std::printf("\npeak memory: child failed\n");
    return 0;
}

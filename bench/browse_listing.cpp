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

#include "benchcorpus.h"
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
using namespace vevez::bench;

namespace {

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
    return bench::EighthScaleDecodeSeconds(files, QThread::idealThreadCount());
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

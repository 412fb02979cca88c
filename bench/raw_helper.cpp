// Cost of decoding camera RAW files in the helper process instead of in the program.
// Reads the same RAW files at the browser's 260 box, on all cores, twice in the same
// run: through the program's reader (helper processes) and with the same decoders
// called in this process (the peer), and prints the time per file and the ratio. The
// helpers' start is measured apart, as the first read of a session pays it.
//
//   bench_raw_helper [COPIES]     COPIES of each RAW fixture (default 60)

#include "platform/decoderpool.h"
#include "platform/helperdecode.h"
#include "platform/imagereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <cstdio>
#include <functional>

using namespace vevez::platform;

namespace {

double RunAll(const QStringList& files, const std::function<QImage(const QString&)>& read,
              int* failures)
{
    QElapsedTimer clock;
    clock.start();
    const QList<bool> readOk = QtConcurrent::blockingMapped(
        files, [&](const QString& file) { return !read(file).isNull(); });
    *failures = int(readOk.count(false));
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetDecoderHelperProgram(QStringLiteral(VEVEZ_DECODE_HELPER));
    const int copies = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"FujiFilm.raf", "exiv2-canon-powershot-s40.crw", "DNG.dng",
                             "Nikon.nef", "CanonRaw.cr2"}) {
        const QString source = QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
        for (int i = 0; i < copies; ++i) {
            const QString copy =
                dir.filePath(QStringLiteral("%1_%2").arg(i).arg(QLatin1String(name)));
            QFile::copy(source, copy);
            files.append(copy);
        }
    }
    const ImageReadRequest request{260, false, false};
    QElapsedTimer clock;
    clock.start();
    LoadWithImageLibrary(files.first(), request);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    // Every helper of the pool started before the timed runs.
    int warmFailures = 0;
    RunAll(
        files.mid(0, QThread::idealThreadCount() * 2),
        [&](const QString& f) { return LoadWithImageLibrary(f, request); }, &warmFailures);

    int helperFailures = 0, inProcessFailures = 0;
    const double helper = RunAll(
        files, [&](const QString& f) { return LoadWithImageLibrary(f, request); }, &helperFailures);
    const double inProcess = RunAll(
        files,
        [&](const QString& f) {
            QString error;
            return DecodeLongTail(f, request, &error);
        },
        &inProcessFailures);
    const double perHelper = helper / double(files.size());
    const double perInProcess = inProcess / double(files.size());
    std::printf("RAW files read at 260: %lld (%d unreadable in either way: %d / %d)\n",
                qlonglong(files.size()), qMax(helperFailures, inProcessFailures), helperFailures,
                inProcessFailures);
    std::printf("first read of the session (helper start): %.1f ms\n", firstMs);
    std::printf("through helper processes: %.2f ms per file\n", perHelper);
    std::printf("same decoders in process: %.2f ms per file\n", perInProcess);
    std::printf("helper / in process: %.2f (%.2f ms more per file)\n", perHelper / perInProcess,
                perHelper - perInProcess);
    return 0;
}

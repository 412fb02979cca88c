// Import and burning against their peers, measured in the same run:
//   - copying and checking N photos with the import against `cp` of the same files;
//   - the scan of a card to its first thumbnail;
//   - a data disc image written by vevez-burn against xorriso run by hand with the same
//     options.
// Usage: bench_devices [files=500] [megabytes per file=4]

#include "devices/burnlist.h"
#include "devices/importjob.h"
#include "devices/importscan.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez::devices;

namespace {

double Seconds(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

void Sync()
{
    QProcess::execute(QStringLiteral("sync"), {});
}

int RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 500;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 4;
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("card/DCIM/100CANON"));
    QDir().mkpath(card);

    // Photos of the given size: a real JPEG at the start (so thumbnails decode), random
    // bytes after it, as a camera's file holds maker data and previews.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 90);
    }
    QByteArray filler(megabytes * 1024 * 1024 - jpeg.size(), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(filler.data()),
                                          filler.size() / 4);
    QList<ImportSource> sources;
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar(u'0'));
        QFile out(card + u'/' + name);
        out.open(QIODevice::WriteOnly);
        out.write(jpeg);
        out.write(filler);
        out.close();
        sources.append({out.fileName(), name, out.size()});
    }
    Sync();
    const double totalMb = double(files) * megabytes;

    // cp of the same files first (so both read from the page cache), then the import.
    const QString cpDest = work.filePath(QStringLiteral("cp"));
    QDir().mkpath(cpDest);
    QStringList cpArgs;
    for (const ImportSource& s : sources)
        cpArgs << s.path;
    cpArgs << cpDest;
    const double cp = Seconds([&] {
        RunProgram(QStringLiteral("cp"), cpArgs);
        Sync();
    });
    ImportPlan plan;
    plan.files = sources;
    plan.destination = work.filePath(QStringLiteral("import"));
    QDir().mkpath(plan.destination);
    ImportReport report;
    const double import = Seconds([&] {
        report = ImportFiles(plan, {});
        Sync();
    });
    std::printf("import of %d photos (%.0f MB): %.2f s, cp + sync: %.2f s, ratio %.2f "
                "(target <= 1.3)%s\n",
                files, totalMb, import, cp, import / cp,
                report.error.isEmpty() ? "" : qPrintable(QStringLiteral(" ERROR ") + report.error));

    // The scan to the first thumbnail.
    ImportScan scan;
    QElapsedTimer clock;
    double first = -1;
    QObject::connect(&scan, &ImportScan::thumbnailsReady, [&] {
        if (first < 0)
            first = clock.nsecsElapsed() / 1e9;
    });
    QEventLoop loop;
    QObject::connect(&scan, &ImportScan::finished, &loop, &QEventLoop::quit);
    clock.start();
    scan.start(FolderSource(work.filePath(QStringLiteral("card"))));
    loop.exec();
    std::printf("scan: first thumbnail after %.3f s (target <= 1 s), all %d after %.2f s\n", first,
                files, clock.nsecsElapsed() / 1e9);

    // A data image of the same photos: vevez-burn against xorriso by hand.
    BurnRequest request;
    request.write = true;
    request.real = true;
    request.volumeId = QStringLiteral("Bench");
    for (const ImportSource& s : sources)
        request.files << s.path;
    request.image = work.filePath(QStringLiteral("by-hand.iso"));
    QList<BurnCommand> commands;
    QString error;
    BurnCommands(request, {}, &commands, &error);
    const double byHand = Seconds([&] {
        RunProgram(commands[0].program, commands[0].arguments);
        Sync();
    });
    QFile::remove(request.image);
    const QString list = work.filePath(QStringLiteral("nc.clk"));
    BurnChoices choices;
    choices.drive = QStringLiteral("/dev/sr0");
    choices.title = QStringLiteral("Bench");
    choices.files = request.files;
    QFile out(list);
    out.open(QIODevice::WriteOnly);
    out.write(BurnListLines(choices, QDate::currentDate()).join(u'\n').toUtf8());
    out.close();
    const QString burner =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../vevez-burn"));
    const double ours = Seconds([&] {
        RunProgram(burner, {u'@' + list, QStringLiteral("--image"),
                            work.filePath(QStringLiteral("vevez.iso"))});
        Sync();
    });
    std::printf("data image of %.0f MB: vevez-burn %.2f s, xorriso by hand %.2f s, ratio %.2f "
                "(target <= 1.2)\n",
                totalMb, ours, byHand, ours / byHand);
    return 0;
}

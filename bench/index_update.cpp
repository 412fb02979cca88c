// The catalogue-wide index update ("Actualizar base de dados") on a generated tree of
// photos, measured against peers in the same run:
//   - the first run (every file decoded and written) against vipsthumbnail -s 260 over
//     a sample of the same files: files per second and their ratio;
//   - a second run over the unchanged tree against `find` walking the same tree: wall
//     times and their ratio (the update reads directory entries, file sizes and times,
//     and one index query per folder; it must stay within 3x of the bare walk).
//
// Usage: bench_index_update [photos] [folders]   (defaults 10000 and 100)

#include "catalogue/catalogue.h"
#include "catalogue/indexupdate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez;

namespace {

// A small real photo-like JPEG: a gradient with a few shapes, different per index so
// the files are not identical.
QByteArray MakeJpeg(int index)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, QColor::fromHsv(index * 37 % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv(index * 91 % 360, 200, 90));
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(QColor::fromHsv(index * 13 % 360, 255, 255));
    painter.drawEllipse(QPoint(60 + index % 200, 80 + index % 100), 40, 30);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Run
{
    double seconds = 0;
    UpdateCounters counters;
};

Run RunUpdate(Catalogue* catalogue, const QString& root)
{
    IndexUpdate update(catalogue);
    QEventLoop loop;
    QObject::connect(&update, &IndexUpdate::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!update.start(root)) {
        std::fprintf(stderr, "update did not start: %s\n", qPrintable(update.error()));
        return {};
    }
    loop.exec();
    return {clock.nsecsElapsed() / 1e9, update.counters()};
}

double RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int folders = argc > 2 ? std::max(1, atoi(argv[2])) : 100;

    QTemporaryDir work;
    const QString root = QDir(work.path()).filePath(QStringLiteral("Fotos"));
    std::printf("generating %d photos in %d folders...\n", photos, folders);
    QStringList sample;
    for (int i = 0; i < photos; ++i) {
        const QString folder =
            QDir(root).filePath(QStringLiteral("pasta %1").arg(i % folders, 3, 10, QChar(u'0')));
        QDir().mkpath(folder);
        const QString file =
            QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QChar(u'0')));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(MakeJpeg(i));
        if (i < 500)
            sample << file;
    }

    Catalogue catalogue;
    QString error;
    if (!catalogue.open(QDir(work.path()).filePath(QStringLiteral("vevez.db")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // First run: everything is new.
    const Run first = RunUpdate(&catalogue, root);
    const double updateRate = first.counters.rowsAdded / first.seconds;
    const QString thumbs = QDir(work.path()).filePath(QStringLiteral("vips"));
    QDir().mkpath(thumbs);
    const double vips =
        RunProgram(QStringLiteral("vipsthumbnail"),
                   QStringList{QStringLiteral("-s"), QStringLiteral("260"), QStringLiteral("-o"),
                               thumbs + QStringLiteral("/%s.jpg")} +
                       sample);
    const double vipsRate = vips > 0 ? sample.size() / vips : 0;
    std::printf("first run:  %d files, %d rows in %.2f s = %.0f files/s\n",
                first.counters.filesFound, first.counters.rowsAdded, first.seconds, updateRate);
    std::printf("vipsthumbnail -s 260 on %lld of them: %.2f s = %.0f files/s\n",
                static_cast<long long>(sample.size()), vips, vipsRate);
    if (vipsRate > 0)
        std::printf("first-run throughput / vipsthumbnail: %.2f\n", updateRate / vipsRate);

    // Second run: nothing changed. Warm both peers' caches the same way first.
    RunProgram(QStringLiteral("find"), {root});
    const double find = RunProgram(QStringLiteral("find"), {root});
    const Run second = RunUpdate(&catalogue, root);
    std::printf("second run: %d files, %d rows added in %.3f s\n", second.counters.filesFound,
                second.counters.rowsAdded, second.seconds);
    std::printf("find over the same tree: %.3f s\n", find);
    if (find > 0)
        std::printf("unchanged-tree update / find: %.2f (limit 3)\n", second.seconds / find);
    return second.counters.rowsAdded == 0 ? 0 : 1;
}

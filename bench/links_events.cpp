// From a change made by another program to the catalogue, through the real main window:
// a favourite photo renamed (applied as the change arrives) and its folder renamed
// (applied by the deferred one-second step). Each is timed from the rename on disk to
// the favourite row holding the new name, against the limit of 1.5 s.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_links_events [repeats]   (default 5)

#include "app/mainwindow.h"
#include "catalogue/catalogue.h"
#include "favourites/favourites.h"
#include "platform/changenotifier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace vevez;

namespace {

// Seconds until the query answers a non-zero count (or -1 after 5 s).
double Until(TFMain& main, const QString& sql, const QList<QVariant>& values)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QSqlQuery query(main.catalogue().database());
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (query.exec() && query.next() && query.value(0).toInt() > 0)
            return clock.nsecsElapsed() / 1e9;
        QTest::qWait(2);
    }
    return -1;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir work;
    const QString photos = work.filePath(QStringLiteral("Fotos"));
    QDir().mkpath(photos + QStringLiteral("/a"));
    QFile(photos + QStringLiteral("/a/IMG_0.jpg")).open(QIODevice::WriteOnly);
    QDir().mkpath(work.filePath(QStringLiteral("home")));
    QFile ini(work.filePath(QStringLiteral("home/VEVEZ.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Path]\nBaseDir=%1\n[StartUp]\nTips=OFF\n").arg(photos).toUtf8());
    ini.close();

    TFMain main(work.filePath(QStringLiteral("home")));
    QString error;
    if (!main.CreateStep(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    main.show();
    QElapsedTimer start;
    start.start();
    while (!main.ChangedFolder->isWatched(photos) && start.elapsed() < 10000)
        QTest::qWait(20);
    const QSqlDatabase db = main.catalogue().database();
    const int star = AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Bench"));

    QList<double> item, folder;
    QString folderName = photos + QStringLiteral("/a");
    QString fileName = QStringLiteral("IMG_0.jpg");
    for (int r = 0; r < repeats; ++r) {
        AddPhotoToFavouriteFolder(db, star, folderName, fileName);
        const QString renamed = QStringLiteral("IMG_%1.jpg").arg(r + 1);
        QFile::rename(folderName + u'/' + fileName, folderName + u'/' + renamed);
        item << Until(main,
                      QStringLiteral("SELECT count(*) FROM Favoritas WHERE path = ? AND file = ?"),
                      {folderName, renamed});
        fileName = renamed;
        const QString movedFolder = photos + QStringLiteral("/b%1").arg(r);
        QDir().rename(folderName, movedFolder);
        folder << Until(
            main, QStringLiteral("SELECT count(*) FROM Favoritas WHERE path = ? AND file = ?"),
            {movedFolder, fileName});
        folderName = movedFolder;
        QTest::qWait(300); // renames are not all made on the same phase of the tick
    }
    std::printf("favourite photo renamed: median %.3f s, worst %.3f s (limit 1.5 s)\n",
                Median(item), *std::max_element(item.begin(), item.end()));
    std::printf("its folder renamed (deferred step): median %.3f s, worst %.3f s (limit 1.5 s)\n",
                Median(folder), *std::max_element(folder.begin(), folder.end()));
    main.mSystemShutdown = true;
    main.close();
    return std::min(*std::min_element(item.begin(), item.end()),
                    *std::min_element(folder.begin(), folder.end())) < 0;
}

// The internet favourites' watcher: one run over 200 favourites against an HTTP server
// on loopback that takes 20 ms to answer each request (as a distant server would),
// with requests overlapping against the same run one request after another; the two
// runs must find the same changes. Limit: 2 s for the overlapping run.
//
// Usage: bench_links_favnet [favourites] [answer delay ms]   (defaults 200 and 20)

#include "catalogue/catalogue.h"
#include "favourites/favnet.h"
#include "favourites/favourites.h"
#include "support/httpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 20;
    LoopbackHttpServer server([delayMs](const QByteArray& request) -> QByteArray {
        const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        return "HTTP/1.0 200 OK\r\nContent-Length: " + path.mid(3) + "\r\n\r\n";
    });
    QTemporaryDir work;
    QString error;
    auto prepare = [&](const QString& name) {
        auto catalogue = std::make_unique<Catalogue>();
        catalogue->open(work.filePath(name), &error);
        const QSqlDatabase db = catalogue->database();
        const int star = AddFavouriteFolder(db, FavouriteKind::Internet, QStringLiteral("Bench"));
        for (int i = 0; i < count; ++i) {
            // Every third page has grown since it was added.
            const int now = 1000 + i;
            AddInternetFavourite(db, star, QStringLiteral("page %1").arg(i),
                                 QString::fromLatin1(server.url(
                                     QByteArray("/p/" + QByteArray::number(now)).constData())),
                                 {}, i % 3 == 0 ? now - 1 : now);
        }
        return catalogue;
    };
    auto together = prepare(QStringLiteral("together.db"));
    auto alone = prepare(QStringLiteral("alone.db"));
    QElapsedTimer clock;
    clock.start();
    const FavNetRun overlapping = CheckInternetFavourites(together->fileName(), nullptr, 10000, 8);
    const double overlappingSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    const FavNetRun oneByOne = CheckInternetFavourites(alone->fileName(), nullptr, 10000, 1);
    const double oneByOneSeconds = clock.nsecsElapsed() / 1e9;
    auto sizes = [](Catalogue& c) {
        QStringList out;
        QSqlQuery q = RunQuery(c.database(), QStringLiteral("SELECT Descricao, actualsize FROM "
                                                            "FavoritasNet ORDER BY Descricao"));
        while (q.next())
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    };
    const bool same = sizes(*together) == sizes(*alone) && overlapping.changed == oneByOne.changed;
    std::printf("watcher run of %d favourites, %d ms per answer: overlapping %.3f s, one by one "
                "%.3f s, ratio %.2f (limit 2 s); %d changed, same results: %s\n",
                count, delayMs, overlappingSeconds, oneByOneSeconds,
                oneByOneSeconds > 0 ? overlappingSeconds / oneByOneSeconds : 0.0,
                overlapping.changed, same ? "yes" : "NO");
    return same ? 0 : 1;
}

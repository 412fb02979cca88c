// The watcher's run against a real HTTP server on loopback: which pages become
// changed, what a run writes, pages that cannot be reached, and the sizes captures are
// stored at.

#include "catalogue/catalogue.h"
#include "favourites/favnet.h"
#include "favourites/favourites.h"
#include "support/httpserver.h"
#include "support/tempdir.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <chrono>
#include <mutex>

using namespace vevez;

namespace {

// Tests the internet-favourites watcher against a loopback HTTP server whose answers the test
// controls through Pages. Each test opens a catalogue in a temporary folder, creates one Internet
// favourite folder, and adds favourites that point at server paths. It then calls
// CheckInternetFavourites on the catalogue's file name and compares the run's counters and the
// FavoritasNet rows. The expected rows show a run storing the new size in actualsize, and
// MarkChangedInternetFavourites moving it into lastsize and setting changed. The last test checks
// CaptureStoredSize and LastCheckText, which need no server.
class FavNetTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
        // The star number of this folder is what every favourite below is filed under;
        // AddFavouriteFolder gives -1 on failure, hence the check for a positive number.
        mStar = AddFavouriteFolder(db(), FavouriteKind::Internet, QStringLiteral("Notícias"));
        ASSERT_GT(mStar, 0);
    }
    QSqlDatabase db() { return mCatalogue.database(); }
    // "descricao lastsize actualsize changed" of every favourite, by description.
    QStringList rows()
    {
        QStringList out;
        QSqlQuery q =
            RunQuery(db(), QStringLiteral("SELECT Descricao, lastsize, actualsize, "
                                          "changed FROM FavoritasNet ORDER BY Descricao"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    }
    Catalogue mCatalogue;
    int mStar = 0;
};

// Pages whose size the test sets: "/p/NAME".
struct Pages
{
    // The server calls answer while the test thread calls set, and mostAtOnce shows that requests
    // can overlap, so both methods take this lock.
    std::mutex lock;
    QHash<QByteArray, QByteArray> length; // empty: no Content-Length header
    QByteArray answer(const QByteArray& request)
    {
        // The path is the second space-separated word of the request line, so "GET /p/a HTTP/1.0"
        // gives "/p/a"; a malformed line gives an empty path, which is not in the map and gets
        // 404.
        const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
        const std::lock_guard guard(lock);
        if (!length.contains(path))
            return "HTTP/1.0 404 Not Found\r\n\r\n";
        const QByteArray value = length.value(path);
        // The reply is headers only: a value of "1000" gives "HTTP/1.0 200 OK\r\nContent-Length:
        // 1000\r\n\r\n", while an empty value leaves the length out entirely.
        return "HTTP/1.0 200 OK\r\n" +
               (value.isEmpty() ? QByteArray() : "Content-Length: " + value + "\r\n") + "\r\n";
    }
    void set(const QByteArray& path, const QByteArray& value)
    {
        const std::lock_guard guard(lock);
        length[path] = value;
    }
};

TEST_F(FavNetTest, ARunMarksWhatChangedAndNothingElse)
{
    Pages pages;
    LoopbackHttpServer server([&](const QByteArray& r) { return pages.answer(r); });
    pages.set("/p/a", "1000");
    pages.set("/p/b", "500");
    pages.set("/p/c", "");
    auto url = [&](const char* p) { return QString::fromLatin1(server.url(p)); };
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("a"), url("/p/a"), {}, 1000));
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("b"), url("/p/b"), {}, 500));
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("c"), url("/p/c"), {}, 0));
    // "/gone" is never set, so the server answers 404 and this becomes the one failed favourite;
    // checked then counts a, b and c.
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("d"), url("/gone"), {}, 70));
    // The same description again replaces the favourite.
    ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("b"), url("/p/b"), {}, 500));

    // Nothing changed yet; the page that is gone is passed over.
    FavNetRun run = CheckInternetFavourites(mCatalogue.fileName());
    EXPECT_EQ(run.changed, 0);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.checked, 3);

    pages.set("/p/a", "1200");
    run = CheckInternetFavourites(mCatalogue.fileName());
    EXPECT_EQ(run.changed, 1);
    // The run alone writes 1200 into actualsize but leaves lastsize and changed alone; d, which
    // could not be reached, keeps 70 in both.
    EXPECT_EQ(rows(), (QStringList{"a 1000 1200 0", "b 500 500 0", "c 0 0 0", "d 70 70 0"}));
    // Marking moves a's new size into lastsize, sets changed to 1 and returns the number of rows
    // it marked.
    EXPECT_EQ(MarkChangedInternetFavourites(db()), 1);
    EXPECT_EQ(rows(), (QStringList{"a 1200 1200 1", "b 500 500 0", "c 0 0 0", "d 70 70 0"}));
    EXPECT_EQ(CountAllChangedInternetFavourites(db()), 1);
    ASSERT_EQ(ChangedInternetFavourites(db()).size(), 1);
    EXPECT_EQ(ChangedInternetFavourites(db())[0].url, url("/p/a"));

    // The same size again: nothing new. A page that loses its size is not changed.
    pages.set("/p/b", "");
    EXPECT_EQ(CheckInternetFavourites(mCatalogue.fileName()).changed, 0);
    // Marking a as seen clears its changed flag, which brings the count of changed favourites back
    // to zero.
    EXPECT_TRUE(MarkInternetFavouriteSeen(db(), mStar, QStringLiteral("a")));
    EXPECT_EQ(CountAllChangedInternetFavourites(db()), 0);
}

TEST_F(FavNetTest, ManyPagesAtOnceAndAbandoning)
{
    Pages pages;
    LoopbackHttpServer server([&](const QByteArray& r) { return pages.answer(r); });
    // Every third index (0, 3, …, 198) is 67 pages answering 2000+i against the stored 1000, so
    // exactly 67 are expected as changed.
    for (int i = 0; i < 200; ++i) {
        const QByteArray p = "/p/" + QByteArray::number(i);
        pages.set(p, QByteArray::number(i % 3 == 0 ? 2000 + i : 1000));
        ASSERT_TRUE(AddInternetFavourite(db(), mStar, QStringLiteral("page %1").arg(i),
                                         QString::fromLatin1(server.url(p.constData())), {}, 1000));
    }
    const FavNetRun run = CheckInternetFavourites(mCatalogue.fileName());
    EXPECT_EQ(run.changed, 67);
    EXPECT_EQ(run.checked, 200);
    // More than one request open at the same time shows that the pages are checked concurrently,
    // not one after another.
    EXPECT_GT(server.mostAtOnce(), 1);

    // The flag is already set before the run starts, so the run must report itself as cancelled.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(CheckInternetFavourites(mCatalogue.fileName(), &cancel).cancelled);
}

TEST(FavNetRules, CaptureSizesAndLastCheckText)
{
    // The cases expect a width over 800 to be scaled to 800 whatever the height (900x2000 becomes
    // 800x1778), and otherwise a height over 600 to be scaled to 600 (700x900 becomes 466.7,
    // rounded to 467, by 600); smaller sizes are kept as they are.
    const std::pair<QSize, QSize> cases[] = {
        {{1600, 1200}, {800, 600}}, {{700, 900}, {467, 600}}, {{900, 2000}, {800, 1778}},
        {{800, 600}, {800, 600}},   {{300, 200}, {300, 200}}, {{801, 10}, {800, 10}},
        {{500, 1200}, {250, 600}},  {{3, 1200}, {2, 600}}, // 1.5 rounds to the even 2
    };
    for (const auto& [captured, stored] : cases)
        EXPECT_EQ(CaptureStoredSize(captured), stored)
            << captured.width() << "x" << captured.height();
    // The pattern accepts any word before the comma, so the test does not depend on the locale's
    // name for the day.
    const QString text = LastCheckText(QDateTime(QDate(2026, 12, 13), QTime(21, 5, 9)));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\S+, 2026-12-13 às 21:05:09$")).match(text).hasMatch())
        << text.toStdString();
}

} // namespace

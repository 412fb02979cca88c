// "Actualizar base de dados" over small real trees: counters, texts, hidden files,
// changed files and cancelling.

#include "catalogue/catalogue.h"
#include "catalogue/indexupdate.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

using namespace vevez;

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_indexupdate";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct RunResult
{
    UpdateCounters counters;
    QStringList folders;
    bool cancelled = false;
    // The most "Ficheiros Processados" ever ran ahead of the rows written, seen at each
    // progress report (in a tree of new photos the two must move together).
    int aheadOfRows = 0;
};

class IndexUpdateTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
        mTree = path(QStringLiteral("Fotos"));
    }

    // onFolder runs at each folder event with the number of folders seen so far.
    RunResult run(const std::function<void(IndexUpdate&, int)>& onFolder = {})
    {
        RunResult result;
        IndexUpdate update(&mCatalogue);
        QEventLoop loop;
        QObject::connect(&update, &IndexUpdate::folderEntered, [&](const QString& folder) {
            result.folders << QDir(mTree).relativeFilePath(folder);
            if (onFolder)
                onFolder(update, int(result.folders.size()));
        });
        QObject::connect(&update, &IndexUpdate::progress, [&] {
            result.aheadOfRows = std::max(result.aheadOfRows, update.counters().filesFound -
                                                                  update.counters().rowsAdded);
        });
        QObject::connect(&update, &IndexUpdate::finished, [&](bool cancelled) {
            result.cancelled = cancelled;
            loop.quit();
        });
        EXPECT_TRUE(update.start(mTree)) << update.error().toStdString();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        result.counters = update.counters();
        return result;
    }

    int rows(const QString& where = QStringLiteral("1"),
             std::initializer_list<QVariant> values = {})
    {
        QSqlQuery query =
            RunQuery(mCatalogue.database(),
                     QStringLiteral("SELECT count(*) FROM AuxThumb WHERE ") + where, values);
        return query.next() ? query.value(0).toInt() : -1;
    }

    Catalogue mCatalogue;
    QString mTree;
};

} // namespace

TEST(IndexUpdateTexts, FolderDiscSpaceAndDoneMessage)
{
    const QString sixty = QStringLiteral("/") + QString(59, u'p');
    EXPECT_EQ(UpdateFolderText(sixty), QStringLiteral("(...)") + sixty.right(51));
    EXPECT_EQ(UpdateFolderText(sixty.left(50)), sixty.left(50));
    EXPECT_EQ(UpdateFolderText(sixty.left(51)), QStringLiteral("(...)") + sixty.left(51));

    EXPECT_EQ(UpdateDiscSpaceText(700 * 1024), QStringLiteral("700 Kb"));
    EXPECT_EQ(UpdateDiscSpaceText(3 * 1024 * 1024), QStringLiteral("3 Mb"));
    EXPECT_EQ(UpdateDoneMessage(12, 4, 1536 * 1024),
              QStringLiteral("Processamento concluído!\n\nTotal de ficheiros: 12\n"
                             "Espaço em disco: 1.5 Mb\nProcessado em : 4"));

    struct Case
    {
        const char* name;
        bool taken;
    };
    for (const Case& c : {Case{"a.jpg", true}, Case{"B.JPEG", true}, Case{"c.Tif", true},
                          Case{"d.cr2", true}, Case{"notes.txt", false}, Case{"jpg", false},
                          Case{"e.jpg.bak", false}, Case{"f.mp3", false}}) {
        EXPECT_EQ(MatchesScanMask(QLatin1String(c.name)), c.taken) << c.name;
    }
}

TEST_F(IndexUpdateTest, SecondRunAddsNothingAndAnEditedPhotoGetsOneFreshRow)
{
    const QByteArray jpeg = FixtureBytes("Reagan.jpg");
    const QByteArray png = FixtureBytes("ReaganSmallPng.png");
    write(QStringLiteral("Fotos/férias_ção.jpg"), jpeg);
    write(QStringLiteral("Fotos/d'avó.JPG"), jpeg);
    write(QStringLiteral("Fotos/notas.txt"), "not a photo");
    write(QStringLiteral("Fotos/Sub/praia.png"), png);
    write(QStringLiteral("Fotos/Sub/.escondida.jpg"), jpeg);
    write(QStringLiteral("Fotos/.cache/miniatura.jpg"), jpeg);
    // A link back up the tree must not be followed (the walk would never end).
    ASSERT_TRUE(QFile::link(mTree, path(QStringLiteral("Fotos/Sub/volta"))));
    const qint64 total = 2 * jpeg.size() + png.size();

    const RunResult first = run();
    EXPECT_FALSE(first.cancelled);
    EXPECT_EQ(first.folders, (QStringList{QStringLiteral("."), QStringLiteral("Sub")}));
    EXPECT_EQ(first.counters.filesFound, 3);
    EXPECT_EQ(first.counters.rowsAdded, 3);
    EXPECT_EQ(first.counters.rowsInIndex, 3);
    EXPECT_EQ(first.counters.totalBytes, total);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(
        rows(QStringLiteral("file = ? AND thumb IS NOT NULL"), {QStringLiteral("férias_ção.jpg")}),
        1);
    EXPECT_EQ(rows(QStringLiteral("file LIKE '.%'")), 0) << "hidden files and folders are skipped";

    const RunResult second = run();
    EXPECT_EQ(second.counters.filesFound, 3);
    EXPECT_EQ(second.counters.rowsAdded, 0);
    EXPECT_EQ(second.counters.rowsInIndex, 3);

    // An edit changes size and time: the stale row goes, one fresh row comes.
    write(QStringLiteral("Fotos/Sub/praia.png"), FixtureBytes("exiv2-bug1074.png"));
    const RunResult third = run();
    EXPECT_EQ(third.counters.rowsAdded, 1);
    EXPECT_EQ(third.counters.rowsInIndex, 3);
    EXPECT_EQ(rows(), 3);
    QSqlQuery row = RunQuery(mCatalogue.database(),
                             QStringLiteral("SELECT size FROM AuxThumb WHERE file = 'praia.png'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toLongLong(), FixtureBytes("exiv2-bug1074.png").size());
}

// Rows written before the cancel stay, and the counter says exactly how many. The
// counters follow the decoding: a file counts as processed when its row is written.
TEST_F(IndexUpdateTest, CancelKeepsTheRowsWrittenSoFarAndTheCountersFollowTheDecoding)
{
    const QByteArray jpeg = FixtureBytes("Reagan.jpg");
    for (int folder = 0; folder < 6; ++folder) {
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("Fotos/p%1/f%2.jpg").arg(folder).arg(i), jpeg);
    }
    // The folder shown is the one whose files are being decoded: p0, then p1, where the
    // cancel comes; p0's files decoded by then are the ones counted and kept.
    const RunResult result = run([](IndexUpdate& update, int folders) {
        if (folders == 2)
            update.cancel();
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.folders, (QStringList{QStringLiteral("p0"), QStringLiteral("p1")}));
    EXPECT_GT(result.counters.filesFound, 0);
    EXPECT_LE(result.counters.filesFound, 10);
    EXPECT_EQ(result.counters.filesFound, result.counters.rowsAdded);
    EXPECT_EQ(result.aheadOfRows, 0);
    EXPECT_EQ(rows(), result.counters.rowsAdded);

    const RunResult again = run();
    EXPECT_FALSE(again.cancelled);
    EXPECT_EQ(again.counters.filesFound, 60);
    EXPECT_EQ(again.counters.rowsAdded, 60 - result.counters.rowsAdded);
    EXPECT_EQ(rows(), 60);
}

// Changed photos keep their old rows until their fresh ones are written in their place:
// a cancel must not take them out of the index (and so out of the EXIF search and the
// chronological view).
TEST_F(IndexUpdateTest, CancelKeepsTheOldRowsOfChangedFiles)
{
    const QByteArray jpeg = FixtureBytes("Reagan.jpg");
    for (int folder = 0; folder < 6; ++folder) {
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("Fotos/p%1/f%2.jpg").arg(folder).arg(i), jpeg);
    }
    ASSERT_EQ(run().counters.rowsAdded, 60);
    const QString made = QStringLiteral("EXIF_Make = 'NIKON CORPORATION' AND thumb IS NOT NULL");
    ASSERT_EQ(rows(made), 60);

    // Every photo edited: one more byte, a new time.
    for (int folder = 0; folder < 6; ++folder) {
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("Fotos/p%1/f%2.jpg").arg(folder).arg(i), jpeg + '\0');
    }
    const RunResult cancelled = run([](IndexUpdate& update, int folders) {
        if (folders == 3)
            update.cancel();
    });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(rows(), 60);
    EXPECT_EQ(rows(made), 60);
    EXPECT_EQ(cancelled.counters.rowsInIndex, 60);
    const int fresh = rows(QStringLiteral("size = ?"), {double(jpeg.size() + 1)});
    EXPECT_EQ(cancelled.counters.rowsAdded, fresh);

    const RunResult again = run();
    EXPECT_EQ(again.counters.rowsAdded, 60 - fresh);
    EXPECT_EQ(again.counters.rowsInIndex, 60);
    EXPECT_EQ(rows(QStringLiteral("size = ?"), {double(jpeg.size() + 1)}), 60);
    EXPECT_EQ(rows(made), 60);
}

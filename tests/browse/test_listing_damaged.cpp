// Folders holding damaged pictures and names that are not valid in the system's
// encoding: every file is listed and counted, none takes the program down, none is
// written to the index under a wrong name.

#include "catalogue/indexupdate.h"
#include "listing_support.h"
#include "support/tempdir.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vevez;

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_listing_damaged";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Names written by bytes, removed by bytes at the end of each test: Qt cannot reach
// them to clean the temporary folder.
std::vector<QByteArray> gRawPaths;

// Writes a file under a name given as bytes, as another system may have left it.
void WriteRawName(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    gRawPaths.push_back(path);
}

QByteArray TiffPointingAt(quint32 offset)
{
    QByteArray bytes("II*\0", 4);
    for (int i = 0; i < 4; ++i)
        bytes.append(char((offset >> (8 * i)) & 0xFF));
    return bytes + QByteArray(64, '\0');
}

class DamagedListingTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
        mFolder = path(QStringLiteral("Fotos"));
        QDir().mkpath(mFolder);
    }
    void TearDown() override
    {
        // Files first, then the folders they were in (a folder's path is a prefix).
        std::sort(gRawPaths.begin(), gRawPaths.end(),
                  [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
        for (const QByteArray& raw : gRawPaths)
            ::remove(raw.constData());
        gRawPaths.clear();
    }
    QString photo(const QString& name) const { return mFolder + u'/' + name; }

    Catalogue mCatalogue;
    QString mFolder;
};

TEST_F(DamagedListingTest, DamagedTiffsAreListedAsBrokenCellsBesideEveryOtherFormat)
{
    write(QStringLiteral("Fotos/um.tiff"), "I");
    write(QStringLiteral("Fotos/dois.tiff"), "M");
    write(QStringLiteral("Fotos/longe.tiff"), TiffPointingAt(0xFFFFFFF0u));
    for (const char* name : {"Reagan.tiff", "Photoshop.psd", "PCX.pcx",
                             "exiv2-canon-powershot-s40.crw", "FujiFilm.raf", "Reagan.jpg"})
        CopyFixture(QString::fromLatin1(name), photo(QString::fromLatin1(name)));

    FolderListing listing(&mCatalogue);
    const ListingRun run = RunListing(listing, mFolder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.listedCount, 9);
    ASSERT_EQ(run.cells.size(), 9);
    for (const ThumbCell& cell : run.cells) {
        const bool damaged = cell.bottomText.endsWith(QLatin1String(".tiff")) &&
                             cell.bottomText != QLatin1String("Reagan.tiff");
        EXPECT_EQ(cell.jpeg.isEmpty(), damaged) << cell.bottomText.toStdString();
    }
    // Every file keeps its row, the damaged ones with no thumbnail, so the next visit
    // decodes nothing.
    EXPECT_EQ(IndexRows(mCatalogue, mFolder).size(), 9u);
    EXPECT_EQ(RunListing(listing, mFolder).decodes, 0);
}

TEST_F(DamagedListingTest, NamesThatCannotBeReadAreListedMarkedCountedAndNeverIndexed)
{
    const QByteArray photoBytes = read(FixturePath(QStringLiteral("Reagan.jpg")));
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("boa.jpg")));
    WriteRawName(mFolder,
                 "m\xe1"
                 "s.jpg",
                 photoBytes); // Latin-1 "más.jpg"
    WriteRawName(mFolder, "bad\xff.mp3", "ID3");

    FolderListing listing(&mCatalogue);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        const ListingRun run = RunListing(listing, mFolder);
        // Three files in the title and the bar; the unreadable MP3 is counted like any.
        EXPECT_EQ(run.listedCount, 3);
        EXPECT_EQ(run.title.left(16), QStringLiteral("   3 ficheiros ("));
        ASSERT_FALSE(run.progress.isEmpty());
        EXPECT_EQ(run.progress.last(), 3);
        ASSERT_EQ(run.cells.size(), 2);
        const ThumbCell& marked = run.cells.at(run.cells.at(0).unreadableName ? 0 : 1);
        const ThumbCell& good = run.cells.at(run.cells.at(0).unreadableName ? 1 : 0);
        EXPECT_TRUE(marked.unreadableName);
        EXPECT_EQ(marked.bottomText, QStringLiteral("nome ilegível"));
        EXPECT_TRUE(marked.fileName.startsWith(mFolder + u'/'));
        EXPECT_FALSE(good.unreadableName);
        EXPECT_EQ(good.bottomText, QStringLiteral("boa.jpg"));
        // Only the readable photo has a row; the other is never decoded.
        const auto rows = IndexRows(mCatalogue, mFolder);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.begin()->first, QStringLiteral("boa.jpg"));
        EXPECT_EQ(run.decodes, visit == 0 ? 1 : 0);
    }
    EXPECT_TRUE(UnreadableNameMessage(QStringLiteral("m\uFFFDs.jpg"))
                    .contains(QStringLiteral("m\uFFFDs.jpg")));
}

TEST_F(DamagedListingTest, TheIndexUpdateCountsUnreadableNamesApartAndWritesNoRowForThem)
{
    const QByteArray photoBytes = read(FixturePath(QStringLiteral("Reagan.jpg")));
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("boa.jpg")));
    WriteRawName(mFolder,
                 "m\xe1"
                 "s.jpg",
                 photoBytes);
    const QByteArray badFolder = QFile::encodeName(mFolder) + "/f\xe9rias";
    ASSERT_EQ(::mkdir(badFolder.constData(), 0755), 0);
    gRawPaths.push_back(badFolder);
    WriteRawName(mFolder, "f\xe9rias/praia.jpg", photoBytes);

    IndexUpdate update(&mCatalogue);
    QEventLoop loop;
    QObject::connect(&update, &IndexUpdate::finished, &loop, &QEventLoop::quit);
    ASSERT_TRUE(update.start(mFolder)) << update.error().toStdString();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(update.isRunning());
    const UpdateCounters& counters = update.counters();
    EXPECT_EQ(counters.filesFound, 2);
    EXPECT_EQ(counters.unreadableNames, 1);
    EXPECT_EQ(counters.unreadableFolders, 1);
    EXPECT_EQ(counters.rowsAdded, 1);
    const auto rows = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, QStringLiteral("boa.jpg"));
    QSqlQuery all =
        RunQuery(mCatalogue.database(), QStringLiteral("select count(*) from AuxThumb"));
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.value(0).toInt(), 1);
    const QString message = UpdateDoneMessage(counters.filesFound, 1, counters.totalBytes,
                                              counters.unreadableNames, counters.unreadableFolders);
    EXPECT_TRUE(message.contains(QStringLiteral("nome ilegível (não indexados): 1")));
    EXPECT_TRUE(message.contains(QStringLiteral("Pastas com nome ilegível (não lidas): 1")));
}

} // namespace

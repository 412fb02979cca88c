/*
 * Tests for the browse code. They cover folder listing into the photo index: name order, reuse of
 * rows on later visits, replacement of changed files, removal of vanished ones, bad input,
 * cancellation, a folder deleted mid-listing and a closed catalogue. They also cover IndexWriter's
 * handling of duplicates, the burn and browse lists, the thumbnail menu's items and enabled
 * states, and ThumbModel's decode cache and prepare-ahead. Each ListingTest gets a fresh catalogue
 * and an empty Fotos folder in its temporary directory, runs listings through RunListing, and
 * checks the cells against the AuxThumb rows. A global environment creates the QCoreApplication
 * first, because event loops and signals need one.
 */
#include "browse/browselists.h"
#include "browse/thumbmenu.h"
#include "browse/thumbmodel.h"
#include "catalogue/photoindex.h"
#include "core/formats.h"
#include "core/nameorder.h"
#include "listing_support.h"
#include "support/tempdir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <sys/stat.h>

using namespace vevez;

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    // argc and argv are static because QCoreApplication keeps referring to them for its whole
    // lifetime; the application is created once and lives until the process ends.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_browse";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};
// Registered during static initialisation, so it runs before any test; gtest owns and deletes the
// environment.
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void SetModified(const QString& file, const QDateTime& when)
{
    // setFileTime works only on an open file, hence the ReadWrite open with no data written.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Returns a copy sorted with the application's SortNames, the order the index serves names in.
QStringList Sorted(QStringList names)
{
    SortNames(names);
    return names;
}

// A JPEG whose EXIF block claims a Make of two thousand million characters and an EXIF
// sub-directory far beyond the end of the file, followed by a valid picture.
QByteArray JpegWithAbsurdExif()
{
    // A little-endian TIFF header whose first directory starts right after it, at offset 8.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Appends values least significant byte first, matching the "II" byte order of the header.
    auto u16 = [&](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            tiff.append(char((v >> (8 * i)) & 0xff));
    };
    u16(3);                                          // entries of IFD0
    u16(0x010F), u16(2), u32(0x7FFFFFF0), u32(0x40); // Make: absurd count
    u16(0x0112), u16(3), u32(0xFFFFFFF), u32(1);     // Orientation: absurd count
    u16(0x8769), u16(4), u32(1), u32(0xFFFFFF00);    // EXIF IFD far away
    // A next-directory offset of zero ends the directory chain after IFD0.
    u32(0);
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The APP1 length counts its own two bytes and the payload, but not the FF E1 marker.
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);

    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // Splices the segment in right after the two-byte start-of-image marker, so the EXIF comes
    // before the picture's own segments and must be read past.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Each test gets a catalogue file and an empty Fotos folder inside its own temporary directory.
class ListingTest : public TempDirTest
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

    QString photo(const QString& name) const { return mFolder + u'/' + name; }

    Catalogue mCatalogue;
    QString mFolder;
};

// The size is shown in Kb below one megabyte: 1536 bytes / 1024 gives 1.5 Kb, and 3.4 × 1024 ×
// 1024 bytes gives 3.4 Mb.
TEST(ListingTitle, CountAndSizeInKbOrMb)
{
    struct Case
    {
        int count;
        qint64 bytes;
        const char* title;
    } cases[] = {
        {0, 0, "   0 ficheiros (0 Kb)"},
        {3, 1536, "   3 ficheiros (1.5 Kb)"},
        {12, qint64(3.4 * 1024 * 1024), "   12 ficheiros (3.4 Mb)"},
        // The sum is 64-bit: twenty thousand 5 MB photos stay right.
        {20000, 20000ll * 5 * 1024 * 1024, "   20000 ficheiros (100,000 Mb)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingTitle(c.count, c.bytes).toStdString(), c.title);
}

// Five images and an MP3 from the fixtures; the test checks both the first visit, which decodes,
// and a revisit served from the index.
TEST_F(ListingTest, FirstListingMakesRowsAndCellsThenRevisitDecodesNothing)
{
    for (const char* name :
         {"Reagan.jpg", "canon_hdr_NO.jpg", "exiv2-empty.jpg", "IPTC.jpg", "MP3.mp3", "PNG.png"})
        CopyFixture(QString::fromLatin1(name), photo(QString::fromLatin1(name)));
    write(QStringLiteral("Fotos/notas.txt"), "not listed");

    FolderListing listing(&mCatalogue);
    const ListingRun first = RunListing(listing, mFolder);
    // expectedOrder filters the enumerated entries, and the assertion below shows they already
    // come in name order.
    const FolderScan scan = EnumerateFolder(mFolder);
    QStringList expectedOrder;
    for (const ListedEntry& entry : scan.entries) {
        if (IsSupportedImage(entry.name))
            expectedOrder.append(entry.name);
    }

    EXPECT_EQ(first.listedCount, 6); // the MP3 counts, the text file does not
    EXPECT_TRUE(first.title.startsWith(QStringLiteral("   6 ficheiros (")));
    EXPECT_TRUE(first.result.error.isEmpty()) << first.result.error.toStdString();
    // Name order as a person reads it, whatever order the directory gave.
    EXPECT_EQ(expectedOrder, (QStringList{"canon_hdr_NO.jpg", "exiv2-empty.jpg", "IPTC.jpg",
                                          "PNG.png", "Reagan.jpg"}));
    EXPECT_EQ(BottomTexts(first.cells), expectedOrder);
    // One decode per image; the MP3 is counted but never decoded.
    EXPECT_EQ(first.decodes, 5);
    // The final progress position equals the listed count of 6, so the MP3 advances progress too.
    EXPECT_EQ(first.progress.last(), 6);
    for (const ThumbCell& cell : first.cells) {
        EXPECT_EQ(cell.fileName, photo(cell.bottomText));
        if (cell.bottomText == QLatin1String("Reagan.jpg") ||
            cell.bottomText == QLatin1String("canon_hdr_NO.jpg")) {
            const QImage picture = QImage::fromData(cell.jpeg, "JPEG");
            EXPECT_FALSE(picture.isNull()) << cell.bottomText.toStdString();
            // Fitted into the 260 box, never enlarged (Reagan.jpg is 200 wide).
            const QSize original = QImageReader(cell.fileName).size();
            EXPECT_EQ(std::max(picture.width(), picture.height()),
                      std::min(kIndexThumbnailSize, std::max(original.width(), original.height())));
        }
    }

    // Only the five images get rows; the Make, size and time columns come from the file and its
    // EXIF.
    const auto rows = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.count(QStringLiteral("MP3.mp3")), 0u);
    EXPECT_EQ(rows.at(QStringLiteral("Reagan.jpg")).make, QStringLiteral("NIKON CORPORATION"));
    EXPECT_EQ(rows.at(QStringLiteral("Reagan.jpg")).size,
              QFileInfo(photo(QStringLiteral("Reagan.jpg"))).size());
    EXPECT_EQ(rows.at(QStringLiteral("Reagan.jpg")).time,
              FileTimeText(QFileInfo(photo(QStringLiteral("Reagan.jpg"))).lastModified()));

    // The same listing object is reused, so this also checks that state from the first run does
    // not leak into the second.
    const ListingRun again = RunListing(listing, mFolder);
    EXPECT_EQ(again.decodes, 0);
    EXPECT_EQ(again.result.fromIndex, 5);
    EXPECT_EQ(BottomTexts(again.cells), Sorted(expectedOrder)); // file-name order
    EXPECT_EQ(again.listedCount, 6);
    EXPECT_EQ(again.title, first.title);
    const auto rowsAgain = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(rowsAgain.size(), 5u);
    for (const auto& [file, row] : rows)
        EXPECT_EQ(rowsAgain.at(file).aux, row.aux) << file.toStdString();
    for (const ThumbCell& cell : again.cells)
        EXPECT_EQ(cell.jpeg, rows.at(cell.bottomText).thumb);
}

// The second case restores the old time after appending, so only the size tells the file changed.
TEST_F(ListingTest, ChangedFileIsMadeAgainAndTakesItsPlaceInTheView)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"new modification time",
         [](const QString& f) { SetModified(f, QFileInfo(f).lastModified().addSecs(-3600)); }},
        {"new size, same time",
         [](const QString& f) {
             const QDateTime before = QFileInfo(f).lastModified();
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::Append));
             out.write("\0\0\0\0", 4);
             out.close();
             SetModified(f, before);
         }},
    };
    const QStringList names{QStringLiteral("b.jpg"), QStringLiteral("a.jpg"),
                            QStringLiteral("c.jpg"), QStringLiteral("d.jpg")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : names)
            CopyFixture(QStringLiteral("Reagan.jpg"), photo(name));
        FolderListing listing(&mCatalogue);
        RunListing(listing, mFolder);
        const auto before = IndexRows(mCatalogue, mFolder);

        // Only b.jpg changes after the first listing has indexed all four copies.
        c.change(photo(QStringLiteral("b.jpg")));
        ThumbModel view;
        // The view is connected only for the second run, so it starts empty and sees just that
        // run's cells.
        QObject::connect(&listing, &FolderListing::cellsReady, &view,
                         &ThumbModel::insertInNameOrder);
        const ListingRun run = RunListing(listing, mFolder);
        EXPECT_EQ(run.decodes, 1);
        EXPECT_EQ(run.result.rowsReplaced, 1);
        EXPECT_EQ(run.result.rowsAdded, 0);
        EXPECT_EQ(run.result.rowsRemoved, 0);
        // a, c and d come from the index first; b arrives last, after its decode.
        EXPECT_EQ(BottomTexts(run.cells),
                  (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg"),
                               QStringLiteral("d.jpg"), QStringLiteral("b.jpg")}));
        // The view puts the changed photo back in its place instead of at the end.
        EXPECT_EQ(BottomTexts(view.cells()),
                  (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                               QStringLiteral("c.jpg"), QStringLiteral("d.jpg")}));
        const auto after = IndexRows(mCatalogue, mFolder);
        ASSERT_EQ(after.size(), 4u);
        // A new aux value shows b's row was replaced, while a keeps its old one.
        EXPECT_NE(after.at(QStringLiteral("b.jpg")).aux, before.at(QStringLiteral("b.jpg")).aux);
        EXPECT_EQ(after.at(QStringLiteral("b.jpg")).size,
                  QFileInfo(photo(QStringLiteral("b.jpg"))).size());
        EXPECT_EQ(after.at(QStringLiteral("a.jpg")).aux, before.at(QStringLiteral("a.jpg")).aux);
        EXPECT_EQ(DuplicateKeys(mCatalogue), 0);
    }
}

// However the folder is spelt when it is handed over, its rows are found under one
// spelling: a second listing never makes a second row per photo.
TEST_F(ListingTest, FolderSpellingsShareOneSetOfRows)
{
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("a.jpg")));
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("b.jpg")));
    FolderListing listing(&mCatalogue);
    // The trailing slash is the first spelling; the cells still carry paths without it.
    const ListingRun first = RunListing(listing, mFolder + QStringLiteral("/"));
    EXPECT_EQ(first.result.rowsAdded, 2);
    QStringList paths;
    for (const ThumbCell& cell : first.cells)
        paths << cell.fileName;
    paths.sort();
    EXPECT_EQ(paths, (QStringList{photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))}));
    // Doubled slash, a "." segment and a ".." detour must all resolve to the same folder.
    const QStringList spellings{mFolder, mFolder + QStringLiteral("//"),
                                mFolder + QStringLiteral("/./"),
                                mFolder + QStringLiteral("/../Fotos")};
    for (const QString& spelling : spellings) {
        const ListingRun again = RunListing(listing, spelling);
        EXPECT_EQ(again.result.fromIndex, 2) << spelling.toStdString();
        EXPECT_EQ(again.decodes, 0) << spelling.toStdString();
    }
    QSqlQuery all = RunQuery(mCatalogue.database(),
                             QStringLiteral("select count(*), min(path), max(path) from AuxThumb"));
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.value(0).toInt(), 2);
    // The only stored path is mFolder itself, so every spelling was reduced to it before rows were
    // written or looked up.
    EXPECT_EQ(all.value(1).toString(), mFolder);
    EXPECT_EQ(all.value(2).toString(), mFolder);
}

TEST_F(ListingTest, NumberedPhotosComeInNumberOrderOnEveryVisit)
{
    // Made in an order unlike the names, so the directory order is no help.
    const QStringList made{"IMG_10.jpg",  "IMG_2.jpg", "img_1.jpg",
                           "IMG_100.jpg", "Água.jpg",  "IMG_9.jpg"};
    for (const QString& name : made)
        CopyFixture(QStringLiteral("Reagan.jpg"), photo(name));
    const QStringList expected{"Água.jpg",  "img_1.jpg",  "IMG_2.jpg",
                               "IMG_9.jpg", "IMG_10.jpg", "IMG_100.jpg"};
    FolderListing listing(&mCatalogue);
    EXPECT_EQ(BottomTexts(RunListing(listing, mFolder).cells), expected);
    // The second listing comes from the index and must give the same order.
    EXPECT_EQ(BottomTexts(RunListing(listing, mFolder).cells), expected); // from the index

    // A model filled in any order ends in name order.
    QList<ThumbCell> shuffled;
    for (const QString& name : made)
        shuffled.append(ThumbCell{photo(name), {}, name, {}, {}});
    ThumbModel model;
    // Two batches, so the second insert has to interleave with cells already in the model.
    model.insertInNameOrder(shuffled.mid(0, 3));
    model.insertInNameOrder(shuffled.mid(3));
    EXPECT_EQ(BottomTexts(model.cells()), expected);
}

TEST_F(ListingTest, VanishedFileLosesItsRow)
{
    // Both files are indexed first; then one is deleted before the second listing.
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("fica.jpg")));
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("sai.jpg")));
    FolderListing listing(&mCatalogue);
    RunListing(listing, mFolder);
    ASSERT_TRUE(QFile::remove(photo(QStringLiteral("sai.jpg"))));
    const ListingRun run = RunListing(listing, mFolder);
    EXPECT_EQ(BottomTexts(run.cells), QStringList{QStringLiteral("fica.jpg")});
    // The deleted file's row is counted as removed, and the index keeps only fica.jpg.
    EXPECT_EQ(run.result.rowsRemoved, 1);
    const auto rows = IndexRows(mCatalogue, mFolder);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.count(QStringLiteral("fica.jpg")), 1u);
}

TEST_F(ListingTest, BadInputGivesEmptyCellsOrNothingAndTheListingGoesOn)
{
    // name -> whether it gets a cell with a picture, an empty cell, or no cell at all
    enum Expect { Picture, Empty, None };
    // Maps each created name to its expected outcome; cortada.jpg is left out and checked
    // separately.
    std::map<QString, Expect> expected;
    auto good = [&](const QString& name) {
        CopyFixture(QStringLiteral("Reagan.jpg"), photo(name));
        expected[name] = Picture;
    };
    // Names with accents, an apostrophe, double quotes and spaces must all be stored and found
    // again.
    good(QStringLiteral("férias_ção.jpg"));
    good(QStringLiteral("d'Ana.jpg"));
    good(QStringLiteral("o \"melhor\" dia.jpg"));
    good(QStringLiteral("Fim.jpg"));

    const QByteArray whole = read(FixturePath(QStringLiteral("canon_hdr_NO.jpg")));
    // Only the first third of a valid JPEG is written.
    write(QStringLiteral("Fotos/cortada.jpg"), whole.left(whole.size() / 3));
    // A truncated JPEG still shows its upper part or its embedded thumbnail; either
    // way the cell is there.
    write(QStringLiteral("Fotos/vazia.jpg"), QByteArray());
    expected[QStringLiteral("vazia.jpg")] = Empty;
    write(QStringLiteral("Fotos/texto.jpg"), "isto não é uma fotografia\n");
    expected[QStringLiteral("texto.jpg")] = Empty;
    // This fixture copy must yield a cell without picture bytes.
    CopyFixture(QStringLiteral("IMGP0006-min.jpg"), photo(QStringLiteral("corrompida.jpg")));
    expected[QStringLiteral("corrompida.jpg")] = Empty;
    write(QStringLiteral("Fotos/exif_absurdo.jpg"), JpegWithAbsurdExif());
    expected[QStringLiteral("exif_absurdo.jpg")] = Picture;
    // Unreadable even for root: reads of /proc/self/mem at offset 0 fail.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), photo(QStringLiteral("mem.jpg"))));
    expected[QStringLiteral("mem.jpg")] = Empty;
    // Opening a FIFO for reading would wait forever; it is not a photo.
    ASSERT_EQ(mkfifo(photo(QStringLiteral("fila.jpg")).toLocal8Bit().constData(), 0644), 0);
    expected[QStringLiteral("fila.jpg")] = None;
    // A directory whose name ends in .jpg must be skipped like the FIFO.
    QDir().mkpath(photo(QStringLiteral("pasta.jpg")));
    expected[QStringLiteral("pasta.jpg")] = None;

    FolderListing listing(&mCatalogue);
    const ListingRun run = RunListing(listing, mFolder);
    EXPECT_TRUE(run.result.error.isEmpty()) << run.result.error.toStdString();
    std::map<QString, ThumbCell> cells;
    for (const ThumbCell& cell : run.cells)
        cells[cell.bottomText] = cell;
    // Only the truncated file's presence is checked, since its cell may or may not hold a picture.
    EXPECT_EQ(cells.count(QStringLiteral("cortada.jpg")), 1u);
    for (const auto& [name, expect] : expected) {
        SCOPED_TRACE(name.toStdString());
        if (expect == None) {
            EXPECT_EQ(cells.count(name), 0u);
            continue;
        }
        ASSERT_EQ(cells.count(name), 1u);
        // An empty jpeg field is what marks a cell as Empty.
        EXPECT_EQ(cells.at(name).jpeg.isEmpty(), expect == Empty);
    }

    // Every file with a cell has exactly one row, names with quotes included, and a
    // second visit serves them all from the index, the unreadable ones too.
    const auto rows = IndexRows(mCatalogue, mFolder);
    // Files whose cells are empty still get a row, which is why the second visit below decodes
    // nothing.
    EXPECT_EQ(rows.size(), cells.size());
    for (const auto& [name, cell] : cells)
        EXPECT_EQ(rows.count(name), 1u) << name.toStdString();
    const ListingRun again = RunListing(listing, mFolder);
    EXPECT_EQ(again.decodes, 0);
    EXPECT_EQ(again.cells.size(), run.cells.size());
    EXPECT_EQ(IndexRows(mCatalogue, mFolder).size(), rows.size());
}

TEST_F(ListingTest, CancelStopsAndKeepsRowsThenTheNextListingFinishes)
{
    for (int i = 0; i < 24; ++i)
        CopyFixture(QStringLiteral("canon_hdr_NO.jpg"),
                    photo(QStringLiteral("foto_%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    FolderListing listing(&mCatalogue);
    // At most two decodes in flight, so cancelling on the first cellsReady happens while most
    // files are still unread.
    listing.setMaxInFlight(2);
    const ListingRun cancelled =
        RunListing(listing, mFolder, [&](ListingRun&) { listing.cancel(); });
    EXPECT_TRUE(cancelled.result.cancelled);
    EXPECT_LT(cancelled.cells.size(), 24);
    const auto kept = IndexRows(mCatalogue, mFolder);
    // Every cell delivered before the cancel already has its row.
    for (const ThumbCell& cell : cancelled.cells)
        EXPECT_EQ(kept.count(cell.bottomText), 1u) << cell.bottomText.toStdString();

    const ListingRun resumed = RunListing(listing, mFolder);
    EXPECT_FALSE(resumed.result.cancelled);
    EXPECT_EQ(resumed.cells.size(), 24);
    // The resumed run reads the kept rows and decodes only the rest: with 3 rows kept, fromIndex
    // is 3 and decodes is 21.
    EXPECT_EQ(resumed.result.fromIndex, int(kept.size()));
    EXPECT_EQ(resumed.decodes, 24 - int(kept.size()));
    EXPECT_EQ(IndexRows(mCatalogue, mFolder).size(), 24u);
    EXPECT_EQ(DuplicateKeys(mCatalogue), 0);
}

// A changed photo keeps its old row until its fresh one is written in its place: a
// listing cancelled before the re-read must leave every photo in the index (and so in
// the EXIF search and the chronological view).
TEST_F(ListingTest, CancelBeforeChangedFilesAreReadKeepsTheirOldRows)
{
    for (int i = 0; i < 6; ++i)
        CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("f%1.jpg").arg(i)));
    FolderListing listing(&mCatalogue);
    RunListing(listing, mFolder);
    const auto before = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(before.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const QString file = photo(QStringLiteral("f%1.jpg").arg(i));
        // Moving every modification time back an hour makes all six rows stale.
        SetModified(file, QFileInfo(file).lastModified().addSecs(-3600));
    }

    listing.setMaxInFlight(1);
    ListingRun cancelled;
    {
        // The guard is scoped so the cancel-on-started connection is gone before the listing at
        // the end of the test.
        QObject guard;
        // Cancels as soon as the listing starts, before any changed file can be read again.
        QObject::connect(&listing, &FolderListing::started, &guard, [&] { listing.cancel(); });
        cancelled = RunListing(listing, mFolder);
    }
    EXPECT_TRUE(cancelled.result.cancelled);
    const auto kept = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(kept.size(), 6u);
    for (const auto& [file, row] : kept) {
        // The old rows survive whole, with their Make and thumbnail intact.
        EXPECT_EQ(row.make, QStringLiteral("NIKON CORPORATION")) << file.toStdString();
        EXPECT_FALSE(row.thumb.isEmpty()) << file.toStdString();
    }

    // The next listing replaces every one of them, one row per photo.
    const ListingRun again = RunListing(listing, mFolder);
    // The cancelled run may still have replaced a few rows, so the two runs' counts are summed.
    EXPECT_EQ(again.result.rowsReplaced + cancelled.result.rowsReplaced, 6);
    const auto after = IndexRows(mCatalogue, mFolder);
    ASSERT_EQ(after.size(), 6u);
    for (const auto& [file, row] : after) {
        // After the second run, each row's time matches the file's current modification time.
        EXPECT_EQ(row.time, FileTimeText(QFileInfo(photo(file)).lastModified()))
            << file.toStdString();
    }
    EXPECT_EQ(DuplicateKeys(mCatalogue), 0);
}

TEST_F(ListingTest, FolderDeletedWhileListedEndsQuietly)
{
    for (int i = 0; i < 16; ++i)
        CopyFixture(QStringLiteral("canon_hdr_NO.jpg"), photo(QStringLiteral("f%1.jpg").arg(i)));
    FolderListing listing(&mCatalogue);
    // One decode in flight, so the folder is removed while most files are still unread.
    listing.setMaxInFlight(1);
    bool removed = false;
    const ListingRun run = RunListing(listing, mFolder, [&](ListingRun&) {
        // Removes the folder only once, on the first cellsReady, even though later cells may still
        // arrive.
        if (!removed)
            removed = QDir(mFolder).removeRecursively();
    });
    EXPECT_TRUE(removed);
    EXPECT_LT(run.cells.size(), 16);
    // A vanished folder ends the listing without an error.
    EXPECT_TRUE(run.result.error.isEmpty()) << run.result.error.toStdString();
    // Listing the folder that is gone lists nothing and drops its rows.
    const ListingRun gone = RunListing(listing, mFolder);
    EXPECT_EQ(gone.listedCount, 0);
    EXPECT_TRUE(gone.cells.isEmpty());
    EXPECT_TRUE(IndexRows(mCatalogue, mFolder).empty());
}

TEST_F(ListingTest, ClosedCatalogueIsReportedAndNothingIsListed)
{
    // Never opened, so the listing must report an error and still emit finished, which RunListing
    // waits for.
    Catalogue closed;
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("a.jpg")));
    FolderListing listing(&closed);
    const ListingRun run = RunListing(listing, mFolder);
    EXPECT_FALSE(run.result.error.isEmpty());
    EXPECT_TRUE(run.cells.isEmpty());
}

TEST_F(ListingTest, IndexWriterNeverMakesTwoRowsForOneFile)
{
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("a.jpg")));
    CopyFixture(QStringLiteral("Reagan.jpg"), photo(QStringLiteral("b.jpg")));
    const QFileInfo a(photo(QStringLiteral("a.jpg")));
    const QFileInfo b(photo(QStringLiteral("b.jpg")));
    // MakeIndexEntry reads each file and builds its thumbnail and metadata away from the
    // catalogue.
    IndexEntry ea = MakeIndexEntry(mFolder, a.fileName(), a.size(), a.lastModified());
    IndexEntry eb = MakeIndexEntry(mFolder, b.fileName(), b.size(), b.lastModified());
    ASSERT_TRUE(ea.exists);
    ASSERT_FALSE(ea.thumbJpeg.isEmpty());
    // a.jpg gets its row directly, before the writer sees it.
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), mFolder, a.fileName(), ea.thumbJpeg, ea.metadata,
                            a.size(), a.lastModified()));

    IndexWriter writer(mCatalogue.database(), 8);
    writer.add(ea); // already in the index
    writer.add(eb);
    writer.add(eb); // the same file twice in one batch
    ASSERT_TRUE(writer.flush()) << writer.error().toStdString();
    // Only b is written; a's existing row and b's second copy in the same batch both count as
    // already there.
    EXPECT_EQ(writer.written(), 1);
    EXPECT_EQ(writer.alreadyThere(), 2);
    EXPECT_EQ(writer.failed(), 0);
    EXPECT_EQ(IndexRows(mCatalogue, mFolder).size(), 2u);
    EXPECT_EQ(DuplicateKeys(mCatalogue), 0);

    // An entry whose file had gone by the time it was read makes no row.
    const IndexEntry gone = MakeIndexEntry(mFolder, QStringLiteral("nunca.jpg"), 10, {});
    EXPECT_FALSE(gone.exists);
    writer.add(gone);
    // Only the row count is checked afterwards; the flush result is not.
    writer.flush();
    EXPECT_EQ(IndexRows(mCatalogue, mFolder).size(), 2u);
}

class ListsTest : public TempDirTest
{
};

TEST_F(ListsTest, BurnListBringsCrwCompanionsAndLeavesCr2Alone)
{
    for (const char* name : {"IMG_0001.CRW", "IMG_0001.THM", "img_0001.wav", "IMG_0002.CR2",
                             "IMG_0002.THM", "IMG_00010.THM", "outra.jpg"})
        write(QString::fromLatin1(name), "x");
    // Expected paths are built with IndexFilePath on the native spelling of the temporary
    // directory.
    const QString folder = QDir::toNativeSeparators(mDir.path());
    auto cell = [&](const char* name) {
        ThumbCell c;
        c.fileName = path(QString::fromLatin1(name));
        return c;
    };
    // falta.jpg has a cell but no file on disk.
    const QList<ThumbCell> cells{cell("IMG_0001.CRW"), cell("IMG_0002.CR2"), cell("outra.jpg"),
                                 cell("falta.jpg")};
    auto in = [&](const char* name) { return IndexFilePath(folder, QString::fromLatin1(name)); };

    struct Case
    {
        const char* what;
        QList<int> selected;
        QStringList expected;
    } cases[] = {
        // All cells (one or none selected): missing files are not looked for.
        {"no selection",
         {},
         {in("IMG_0001.CRW"), in("IMG_0001.THM"), in("img_0001.wav"), in("IMG_0002.CR2"),
          in("outra.jpg"), in("falta.jpg")}},
        {"one selected",
         {2},
         {in("IMG_0001.CRW"), in("IMG_0001.THM"), in("img_0001.wav"), in("IMG_0002.CR2"),
          in("outra.jpg"), in("falta.jpg")}},
        // A selection keeps existing files only.
        {"selection", {3, 1, 2}, {in("IMG_0002.CR2"), in("outra.jpg")}},
        {"selection with a CRW",
         {0, 3},
         {in("IMG_0001.CRW"), in("IMG_0001.THM"), in("img_0001.wav")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // IMG_00010.THM never appears, and the CR2 brings no THM, while the CRW's companions are
        // found in any letter case.
        EXPECT_EQ(CollectBurnList(cells, c.selected, true), c.expected);
    }

    // Companions already in the list are not added twice, whatever their letter case.
    QStringList list{in("IMG_0001.CRW").toLower()};
    // The list already holds the CRW in lower case; only the two companions are appended.
    AddBurnFile(list, folder, QStringLiteral("IMG_0001.CRW"));
    EXPECT_EQ(list,
              (QStringList{in("IMG_0001.CRW").toLower(), in("IMG_0001.THM"), in("img_0001.wav")}));
}

// Cell order decides the output order: selection {2, 0} gives a then c.
TEST(BrowseList, AllCellsUnlessSeveralAreSelected)
{
    QList<ThumbCell> cells;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        ThumbCell c;
        c.fileName = QString::fromLatin1(name);
        c.topText = QStringLiteral("/fotos/favoritas");
        cells.append(c);
    }
    struct Case
    {
        QList<int> selected;
        bool fullPaths;
        QStringList expected;
    } cases[] = {
        {{}, true, {"a.jpg", "b.jpg", "c.jpg"}},
        {{1}, true, {"a.jpg", "b.jpg", "c.jpg"}},
        {{2, 0}, true, {"a.jpg", "c.jpg"}},
        {{2, 0}, false, {"/fotos/favoritas/a.jpg", "/fotos/favoritas/c.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectBrowseList(cells, c.selected, c.fullPaths), c.expected);
}

// Returns a pointer into items, valid only while that list lives.
const ThumbMenuItem* FindItem(const QList<ThumbMenuItem>& items, const char* id)
{
    for (const ThumbMenuItem& item : items) {
        if (item.id == QLatin1String(id))
            return &item;
    }
    return nullptr;
}

// Each case starts from a baseline of thumbnails present, one selected, an external editor present
// and every command available, then changes one thing.
TEST(ThumbMenu, EnabledStatesFollowTheViewAndTheAvailableCommands)
{
    const QSet<QString> all{"mnuThEditVevez",  "mnuThEditExternal", "mnuThView",
                            "mnuThRotateLeft", "mnuThRotateRight",  "mnuThSendMail",
                            "mnuThBurn",       "mnuThExport",       "mnuThWallpaper",
                            "mnuThCopy",       "mnuThCut",          "mnuThPaste",
                            "mnuThRecycle",    "mnuThAddFavourite", "mnuThDeleteFavourite"};
    struct Case
    {
        const char* what;
        std::function<void(ThumbMenuState&)> set;
        const char* id;
        bool enabled;
    } cases[] = {
        {"wallpaper, one selected", [](ThumbMenuState&) {}, "mnuThWallpaper", true},
        {"wallpaper, two selected", [](ThumbMenuState& s) { s.selectedCount = 2; },
         "mnuThWallpaper", false},
        {"wallpaper, command missing", [](ThumbMenuState& s) { s.available.clear(); },
         "mnuThWallpaper", false},
        {"view, empty view",
         [](ThumbMenuState& s) {
             s.thumbnailsPresent = false;
             s.selectedCount = 0;
         },
         "mnuThView", false},
        {"view", [](ThumbMenuState&) {}, "mnuThView", true},
        {"external editor absent", [](ThumbMenuState& s) { s.externalEditorPresent = false; },
         "mnuThEditExternal", false},
        {"paste, nothing marked", [](ThumbMenuState&) {}, "mnuThPaste", false},
        {"paste, marked", [](ThumbMenuState& s) { s.filesMarked = true; }, "mnuThPaste", true},
        {"paste, chronological view",
         [](ThumbMenuState& s) {
             s.filesMarked = true;
             s.chronologicalView = true;
         },
         "mnuThPaste", false},
        {"delete favourite, local favourites",
         [](ThumbMenuState& s) { s.page = ThumbPage::Favoritas; }, "mnuThDeleteFavourite", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThumbMenuState state;
        state.thumbnailsPresent = true;
        state.selectedCount = 1;
        state.externalEditorPresent = true;
        state.available = all;
        c.set(state);
        const QList<ThumbMenuItem> items = ThumbMenuItems(state);
        const ThumbMenuItem* item = FindItem(items, c.id);
        // Stops this case if the menu has no item with that id, instead of dereferencing null.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->enabled, c.enabled);
    }
}

TEST(ThumbMenu, ItemsOfEachViewInOrder)
{
    auto captions = [](const QList<ThumbMenuItem>& items) {
        QStringList list;
        for (const ThumbMenuItem& item : items)
            list.append(item.isSeparator() ? QStringLiteral("-") : item.caption);
        return list;
    };
    ThumbMenuState folders;
    // Favourite folders with ids 3 and 1; the submenu keeps the given order rather than sorting by
    // id.
    folders.favouriteFolders = {{3, QStringLiteral("Férias")}, {1, QStringLiteral("Praia")}};
    const QList<ThumbMenuItem> items = ThumbMenuItems(folders);
    EXPECT_EQ(captions(items),
              (QStringList{"Editar no \"Vevez\"", "Editar no \"Photoshop\"", "Visualizar", "-",
                           "Rodar 90º à esquerda", "Rodar 90º à direita", "-", "Enviar por E-mail",
                           "Gravar CD/DVD", "Exportar...", "Usar como fundo do Écran", "-",
                           "Copiar", "Cortar", "Colar", "Enviar para a Reciclagem", "-",
                           "Adicionar às Favoritas"}));
    EXPECT_EQ(captions(items.last().children), (QStringList{"Férias", "Praia"}));
    // Each child's tag holds its folder id.
    EXPECT_EQ(items.last().children.at(0).tag, 3);

    ThumbMenuState internet;
    internet.page = ThumbPage::Favoritas;
    internet.internetFavourites = true;
    // The internet favourites tab has a menu of its own.
    EXPECT_EQ(captions(ThumbMenuItems(internet)),
              (QStringList{"Alterar Imagem", "Abrir no Browser pré-definido", "-",
                           "Apagar das Favoritas", "-", "Propriedades da Favorita"}));
    // The chronological view shows photos even on the internet tab.
    internet.chronologicalView = true;
    EXPECT_EQ(ThumbMenuItems(internet).first().caption, QStringLiteral("Editar no \"Vevez\""));
}

TEST(ThumbModelCache, DecodedPicturesStayWithinTheByteLimit)
{
    // Fitted into a 200 box, 260 × 173 becomes 200 × 173 × 200 / 260 = 133.08, so 200 × 133.
    QImage image(260, 173, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");

    ThumbModel model;
    QList<ThumbCell> cells(2000);
    for (ThumbCell& c : cells)
        c.jpeg = jpeg;
    model.append(cells);
    // Two MiB cannot hold 2000 decoded pictures of 200 × 133, so the cache has to evict as rows
    // are drawn.
    const qint64 limit = 2 * 1024 * 1024;
    model.setCacheBytes(limit);
    const QSize box(200, 200);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QImage picture = model.picture(row, box);
        ASSERT_EQ(picture.size(), QSize(200, 133));
    }
    EXPECT_LE(model.cachedBytes(), limit);
    EXPECT_EQ(model.decodes(), 2000);
    // A cached picture is not decoded again; an evicted one is.
    model.picture(1999, box);
    EXPECT_EQ(model.decodes(), 2000);
    model.picture(0, box);
    EXPECT_EQ(model.decodes(), 2001);
    // An empty cell draws nothing and decodes nothing.
    model.append({ThumbCell{}});
    EXPECT_TRUE(model.picture(2000, box).isNull());
}

// A screen of cells decoded ahead on both cores is what drawing them one by one gives,
// and drawing them then decodes nothing more. Cells whose bytes come from the model's
// source are read once each.
TEST(ThumbModelCache, CellsPreparedAheadDrawTheSamePictures)
{
    auto jpegOf = [](int shade, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(shade, 255 - shade, (shade * 7) % 256));
        for (int y = 0; y < size.height(); y += 9)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, shade));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return jpeg;
    };
    // The empty filter name and "rfBicubic" each pick a scaler from ThumbScalerFor, set on both
    // models alike.
    for (const char* filter : {"", "rfBicubic"}) {
        SCOPED_TRACE(filter);
        ThumbModel ahead;
        ThumbModel plain;
        QHash<qint64, int> reads;
        // The source counts reads per key and builds the same JPEG as plain's row for that key:
        // key i + 1 matches withBytes[i].
        ahead.setJpegSource([&](const ThumbCell& cell) {
            ++reads[cell.sourceKey];
            return jpegOf(int(cell.sourceKey), {300, 200});
        });
        ahead.setScaler(ThumbScalerFor(QLatin1String(filter)));
        plain.setScaler(ThumbScalerFor(QLatin1String(filter)));
        QList<ThumbCell> fromSource(12);
        QList<ThumbCell> withBytes(12);
        for (int i = 0; i < 12; ++i) {
            fromSource[i].sourceKey = i + 1;
            withBytes[i].jpeg = jpegOf(i + 1, {300, 200});
        }
        // The thirteenth cell has no key and no bytes.
        fromSource.append(ThumbCell{}); // nothing to draw
        ahead.append(fromSource);
        plain.append(withBytes);
        QList<std::pair<int, QSize>> screen;
        // Box sizes alternate by row, so the prepared sizes must match the ones asked for when
        // drawing.
        for (int row = 0; row <= 12; ++row)
            screen.append({row, row % 2 ? QSize(120, 120) : QSize(90, 70)});
        ahead.prepare(screen);
        // Twelve decodes, because the empty cell is skipped.
        EXPECT_EQ(ahead.decodes(), 12);
        for (int row = 0; row < 12; ++row) {
            const QSize box = screen[row].second;
            // Pictures prepared ahead must equal those the plain model decodes on demand.
            EXPECT_EQ(ahead.picture(row, box), plain.picture(row, box)) << row;
            EXPECT_EQ(reads.value(row + 1), 1) << row;
        }
        EXPECT_TRUE(ahead.picture(12, {90, 70}).isNull());
        // Drawing every row after prepare adds no decode.
        EXPECT_EQ(ahead.decodes(), 12);
    }
}

} // namespace

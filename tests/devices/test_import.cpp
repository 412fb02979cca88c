// The rules and the copying of an import: names, destinations, never overwriting, the
// check of each copy, and what a failing source or destination leaves behind.

#include "devices/camera.h"
#include "devices/importjob.h"
#include "devices/importnaming.h"
#include "devices/importscan.h"
#include "devices/storagewatch.h"
#include "platform/safename.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/mount.h>

using namespace vevez::devices;

namespace {

// Creates a QCoreApplication only when none exists yet, so every test can call it and the process
// still gets just one; argc and argv are static because QCoreApplication keeps using them for as
// long as it lives, and the signal waits below need its event loop.
void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_devices";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Lists plain and hidden files sorted by name, leaving out folders, so a leftover temporary or dot
// file from a failed copy would show up in the comparisons below.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ImportNaming, MaskFolderAndFreeNames)
{
    // The first run of "#" becomes the counter; a mask without one gets it at the end.
    const std::vector<std::pair<const char*, const char*>> masks{{"Fotos_#", "Fotos_7"},
                                                                 {"IMG##_viagem", "IMG7_viagem"},
                                                                 {"Foto", "Foto7"},
                                                                 {"a#b#", "a7b#"}};
    // Only the first run of "#" is replaced: "IMG##_viagem" collapses both "#" into one number 7,
    // and in "a#b#" the second "#" stays literal.
    for (const auto& [mask, expected] : masks)
        EXPECT_EQ(NameFromMask(QString::fromUtf8(mask), 7), QString::fromUtf8(expected)) << mask;
    // CheckNameMask returns an error text, empty when the mask is valid; a step up to a parent
    // folder and a blank mask are both rejected.
    EXPECT_FALSE(CheckNameMask(QStringLiteral("../x#")).isEmpty());
    EXPECT_FALSE(CheckNameMask(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(CheckNameMask(QStringLiteral("Foto")).isEmpty());

    const QDate day(2006, 5, 14);
    QString error;
    // The base folder is trimmed, and the day is written as year-month-day; the name "x" does not
    // appear because FolderNaming::Date uses the date alone.
    EXPECT_EQ(ImportDestination(QStringLiteral(" /fotos "), FolderNaming::Date, QStringLiteral("x"),
                                day, &error),
              QStringLiteral("/fotos/2006-05-14"));
    // The trailing slash of the base is not doubled, and the name is trimmed before it is joined
    // to the date with " - ".
    EXPECT_EQ(ImportDestination(QStringLiteral("/fotos/"), FolderNaming::DateAndName,
                                QStringLiteral(" Férias "), day, &error),
              QStringLiteral("/fotos/2006-05-14 - Férias"));
    EXPECT_EQ(ImportDestination(QStringLiteral("/fotos"), FolderNaming::NameOnly,
                                QStringLiteral("Praia"), day, &error),
              QStringLiteral("/fotos/Praia"));
    // A blank name, or one that climbs out of the base folder, makes ImportDestination return an
    // empty path and set the error.
    for (const char* bad : {"   ", "../../etc", ".."}) {
        // Clearing first proves that each call sets its own message rather than leaving the
        // previous one.
        error.clear();
        EXPECT_TRUE(ImportDestination(QStringLiteral("/fotos"), FolderNaming::DateAndName,
                                      QString::fromUtf8(bad), day, &error)
                        .isEmpty())
            << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    ImportDestination(QStringLiteral("/fotos"), FolderNaming::NameOnly, QStringLiteral(" "), day,
                      &error);
    EXPECT_EQ(error, QStringLiteral("Não indicou o nome para a pasta!"));

    // "a (2).jpg" is taken, so FreeFileName counts on to 3; the number goes before the extension.
    const QStringList taken{"a.jpg", "a (2).jpg", ".x", "semext"};
    const auto exists = [&](const QString& n) { return taken.contains(n); };
    EXPECT_EQ(vevez::FreeFileName(QStringLiteral("b.jpg"), exists), QStringLiteral("b.jpg"));
    EXPECT_EQ(vevez::FreeFileName(QStringLiteral("a.jpg"), exists), QStringLiteral("a (3).jpg"));
    // A name starting with a dot and a name with no dot both get the number at the very end, so a
    // leading dot is not taken as the start of an extension.
    EXPECT_EQ(vevez::FreeFileName(QStringLiteral(".x"), exists), QStringLiteral(".x (2)"));
    EXPECT_EQ(vevez::FreeFileName(QStringLiteral("semext"), exists), QStringLiteral("semext (2)"));

    // 512 bytes shows as 0.5 Kb; 1048576 × 1234.5 bytes shows as 1,234.5 Mb, with a comma between
    // thousands.
    EXPECT_EQ(ImportSizeText(512), QStringLiteral("0.5 Kb"));
    EXPECT_EQ(ImportSizeText(1048576.0 * 1234.5), QStringLiteral("1,234.5 Mb"));
    // Extensions match regardless of case: "b.CR2" passes just as "a.jpg" does.
    EXPECT_TRUE(MatchesScanMask(QStringLiteral("a.jpg"), ScanExtensions()));
    EXPECT_TRUE(MatchesScanMask(QStringLiteral("b.CR2"), ScanExtensions()));
    EXPECT_FALSE(MatchesScanMask(QStringLiteral("c.txt"), ScanExtensions()));
}

class ImportFilesTest : public TempDirTest
{
protected:
    void SetUp() override { EnsureApp(); }
    // Writes the bytes under card/DCIM and describes them as a source: its path, the shown name
    // and the size it claims.
    ImportSource source(const QString& name, const QByteArray& bytes)
    {
        return ImportSource{write(QStringLiteral("card/DCIM/") + name, bytes), name, bytes.size()};
    }
};

TEST_F(ImportFilesTest, CopiesNeverOverwriteAndMaskNamesSkipVanishedFiles)
{
    // Asserted so that the byte comparisons below cannot pass on empty data.
    const QByteArray photo = FixtureBytes("Reagan.jpg");
    ASSERT_FALSE(photo.isEmpty());
    const QString dest = path(QStringLiteral("dest"));
    // An existing file with the same name as the first source, so the import must find another
    // name instead of replacing it.
    write(QStringLiteral("dest/IMG_0001.JPG"), "older photo");
    ImportPlan plan;
    plan.destination = dest;
    // The third entry points at a path that was never written, so its source is missing when the
    // copy reaches it.
    plan.files = {
        source(QStringLiteral("IMG_0001.JPG"), photo),
        source(QStringLiteral("IMG_0002.JPG"), photo + "2"),
        ImportSource{path(QStringLiteral("card/gone.jpg")), QStringLiteral("gone.jpg"), 3},
        source(QStringLiteral("IMG_0003.jpg"), photo + "3")};
    ImportReport report = ImportFiles(plan, {});
    EXPECT_TRUE(report.error.isEmpty()) << report.error.toStdString();
    // renamed counts the one copy that got " (2)"; skipped counts the missing source; neither of
    // them sets the error.
    EXPECT_EQ(report.renamed, 1);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(Names(dest),
              (QStringList{"IMG_0001 (2).JPG", "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.jpg"}));
    // The file that was already there keeps its own bytes.
    EXPECT_EQ(read(path(QStringLiteral("dest/IMG_0001.JPG"))), QByteArray("older photo"));
    EXPECT_EQ(read(path(QStringLiteral("dest/IMG_0001 (2).JPG"))), photo);
    EXPECT_EQ(read(path(QStringLiteral("dest/IMG_0003.jpg"))), photo + "3");

    // Changed names: the vanished file takes no number, the extension keeps its case,
    // and a second import of the same day renames instead of overwriting.
    plan.renameByMask = true;
    plan.mask = QStringLiteral("Fotos_#");
    // With the missing file skipped, the three remaining copies take 1, 2 and 3, and each keeps
    // the case of its own extension.
    plan.counter = 1;
    plan.destination = path(QStringLiteral("dest2"));
    QDir().mkpath(plan.destination);
    report = ImportFiles(plan, {});
    EXPECT_EQ(Names(plan.destination), (QStringList{"Fotos_1.JPG", "Fotos_2.JPG", "Fotos_3.jpg"}));
    EXPECT_EQ(report.renamed, 0);
    // The same plan into the same folder produces the same mask names again, so all three collide,
    // get " (2)", and renamed becomes 3.
    report = ImportFiles(plan, {});
    EXPECT_EQ(report.renamed, 3);
    EXPECT_EQ(read(plan.destination + QStringLiteral("/Fotos_3 (2).jpg")), photo + "3");
}

TEST_F(ImportFilesTest, AFailingSourceOrDestinationLeavesNoPartialFile)
{
    const QString dest = path(QStringLiteral("dest"));
    QDir().mkpath(dest);
    ImportPlan plan;
    plan.destination = dest;
    // The second file is the large one, so half of it can arrive before the read fails.
    plan.files = {source(QStringLiteral("a.jpg"), QByteArray(300000, 'a')),
                  source(QStringLiteral("b.jpg"), QByteArray(3000000, 'b')),
                  source(QStringLiteral("c.jpg"), QByteArray(10, 'c'))};
    // The card is pulled out while the second file is read: half of it came, then EIO.
    ImportSteps steps;
    // A reader hands bytes to sink and returns false with an error text on failure; for b.jpg it
    // delivers half of the bytes and then fails.
    steps.reader = [](const ImportSource& s, const std::function<bool(const char*, qint64)>& sink,
                      QString* error) {
        const QByteArray bytes = TempDirTest::read(s.path);
        if (s.name != u"b.jpg")
            return sink(bytes.constData(), bytes.size());
        sink(bytes.constData(), bytes.size() / 2);
        *error = QStringLiteral("Não foi possível ler \"%1\": erro de leitura.").arg(s.path);
        return false;
    };
    ImportReport report = ImportFiles(plan, steps);
    EXPECT_TRUE(report.error.contains(QStringLiteral("b.jpg")));
    // copied lists only finished copies; c.jpg never arrives because the import stops at the first
    // error.
    EXPECT_EQ(report.copied, (QStringList{dest + QStringLiteral("/a.jpg")}));
    EXPECT_EQ(Names(dest), (QStringList{"a.jpg"})); // no temporary file, no half copy

    // A source whose bytes change between what was read and the size it claimed.
    plan.files = {ImportSource{plan.files[2].path, QStringLiteral("c.jpg"), 11}};
    report = ImportFiles(plan, {});
    EXPECT_TRUE(report.error.contains(QStringLiteral("não ficou igual")))
        << report.error.toStdString();
    EXPECT_EQ(Names(dest), (QStringList{"a.jpg"}));

    // A full disk, then a read-only one.
    ScratchDisk disk;
    // mount returns an empty text on success, otherwise the reason the scratch disk could not be
    // made.
    if (const std::string why = disk.mount(); !why.empty())
        GTEST_SKIP() << why;
    plan.destination = disk.root();
    // The expectations rely on the scratch disk holding the first 400 KiB file but not both.
    plan.files = {source(QStringLiteral("big.jpg"), QByteArray(400 * 1024, 'x')),
                  source(QStringLiteral("big2.jpg"), QByteArray(400 * 1024, 'y'))};
    report = ImportFiles(plan, {});
    EXPECT_EQ(report.copied.size(), 1);
    EXPECT_TRUE(report.error.contains(QStringLiteral("big2.jpg"))) << report.error.toStdString();
    EXPECT_TRUE(report.error.contains(QStringLiteral("cheio"))) << report.error.toStdString();
    EXPECT_EQ(Names(disk.root()), (QStringList{"big.jpg"}));
    // A Linux remount with MS_RDONLY turns the same disk read-only while keeping it mounted.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk.root()).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    QFile::remove(disk.path(QStringLiteral("big.jpg")));
    plan.files = {source(QStringLiteral("small.jpg"), "small")};
    report = ImportFiles(plan, {});
    EXPECT_TRUE(report.copied.isEmpty());
    EXPECT_FALSE(report.error.isEmpty());
    ::mount(nullptr, QFile::encodeName(disk.root()).constData(), nullptr, MS_REMOUNT, nullptr);
}

TEST_F(ImportFilesTest, ScanFindsPhotosInSubfoldersNotHiddenOnesAndMakesThumbnails)
{
    const QByteArray photo = FixtureBytes("Reagan.jpg");
    write(QStringLiteral("card/DCIM/100/IMG_1.JPG"), photo);
    write(QStringLiteral("card/DCIM/101/IMG_2.jpg"), photo);
    write(QStringLiteral("card/.hidden.jpg"), photo);
    write(QStringLiteral("card/DCIM/.thumbs/IMG_3.jpg"), photo);
    write(QStringLiteral("card/notes.txt"), "x");
    write(QStringLiteral("card/broken.jpg"), "not a picture");
    ImportScan scan;
    // finished carries a flag and an error text: a normal scan is expected to give false and an
    // empty text.
    QSignalSpy finished(&scan, &ImportScan::finished);
    QList<FoundFile> found;
    QList<vevez::ThumbCell> cells;
    QObject::connect(&scan, &ImportScan::filesFound,
                     [&](const QList<FoundFile>& files) { found += files; });
    QObject::connect(&scan, &ImportScan::thumbnailsReady,
                     [&](const QList<vevez::ThumbCell>& c) { cells += c; });
    // start only begins the scan; files and thumbnails arrive later through signals, hence the
    // wait of up to 30 seconds.
    ASSERT_TRUE(scan.start(FolderSource(path(QStringLiteral("card")))));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(0).at(1).toString().isEmpty());
    QStringList names;
    for (const vevez::ThumbCell& cell : cells)
        names << cell.bottomText;
    // The hidden file, the hidden folder and the .txt file are left out, while broken.jpg still
    // counts because of its extension; the order is by name ignoring case, since in plain byte
    // order "IMG_1.JPG" would come before "broken.jpg".
    EXPECT_EQ(names, (QStringList{"broken.jpg", "IMG_1.JPG", "IMG_2.jpg"}));
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(cells[0].jpeg.isEmpty()); // shown as unreadable, still importable
    EXPECT_FALSE(cells[1].jpeg.isEmpty());
    // Thumbnails are at most 100 pixels on their longer side.
    EXPECT_LE(std::max(cells[1].picture.width(), cells[1].picture.height()), 100);

    // A source that is gone says so.
    QSignalSpy again(&scan, &ImportScan::finished);
    ASSERT_TRUE(scan.start(FolderSource(path(QStringLiteral("nowhere")))));
    ASSERT_TRUE(again.wait(10000));
    EXPECT_TRUE(again.at(0).at(1).toString().contains(QStringLiteral("nowhere")));
}

TEST(StorageWatch, ReportsOnlyNewRemovableVolumes)
{
    EnsureApp();
    // Each volume gives a root, a device, a text and whether it is removable; the first list is
    // the starting state, and none of it is reported.
    QList<MountedVolume> volumes{{"/", "/dev/sda1", "sistema", false}};
    StorageWatch watch;
    watch.setVolumeSource([&] { return volumes; });
    QSignalSpy added(&watch, &StorageWatch::volumeAdded);
    // With a 60 second interval no timed poll interferes, and the test drives every poll by hand.
    watch.start(60000);
    // A bind mount of the same device, which is not removable, goes unreported; only the removable
    // card raises volumeAdded.
    volumes.append({"/mnt/bind", "/dev/sda1", "bind", false});
    volumes.append({"/media/u/CARTAO", "/dev/sdb1", "CARTAO", true});
    watch.poll();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).value<MountedVolume>().root, QStringLiteral("/media/u/CARTAO"));
    watch.poll();
    EXPECT_EQ(added.size(), 1); // still there: not new
    volumes.removeLast();
    // This poll, with the card absent, makes the watch forget it, so the next one reports it as
    // new.
    watch.poll();
    volumes.append({"/media/u/CARTAO", "/dev/sdb1", "CARTAO", true});
    watch.poll();
    EXPECT_EQ(added.size(), 2); // taken out and put back

    // The system's own volumes here are never taken for removable ones.
    for (const MountedVolume& volume : MountedVolumes()) {
        // On the machine running the test, volumes whose device is not under /dev must never be
        // taken for removable ones.
        if (!volume.device.startsWith(QLatin1String("/dev/")))
            EXPECT_FALSE(volume.removable) << volume.root.toStdString();
    }
}

// Plugging in arrives through the kernel's notice of a changed mount table, without
// waiting for a poll: a file system mounted here is reported at once.
TEST(StorageWatch, MountIsReportedWhenItHappens)
{
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("CARTAO"))));
    // The canonical path compares equal to the root the mount table reports, even when the
    // temporary folder lies behind a symlink.
    const QString point = QFileInfo(dir.filePath(QStringLiteral("CARTAO"))).canonicalFilePath();
    StorageWatch watch;
    // Our mount stands in for a card: it is the one volume taken as removable.
    watch.setVolumeSource([&] {
        QList<MountedVolume> volumes = MountedVolumes();
        for (MountedVolume& volume : volumes)
            volume.removable = volume.root == point;
        return volumes;
    });
    QSignalSpy added(&watch, &StorageWatch::volumeAdded);
    watch.start(3600 * 1000); // a poll would come far too late to pass
    // isNotified says whether mount-table notices are active; without them only polls would
    // report, which this test cannot wait for.
    if (!watch.isNotified())
        GTEST_SKIP() << "no mount table notices here";
    if (::mount("vevez-card", point.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    // The signal may already have arrived before the wait starts, so an existing emission also
    // counts.
    const bool arrived = added.wait(5000) || !added.isEmpty();
    ::umount(point.toLocal8Bit().constData());
    ASSERT_TRUE(arrived);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).value<MountedVolume>().root, point);
    // Taking it out reports nothing.
    QTest::qWait(300);
    EXPECT_EQ(added.size(), 1);
}

// libgphoto2's "directory" driver shows a folder as a camera's memory.
TEST_F(ImportFilesTest, CameraSourceWalksAndReadsThroughLibgphoto2)
{
    const QByteArray photo = FixtureBytes("Reagan.jpg");
    write(QStringLiteral("cam/DCIM/100/IMG_1.JPG"), photo);
    // .avi is not a scanned extension, so only one cell is expected.
    write(QStringLiteral("cam/DCIM/100/clip.avi"), "x");
    CameraImport import;
    QString error;
    // Opens libgphoto2's "Directory Browse" model on a "disk:" port naming the folder, and fills
    // import with a scan source, a reader and an existence probe.
    ASSERT_TRUE(OpenCameraImport(
        {QStringLiteral("Directory Browse"), QStringLiteral("disk:") + path(QStringLiteral("cam"))},
        &import, &error))
        << error.toStdString();
    ImportScan scan;
    QSignalSpy finished(&scan, &ImportScan::finished);
    QList<vevez::ThumbCell> cells;
    QObject::connect(&scan, &ImportScan::thumbnailsReady,
                     [&](const QList<vevez::ThumbCell>& c) { cells += c; });
    ASSERT_TRUE(scan.start(import.source));
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(cells.size(), 1);
    // fileName is the path inside the camera's memory, and bottomText is the plain name used for
    // the copy.
    EXPECT_EQ(cells[0].fileName, QStringLiteral("/DCIM/100/IMG_1.JPG"));
    EXPECT_FALSE(cells[0].jpeg.isEmpty());
    ImportPlan plan;
    plan.destination = path(QStringLiteral("dest"));
    QDir().mkpath(plan.destination);
    plan.files = {ImportSource{cells[0].fileName, cells[0].bottomText, photo.size()}};
    ImportSteps steps;
    // Reading and the existence check both go through the camera, so the copy's bytes come through
    // libgphoto2 rather than from the folder itself.
    steps.reader = import.reader;
    steps.exists = import.probe;
    const ImportReport report = ImportFiles(plan, steps);
    EXPECT_TRUE(report.error.isEmpty()) << report.error.toStdString();
    EXPECT_EQ(read(plan.destination + QStringLiteral("/IMG_1.JPG")), photo);
}

// The editor's document (layers, undo and redo, the memory budget), its number and
// naming rules, and saving edited photos with their metadata.

#include "editor/editdocument.h"
#include "editor/editorrules.h"
#include "editor/imageops.h"
#include "editor/photosave.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace vevez::editor;

namespace {

// Every pixel gets the same grey, so the red of pixel (0, 0), as read by ValueOf, tells which
// state is current.
QImage Solid(int value, QSize size = {10, 10})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(value, value, value));
    return image;
}

int ValueOf(const EditDocument& doc)
{
    return qRed(doc.image().pixel(0, 0));
}

// Every EXIF, IPTC and XMP value of a file, by key (thumbnail bytes left out).
std::map<std::string, std::string> Tags(const QString& file)
{
    std::map<std::string, std::string> tags;
    // If the file cannot be opened, Exiv2 throws, which fails the test.
    auto image = Exiv2::ImageFactory::open(file.toStdString());
    image->readMetadata();
    for (const auto& d : image->exifData())
        tags[d.key()] = d.toString();
    for (const auto& d : image->iptcData())
        tags[d.key()] = d.toString();
    for (const auto& d : image->xmpData())
        tags[d.key()] = d.toString();
    return tags;
}

} // namespace

TEST(EditDocument, UndoAndRedoStepThroughChanges)
{
    EditDocument doc;
    doc.loadPhoto(Solid(0));
    // A freshly loaded photo has nothing to undo.
    EXPECT_FALSE(doc.canUndo());
    for (int v : {10, 20, 30})
        doc.apply(Solid(v));
    EXPECT_EQ(doc.undoCount(), 3);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(ValueOf(doc), 20);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(ValueOf(doc), 10);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(ValueOf(doc), 20);
    EXPECT_TRUE(doc.canRedo());
    // A new change after an undo makes redo impossible.
    doc.apply(Solid(99));
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(doc.redo());
    // The history is now 0, 10, 20, 99, so undos give 20, then 10, then 0, and a fourth finds
    // nothing.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(ValueOf(doc), 20);
    ASSERT_TRUE(doc.undo());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(ValueOf(doc), 0);
    EXPECT_FALSE(doc.undo());
}

TEST(EditDocument, OnlyTheLastTwentyChangesCanBeUndone)
{
    EditDocument doc;
    doc.loadPhoto(Solid(0));
    for (int v = 1; v <= 25; ++v)
        doc.apply(Solid(v));
    int steps = 0;
    while (doc.undo())
        ++steps;
    // Of 25 changes only 20 can be undone, so undoing stops at value 5, since 25 minus 20 is 5.
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(ValueOf(doc), 5);
}

TEST(EditDocument, EachLayerHasItsOwnSnapshots)
{
    EditDocument doc;
    doc.loadPhoto(Solid(0));
    doc.apply(Solid(1));
    Layer upper;
    upper.image = Solid(50);
    // addLayer returns the new layer's index and makes it current with no history of its own, so
    // apply changes layer 1.
    EXPECT_EQ(doc.addLayer(upper), 1);
    EXPECT_FALSE(doc.canUndo());
    doc.apply(Solid(51));
    doc.setCurrentLayer(0);
    // Undo on layer 0 goes back from 1 to 0 and leaves layer 1 at 51.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(ValueOf(doc), 0);
    EXPECT_EQ(qRed(doc.layer(1).image.pixel(0, 0)), 51);
    // Seen together: the upper layer at its place and transparency over layer 0.
    doc.layer(1).image = QImage(4, 4, QImage::Format_ARGB32);
    doc.layer(1).image.fill(qRgba(255, 255, 255, 255));
    doc.layer(1).position = QPoint(2, 3);
    doc.layer(1).transparency = 128;
    const QImage seen = doc.composite();
    EXPECT_EQ(seen.size(), QSize(10, 10));
    EXPECT_EQ(qRed(seen.pixel(0, 0)), 0);
    // The white 4 by 4 layer at (2, 3) with transparency 128 over black covers (3, 4) at about
    // half strength, while (0, 0) stays black; the composite has layer 0's size.
    EXPECT_NEAR(qRed(seen.pixel(3, 4)), 128, 2);
    doc.layer(1).visible = false;
    // A hidden layer does not count in the composite.
    EXPECT_EQ(qRed(doc.composite().pixel(3, 4)), 0);
    // A new photo replaces layer 0, keeps its record, leaves the layers above and makes
    // layer 0 current.
    doc.setCurrentLayer(1);
    doc.loadPhoto(Solid(200));
    EXPECT_EQ(doc.layerCount(), 2);
    EXPECT_EQ(doc.currentLayer(), 0);
    EXPECT_EQ(ValueOf(doc), 200);
}

TEST(EditDocument, SnapshotsBeyondTheBudgetGoToTheSpillFolderAndComeBack)
{
    // Pictures of noise, so every one is different throughout and hard to compress.
    auto noise = [](int seed) {
        // 200 by 100 pixels at 4 bytes each is 80 000 bytes; with a 200 000 byte budget no more
        // than two full pictures fit in memory.
        QImage image(200, 100, QImage::Format_RGB32); // 80 000 bytes a snapshot
        QRandomGenerator random(static_cast<quint32>(seed));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixel(x, y, qRgb(seed, int(random.bounded(256)), x));
        return image;
    };
    QTemporaryDir spill;
    EditDocument doc(spill.path(), 200000);
    doc.loadPhoto(noise(0));
    for (int v = 1; v <= 8; ++v)
        doc.apply(noise(v));
    // finishBackgroundWork waits for the spill writes, so the sizes and file counts below are
    // settled.
    doc.finishBackgroundWork();
    EXPECT_LE(doc.memoryBytes(), 200000);
    EXPECT_GE(doc.spilledBytes(), 5 * 80000);
    // Compressed on the disk: the repeated channels at least shrink.
    EXPECT_GT(doc.spillFileBytes(), 0);
    EXPECT_LT(doc.spillFileBytes(), doc.spilledBytes());
    // After one photo and eight changes, exactly six files must be in the spill folder.
    EXPECT_EQ(QDir(spill.path()).entryList(QDir::Files).size(), 6);
    // Back and forth, each step taken at once and after the background work is done
    // (a snapshot read ahead, or one given back its file).
    for (int round = 0; round < 2; ++round) {
        for (int v = 7; v >= 0; --v) {
            ASSERT_TRUE(doc.undo());
            ASSERT_EQ(doc.image(), noise(v)) << "undo to " << v << ", round " << round;
            if (round == 1)
                doc.finishBackgroundWork();
        }
        for (int v = 1; v <= 8; ++v) {
            ASSERT_TRUE(doc.redo());
            ASSERT_EQ(doc.image(), noise(v)) << "redo to " << v << ", round " << round;
            if (round == 1)
                doc.finishBackgroundWork();
        }
    }
    doc.finishBackgroundWork();
    EXPECT_LE(doc.memoryBytes(), 200000 + 2 * 80000); // the steps next in line read ahead
    // A picture read back and then changed in place is not given its old file again.
    for (int v = 7; v >= 3; --v)
        ASSERT_TRUE(doc.undo());
    doc.finishBackgroundWork();
    doc.layer(0).image.setPixel(0, 0, qRgb(1, 2, 3));
    const QImage changed = doc.image();
    doc.apply(noise(50));
    for (int v = 0; v < 6; ++v)
        doc.apply(noise(60 + v)); // enough to spill the changed one
    doc.finishBackgroundWork();
    for (int v = 0; v < 7; ++v)
        ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.image(), changed);
}

TEST(EditDocument, SpillFilesGoWithTheDocument)
{
    QTemporaryDir spill;
    {
        // A budget of 1 byte spills snapshots of 240 000 bytes at once, and the files exist while
        // the document lives.
        EditDocument doc(spill.path(), 1);
        doc.loadPhoto(Solid(0, {300, 200}));
        for (int v = 1; v <= 5; ++v)
            doc.apply(Solid(v, {300, 200}));
        EXPECT_FALSE(QDir(spill.path()).entryList(QDir::Files).isEmpty());
    }
    // Destroying the document removes its spill files.
    EXPECT_TRUE(QDir(spill.path()).entryList(QDir::Files).isEmpty());
}

// The copy made ahead for a stroke is only ever of the picture as it is when taken: a
// picture changed since (by an operation, an undo, or in place) gets a fresh copy.
TEST(EditDocument, ACopyMadeAheadIsOfThePictureAsItIsWhenTaken)
{
    EditDocument doc;
    doc.loadPhoto(Solid(10));
    doc.prepareCopy();
    QImage copy = doc.copyOfCurrent();
    EXPECT_EQ(copy, doc.image());
    // The copy belongs to the caller: setting its pixel leaves the layer at 10.
    copy.setPixel(0, 0, qRgb(99, 99, 99)); // the caller's own: the layer is untouched
    EXPECT_EQ(ValueOf(doc), 10);

    doc.prepareCopy();
    doc.apply(Solid(20));
    EXPECT_EQ(qRed(doc.copyOfCurrent().pixel(0, 0)), 20);

    doc.prepareCopy();
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(qRed(doc.copyOfCurrent().pixel(0, 0)), 10);

    doc.prepareCopy();
    doc.layer(0).image.setPixel(0, 0, qRgb(30, 30, 30)); // painted in place
    EXPECT_EQ(qRed(doc.copyOfCurrent().pixel(0, 0)), 30);

    // Another layer current: its picture, not the one prepared for.
    doc.prepareCopy();
    Layer top;
    top.image = Solid(40);
    // addLayer makes the top layer current, so the copy is of its value, 40.
    doc.addLayer(top);
    EXPECT_EQ(qRed(doc.copyOfCurrent().pixel(0, 0)), 40);
}

TEST(EditorRules, SaveProposesANewNameAndTheFormat)
{
    const struct
    {
        const char* photo;
        const char* base;
        const char* format;
        const char* extension;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001_1", "JPEG", "JPG"},
        {"scan.tiff", "scan_1", "TIFF", "TIFF"},
        {"pic.xyz", "pic_1", "JPEG", "JPG"},
        {"a.b.jpg", "a_1", "JPEG", "JPG"},
        {"logo.png", "logo_1", "PNG", "PNG"},
        {"anim.gif", "anim_1", "GIF", "GIF"},
        {"old.pcx", "old_1", "PCX", "PCX"},
        {"render.tga", "render_1", "TGA", "TGA"},
        {"scan.jp2", "scan_1", "JPEG 2000", "JP2"},
        {"raw.j2k", "raw_1", "JPEG 2000 (J2K)", "J2K"},
        {"layers.psd", "layers_1", "PostScript", "EPS"},
        {"page.eps", "page_1", "PostScript", "EPS"},
        {"Canon.CR2", "Canon_1", "JPEG", "JPG"},
        {"semponto", "semponto_1", "JPEG", "JPG"},
    };
    // The base name is the part before the first dot with _1 added, and names with no extension or
    // one not listed are proposed as JPEG; psd and eps both give PostScript with EPS.
    for (const auto& c : cases) {
        const SaveProposal p = ProposeSave(c.photo);
        EXPECT_EQ(p.baseName, c.base) << c.photo;
        EXPECT_STREQ(SaveFormats()[p.formatIndex].name, c.format) << c.photo;
        EXPECT_EQ(p.extension, c.extension) << c.photo;
    }
    const int png = SaveFormatOfFile("x.png");
    // The format's extension is added only to a name without one; "novo.jpg" stays as it is even
    // with PNG chosen.
    EXPECT_EQ(FileNameWithExtension("/f/novo", png), "/f/novo.png");
    EXPECT_EQ(FileNameWithExtension("/f/novo.jpg", png), "/f/novo.jpg");
    // 4000/3000 is 1.333, shown as 1.33; 2.0 shows as 2 with no decimals.
    EXPECT_EQ(ProportionCaption(4000.0 / 3000.0), "Manter proporção de (1/1.33)");
    EXPECT_EQ(ProportionCaption(2.0), "Manter proporção de (1/2)");
    // 300 times 1.333 gives 400 and 400 divided by 1.333 gives 300; text that is not a number
    // gives no value.
    EXPECT_EQ(WidthForHeight("300", 4000.0 / 3000.0), 400);
    EXPECT_EQ(HeightForWidth("400", 4000.0 / 3000.0), 300);
    EXPECT_FALSE(WidthForHeight("3a", 1.5).has_value());
}

class PhotoSaveTest : public TempDirTest
{
};

TEST_F(PhotoSaveTest, JpegKeepsEveryTagButTheOnesTheEditChanges)
{
    // A Nikon photo with IPTC and XMP, and a Canon one whose maker notes hold offsets.
    for (const char* fixture : {"Reagan.jpg", "canon_hdr_NO.jpg"}) {
        SCOPED_TRACE(fixture);
        const QString original = write(QStringLiteral("IMG_0001.JPG"), FixtureBytes(fixture));
        const QByteArray before = read(original);
        const QImage picture = QImageReader(original).read();
        ASSERT_FALSE(picture.isNull());
        // Negative changes every pixel and the crop changes the size, so the size and thumbnail
        // tags must be rewritten.
        const QImage edited = Crop(Negative(picture), QRect(0, 0, 100, 80));
        const QString target = path("IMG_0001_1.jpg");
        SaveSettings settings;
        settings.formatIndex = SaveFormatOfFile(target);
        settings.dpi = 72;
        // A fixed time, so the digitized date's text can be checked exactly.
        const QDateTime now(QDate(2026, 5, 4), QTime(10, 11, 12));
        const SaveOutcome outcome =
            SaveEditedPhoto(edited, target, settings, original, "Vevez 1.2.3", now);
        ASSERT_TRUE(outcome.saved) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.metadataCarried);
        EXPECT_EQ(read(original), before); // the opened photo is untouched

        EXPECT_EQ(QImageReader(target).read().size(), QSize(100, 80));
        auto old = Tags(original);
        auto now_ = Tags(target);
        EXPECT_EQ(now_["Exif.Image.Software"], "Vevez 1.2.3");
        EXPECT_EQ(now_["Exif.Photo.DateTimeDigitized"], "2026:05:04 10:11:12");
        // Dimension and orientation tags are checked only where the original has them.
        if (old.count("Exif.Photo.PixelXDimension")) {
            EXPECT_EQ(now_["Exif.Photo.PixelXDimension"], "100");
            EXPECT_EQ(now_["Exif.Photo.PixelYDimension"], "80");
        }
        if (old.count("Exif.Image.Orientation"))
            EXPECT_EQ(now_["Exif.Image.Orientation"], "1");
        // The 150-pixel thumbnail of the edited picture.
        auto image = Exiv2::ImageFactory::open(target.toStdString());
        image->readMetadata();
        Exiv2::ExifThumbC thumb(image->exifData());
        const Exiv2::DataBuf bytes = thumb.copy();
        const QImage small = QImage::fromData(
            QByteArray(reinterpret_cast<const char*>(bytes.pData_), bytes.size_), "JPEG");
        // A 100 by 80 picture gives a thumbnail 150 wide and 150 times 80/100 = 120 high.
        EXPECT_EQ(small.width(), 150);
        EXPECT_EQ(small.height(), 120);
        // Everything else as it was, maker notes included.
        const std::set<std::string> changed{
            "Exif.Image.Software", "Exif.Photo.DateTimeDigitized", "Exif.Photo.PixelXDimension",
            "Exif.Photo.PixelYDimension", "Exif.Image.Orientation", "Exif.Image.XResolution",
            "Exif.Image.YResolution", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
            // Where a directory given a new entry now starts.
            "Exif.Image.ExifTag"};
        int compared = 0;
        // Every other tag, thumbnail tags excepted, must match the original; more than 20 compared
        // shows the comparison covered real metadata.
        for (const auto& [key, value] : old) {
            if (changed.count(key) || key.rfind("Exif.Thumbnail.", 0) == 0)
                continue;
            EXPECT_EQ(now_[key], value) << key;
            ++compared;
        }
        EXPECT_GT(compared, 20);
        // The saved file may add no tag beyond the changed set and the thumbnail ones.
        for (const auto& [key, value] : now_)
            EXPECT_TRUE(old.count(key) || changed.count(key) ||
                        key.rfind("Exif.Thumbnail.", 0) == 0)
                << "added " << key;
        // Both files are removed so the next fixture is written under the same names.
        QFile::remove(original);
        QFile::remove(target);
    }
}

TEST_F(PhotoSaveTest, FormatsWithoutMetadataAreSavedWithANote)
{
    const QString original = write("foto.jpg", FixtureBytes("Reagan.jpg"));
    const QImage picture = Solid(128, {40, 30});
    for (const char* name : {"a.bmp", "a.png", "a.tif", "a.ppm", "a.pdf", "a.webp", "a.ico",
                             "a.gif", "a.pcx", "a.tga", "a.jp2", "a.j2k", "a.eps"}) {
        SaveSettings settings;
        settings.formatIndex = SaveFormatOfFile(name);
        ASSERT_GE(settings.formatIndex, 0) << name;
        const SaveOutcome outcome =
            SaveEditedPhoto(picture, path(name), settings, original, "Vevez", QDateTime());
        ASSERT_TRUE(outcome.saved) << name << outcome.error.toStdString();
        const bool holds = SaveFormats()[settings.formatIndex].holdsMetadata;
        EXPECT_EQ(outcome.metadataCarried, holds) << name;
        // The note is empty exactly when the format holds metadata and the metadata was carried.
        EXPECT_EQ(outcome.metadataNote.isEmpty(), holds) << name;
        EXPECT_GT(QFileInfo(path(name)).size(), 0) << name;
    }
    // One format read back for its size.
    const QImage back = QImageReader(path("a.png")).read();
    EXPECT_EQ(back.size(), QSize(40, 30));
}

TEST_F(PhotoSaveTest, AnUnwritableFolderLeavesNothing)
{
    const QString original = write("foto.jpg", FixtureBytes("Reagan.jpg"));
    SaveSettings settings;
    // The folders on the target path do not exist.
    const SaveOutcome outcome = SaveEditedPhoto(Solid(1), path("nao/existe/x.jpg"), settings,
                                                original, "Vevez", QDateTime());
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.error.startsWith("Não foi possível gravar a foto"));
}

class PhotoSaveDiskFull : public FullDiskTest
{
};

TEST_F(PhotoSaveDiskFull, AFullDiskLeavesTheOriginalAndNoPartialFile)
{
    const QString original = put("foto.jpg", FixtureBytes("Reagan.jpg"));
    const QByteArray before = read(original);
    fill();
    SaveSettings settings;
    const QImage big = Solid(7, {800, 600});
    // The save goes over the original itself on the full disk; failing, it must leave the
    // original's bytes and only two files, hidden ones counted.
    const SaveOutcome outcome =
        SaveEditedPhoto(big, original, settings, original, "Vevez", QDateTime::currentDateTime());
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.error.contains("cheio")) << outcome.error.toStdString();
    EXPECT_EQ(read(original), before);
    EXPECT_EQ(QDir(mDisk.root()).entryList(QDir::Files | QDir::Hidden).size(), 2); // photo, filler
}

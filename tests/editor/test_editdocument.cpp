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

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace vevez::editor;

namespace {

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

QByteArray Fixture(const char* name)
{
    QFile in(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Every EXIF, IPTC and XMP value of a file, by key (thumbnail bytes left out).
std::map<std::string, std::string> Tags(const QString& file)
{
    std::map<std::string, std::string> tags;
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
    EXPECT_EQ(doc.addLayer(upper), 1);
    EXPECT_FALSE(doc.canUndo());
    doc.apply(Solid(51));
    doc.setCurrentLayer(0);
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
    EXPECT_NEAR(qRed(seen.pixel(3, 4)), 128, 2);
    doc.layer(1).visible = false;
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
    QTemporaryDir spill;
    const QSize size(200, 100); // 80 000 bytes a snapshot
    EditDocument doc(spill.path(), 200000);
    doc.loadPhoto(Solid(0, size));
    for (int v = 1; v <= 8; ++v)
        doc.apply(Solid(v, size));
    EXPECT_LE(doc.memoryBytes(), 200000);
    EXPECT_GE(doc.spilledBytes(), 5 * 80000);
    for (int v = 7; v >= 0; --v) {
        ASSERT_TRUE(doc.undo());
        ASSERT_EQ(ValueOf(doc), v);
        ASSERT_EQ(doc.image().size(), size);
    }
    for (int v = 1; v <= 8; ++v) {
        ASSERT_TRUE(doc.redo());
        ASSERT_EQ(ValueOf(doc), v);
    }
}

TEST(EditorRules, NumberFieldsAreReadAsTheyShould)
{
    EXPECT_EQ(ReadWholeOr(" 60 ", 0), 60);
    EXPECT_EQ(ReadWholeOr("6x", 0), 0);
    EXPECT_EQ(ReadWholeOr("", -1), -1);
    EXPECT_EQ(ReadWholeOr("2.5", -1), -1);
    const struct
    {
        const char* text;
        std::optional<double> value;
    } decimals[] = {{"1", 1.0},
                    {"1.8", 1.8},
                    {"0,99", 0.99},
                    {",5", 0.5},
                    {"-2.5", -2.5},
                    {"abc", std::nullopt},
                    {"1.2.3", std::nullopt},
                    {"", std::nullopt},
                    {"1,000.5", std::nullopt}};
    for (const auto& d : decimals)
        EXPECT_EQ(ReadDecimal(d.text), d.value) << d.text;
    EXPECT_EQ(ReadDecimalOrZero("x"), 0.0);
    for (const char* good : {"360", "-360", "0", "45"})
        EXPECT_TRUE(ReadRotationDegrees(good).has_value()) << good;
    for (const char* bad : {"361", "999", "-361", "abc", "1.5"})
        EXPECT_FALSE(ReadRotationDegrees(bad).has_value()) << bad;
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
        {"IMG_0001.JPG", "IMG_0001_1", "JPEG", "JPG"}, {"scan.tiff", "scan_1", "TIFF", "TIFF"},
        {"pic.xyz", "pic_1", "JPEG", "JPG"},           {"a.b.jpg", "a_1", "JPEG", "JPG"},
        {"logo.png", "logo_1", "PNG", "PNG"},          {"anim.gif", "anim_1", "JPEG", "JPG"},
        {"Canon.CR2", "Canon_1", "JPEG", "JPG"},       {"semponto", "semponto_1", "JPEG", "JPG"},
    };
    for (const auto& c : cases) {
        const SaveProposal p = ProposeSave(c.photo);
        EXPECT_EQ(p.baseName, c.base) << c.photo;
        EXPECT_STREQ(SaveFormats()[p.formatIndex].name, c.format) << c.photo;
        EXPECT_EQ(p.extension, c.extension) << c.photo;
    }
    const int png = SaveFormatOfFile("x.png");
    EXPECT_EQ(FileNameWithExtension("/f/novo", png), "/f/novo.png");
    EXPECT_EQ(FileNameWithExtension("/f/novo.jpg", png), "/f/novo.jpg");
    EXPECT_EQ(ProportionCaption(4000.0 / 3000.0), "Manter proporção de (1/1.33)");
    EXPECT_EQ(ProportionCaption(2.0), "Manter proporção de (1/2)");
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
        const QString original = write(QStringLiteral("IMG_0001.JPG"), Fixture(fixture));
        const QByteArray before = read(original);
        const QImage picture = QImageReader(original).read();
        ASSERT_FALSE(picture.isNull());
        const QImage edited = Crop(Negative(picture), QRect(0, 0, 100, 80));
        const QString target = path("IMG_0001_1.jpg");
        SaveSettings settings;
        settings.formatIndex = SaveFormatOfFile(target);
        settings.dpi = 72;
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
        for (const auto& [key, value] : old) {
            if (changed.count(key) || key.rfind("Exif.Thumbnail.", 0) == 0)
                continue;
            EXPECT_EQ(now_[key], value) << key;
            ++compared;
        }
        EXPECT_GT(compared, 20);
        for (const auto& [key, value] : now_)
            EXPECT_TRUE(old.count(key) || changed.count(key) ||
                        key.rfind("Exif.Thumbnail.", 0) == 0)
                << "added " << key;
        QFile::remove(original);
        QFile::remove(target);
    }
}

TEST_F(PhotoSaveTest, FormatsWithoutMetadataAreSavedWithANote)
{
    const QString original = write("foto.jpg", Fixture("Reagan.jpg"));
    const QImage picture = Solid(128, {40, 30});
    for (const char* name : {"a.bmp", "a.png", "a.tif", "a.ppm", "a.pdf", "a.webp", "a.ico"}) {
        SaveSettings settings;
        settings.formatIndex = SaveFormatOfFile(name);
        ASSERT_GE(settings.formatIndex, 0) << name;
        const SaveOutcome outcome =
            SaveEditedPhoto(picture, path(name), settings, original, "Vevez", QDateTime());
        ASSERT_TRUE(outcome.saved) << name << outcome.error.toStdString();
        const bool holds = SaveFormats()[settings.formatIndex].holdsMetadata;
        EXPECT_EQ(outcome.metadataCarried, holds) << name;
        EXPECT_EQ(outcome.metadataNote.isEmpty(), holds) << name;
        EXPECT_GT(QFileInfo(path(name)).size(), 0) << name;
    }
    const QImage back = QImageReader(path("a.png")).read();
    EXPECT_EQ(back.size(), QSize(40, 30));
}

TEST_F(PhotoSaveTest, AnUnwritableFolderLeavesNothing)
{
    const QString original = write("foto.jpg", Fixture("Reagan.jpg"));
    SaveSettings settings;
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
    const QString original = put("foto.jpg", Fixture("Reagan.jpg"));
    const QByteArray before = read(original);
    fill();
    SaveSettings settings;
    const QImage big = Solid(7, {800, 600});
    const SaveOutcome outcome =
        SaveEditedPhoto(big, original, settings, original, "Vevez", QDateTime::currentDateTime());
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.error.contains("cheio")) << outcome.error.toStdString();
    EXPECT_EQ(read(original), before);
    EXPECT_EQ(QDir(mDisk.root()).entryList(QDir::Files | QDir::Hidden).size(), 2); // photo, filler
}

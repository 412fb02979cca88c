// Writing photo files: quarter turns and IPTC items, on copies of real camera files.

#include "browse/details/photodetails.h"
#include "catalogue/catalogue.h"
#include "catalogue/photometadata.h"
#include "platform/iptcwriter.h"
#include "platform/photorotation.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <numeric>
#include <set>
#include <sys/stat.h>

using vevez::platform::IptcOccurrence;
using vevez::platform::QuarterTurn;
using vevez::platform::ReadIptcOccurrences;
using vevez::platform::RotatePhotoFile;
using vevez::platform::WriteIptcItems;

namespace {

// Tests for turning photo files by quarter turns and writing their IPTC items, each run on a copy
// of a fixture placed in the test's temporary folder. Pixels are read either as stored or as shown
// upright after the orientation tag is applied, and turned pictures are compared by mean channel
// difference so that small JPEG resampling noise is tolerated. EXIF and XMP are read through exiv2
// into sorted key maps, so the state before and after a write can be compared key by key. A
// typical test copies a fixture, records a baseline, calls RotatePhotoFile, WriteIptcItems,
// SaveIptcCells or RotatePhotoAndIndex, and checks the pixels, the metadata and the files left in
// the folder. The full-disk test fills a scratch disk before writing, and the last tests check
// pure helpers: the histogram, the size lines, the column width and the splitting of IPTC cells.
QString Fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
}

// The stored pixels, not turned by the orientation tag.
QImage RawPixels(const QString& file)
{
    QImageReader reader(file);
    // With auto-transform off, a change here can only come from rewritten pixel data, never from a
    // changed orientation tag.
    reader.setAutoTransform(false);
    // Converting to RGB32 lets MeanDifference read scanlines as QRgb, and makes QImage equality
    // compare images of the same format.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Applies the orientation tag, so the result is the picture as a viewer would show it.
QImage UprightPixels(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel; JPEG chroma upsampling differs slightly once
// the blocks have moved, so turned pictures are compared with a small tolerance.
double MeanDifference(const QImage& a, const QImage& b)
{
    // A size mismatch or a null image returns 255, the largest possible per-channel difference, so
    // every tolerance check fails.
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading lines as QRgb assumes 32-bit pixels, which RawPixels and UprightPixels produce.
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x])) +
                   std::abs(qBlue(la[x]) - qBlue(lb[x]));
        }
    }
    // Divides by three channels times the pixel count: a 2x1 image whose only difference is 3 in
    // one red value gives 3 / 6 = 0.5.
    return sum / (3.0 * a.width() * a.height());
}

// The EXIF values a user cares about: offsets move whenever a block is rewritten, a
// TIFF keeps its IPTC inside the EXIF, and exiv2 drops TIFF structure tags from JPEGs.
std::map<std::string, std::string> ExifOf(const QString& file)
{
    // These keys hold offsets, structure, or IPTC and XMP blocks stored inside the EXIF, so they
    // change with any rewrite even when the user's values stay the same.
    static const std::set<std::string> kVolatile = {
        "Exif.Image.ExifTag",  "Exif.Image.GPSTag",       "Exif.Photo.InteroperabilityTag",
        "Exif.Image.IPTCNAA",  "Exif.Image.StripOffsets", "Exif.Image.PhotometricInterpretation",
        "Exif.Image.XMLPacket"};
    std::map<std::string, std::string> values;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
    image->readMetadata();
    for (const auto& datum : image->exifData()) {
        // Thumbnail (IFD1) entries are also left out, because a rewrite may regenerate the
        // embedded preview.
        if (datum.groupName() != "Thumbnail" && !kVolatile.count(datum.key()))
            values[datum.key()] = datum.toString();
    }
    return values;
}

// The keys whose values differ, for readable failures (values can be kilobytes long).
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b)
{
    // Keys that are in a but missing from b or different there come first, in the map's sorted
    // order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || it->second != value)
            keys.push_back(key);
    }
    // A second pass adds keys found only in b, so a tag gained by a write shows up as well.
    for (const auto& [key, value] : b) {
        if (!a.count(key))
            keys.push_back(key);
    }
    return keys;
}

// XMP properties that mirror IPTC items (IPTC Core), which follow an IPTC save.
const std::set<std::string> kIptcMirrors = {"Xmp.dc.title",
                                            "Xmp.dc.description",
                                            "Xmp.dc.subject",
                                            "Xmp.dc.creator",
                                            "Xmp.dc.rights",
                                            "Xmp.photoshop.Urgency",
                                            "Xmp.photoshop.Category",
                                            "Xmp.photoshop.SupplementalCategories",
                                            "Xmp.photoshop.Instructions",
                                            "Xmp.photoshop.AuthorsPosition",
                                            "Xmp.photoshop.City",
                                            "Xmp.photoshop.State",
                                            "Xmp.photoshop.Country",
                                            "Xmp.iptc.CountryCode",
                                            "Xmp.photoshop.TransmissionReference",
                                            "Xmp.photoshop.Credit",
                                            "Xmp.photoshop.Source",
                                            "Xmp.photoshop.CaptionWriter",
                                            "Xmp.photoshop.DateCreated"};

// Flattens XMP into key and text pairs, which lets the test compare the properties left out of
// kIptcMirrors one by one.
std::map<std::string, std::string> XmpOf(const Exiv2::XmpData& xmp)
{
    std::map<std::string, std::string> values;
    for (const auto& datum : xmp)
        values[datum.key()] = datum.toString();
    return values;
}

// An absent key gives an empty string, so the check fails by comparison instead of throwing from
// at().
std::string ExifValue(const QString& file, const char* key)
{
    const auto values = ExifOf(file);
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

QImage Turned(const QImage& picture, QuarterTurn turn)
{
    // Right maps to +90, which is clockwise in Qt's y-down coordinates, and Left maps to -90.
    return picture.transformed(QTransform().rotate(turn == QuarterTurn::Right ? 90 : -90));
}

class PhotoFilesTest : public TempDirTest
{
protected:
    QString copy(const char* fixture, const QString& name = {})
    {
        // Without a name the copy keeps the fixture's file name.
        return write(name.isEmpty() ? QLatin1String(fixture) : name, read(Fixture(fixture)));
    }
};

using PhotoFullDiskTest = FullDiskTest;

} // namespace

TEST_F(PhotoFilesTest, FourLosslessQuarterTurnsGiveBackTheSamePixelsAndKeepTheExif)
{
    const QString file = copy("iphone_hdr_NO.jpg");
    const QImage before = RawPixels(file);
    const auto exifBefore = ExifOf(file);
    ASSERT_FALSE(before.isNull());

    QString error;
    ASSERT_TRUE(RotatePhotoFile(file, QuarterTurn::Right, &error)) << error.toStdString();
    const QImage once = RawPixels(file);
    // A quarter turn swaps width and height.
    EXPECT_EQ(once.size(), before.size().transposed());
    // Below 1.0 on average: JPEG blocks moved without re-encoding should match the turned picture
    // almost exactly.
    EXPECT_LT(MeanDifference(once, Turned(before, QuarterTurn::Right)), 1.0);
    EXPECT_EQ(ExifValue(file, "Exif.Image.Make"), exifBefore.at("Exif.Image.Make"));
    // The stored pixel dimensions must be swapped as well: the new X must equal the old Y.
    EXPECT_EQ(ExifValue(file, "Exif.Photo.PixelXDimension"),
              exifBefore.at("Exif.Photo.PixelYDimension"));

    // Three more right turns make four, a full circle.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(RotatePhotoFile(file, QuarterTurn::Right, &error)) << error.toStdString();
    // Exact equality, with no tolerance: a lossless turn applied four times must give back every
    // stored pixel.
    EXPECT_EQ(RawPixels(file), before);
    EXPECT_EQ(Differences(ExifOf(file), exifBefore), std::vector<std::string>{});
}

// The user turns what they see: the stored pixels end up upright and the tag says 1.
TEST_F(PhotoFilesTest, TurnFollowsTheOrientationTagAndLeavesItAtOne)
{
    struct Case
    {
        QuarterTurn turn;
        bool rawUnchanged; // orientation 6 turned left is the stored picture itself
    };
    // Each case starts from a fresh copy, so the second turn never sees the first turn's output.
    for (const Case& c : {Case{QuarterTurn::Left, true}, Case{QuarterTurn::Right, false}}) {
        const QString file = copy("canon_hdr_NO.jpg", QStringLiteral("canon.jpg"));
        // With tag 6 the upright view is the stored picture turned right. A left turn therefore
        // cancels it and only the tag needs to change, while a right turn must rewrite the stored
        // pixels.
        ASSERT_EQ(ExifValue(file, "Exif.Image.Orientation"), "6");
        const QImage raw = RawPixels(file);
        const QImage upright = UprightPixels(file);
        QString error;
        ASSERT_TRUE(RotatePhotoFile(file, c.turn, &error)) << error.toStdString();
        EXPECT_EQ(ExifValue(file, "Exif.Image.Orientation"), "1");
        // What the user sees after the turn must equal what they saw before, turned the same way.
        EXPECT_LT(MeanDifference(UprightPixels(file), Turned(upright, c.turn)), 1.0);
        if (c.rawUnchanged)
            EXPECT_EQ(RawPixels(file), raw);
    }
}

// 200x130 is not a whole number of JPEG blocks: every pixel is kept by re-encoding.
// The TIFF is rewritten whole. Both keep EXIF, IPTC and XMP.
TEST_F(PhotoFilesTest, PicturesThatCannotTurnLosslesslyAreRewrittenWithTheirMetadata)
{
    // Both fixtures are 200x130, and the JPEG cannot be turned block by block.
    for (const char* fixture : {"Reagan.jpg", "Reagan.tiff"}) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const QImage upright = UprightPixels(file);
        const auto iptcBefore = ReadIptcOccurrences(file);
        ASSERT_FALSE(iptcBefore.isEmpty());
        QString error;
        ASSERT_TRUE(RotatePhotoFile(file, QuarterTurn::Left, &error)) << error.toStdString();
        const QImage after = UprightPixels(file);
        // A left turn of 200x130 gives 130x200.
        EXPECT_EQ(after.size(), QSize(130, 200));
        // The tolerance is looser than in the lossless tests (3.0 instead of 1.0) because the
        // pixels are encoded again.
        EXPECT_LT(MeanDifference(after, Turned(upright, QuarterTurn::Left)), 3.0);
        EXPECT_EQ(ExifValue(file, "Exif.Image.Model"), "NIKON D1X");
        // Only the number of IPTC items is compared, so a lost item would fail the check.
        EXPECT_EQ(ReadIptcOccurrences(file).size(), iptcBefore.size());
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        image->readMetadata();
        EXPECT_FALSE(image->xmpData().empty());
    }
}

// Every failure leaves the photo byte for byte as it was, with a message that says so.
TEST_F(PhotoFilesTest, FailedTurnsAndIptcSavesLeaveTheFileUntouched)
{
    // The fixture cannot be parsed, so the turn must fail before anything is written.
    const QString file = copy("IMGP0006-min.jpg"); // EXIF that cannot be parsed, no image data
    const QByteArray before = read(file);
    QString error;
    EXPECT_FALSE(RotatePhotoFile(file, QuarterTurn::Right, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Não foi possível rodar"))) << error.toStdString();
    EXPECT_EQ(read(file), before);
    // Hidden files are counted too, so a temporary file of any name left behind would raise the
    // count above one.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no leftovers";

    // A path that no longer exists gets its own message.
    EXPECT_FALSE(RotatePhotoFile(path(QStringLiteral("gone.jpg")), QuarterTurn::Left, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("já não existe")));
    // A path that exists but is not an image must also make the IPTC write fail.
    EXPECT_FALSE(
        WriteIptcItems(QStringLiteral("/proc/version"), {25}, {{25, QStringLiteral("x")}}, &error));
}

// The replacement is written under a short temporary name, so a photo whose name already
// fills the file-name limit can still be turned and captioned.
TEST_F(PhotoFilesTest, PhotosWithTheLongestNamesCanBeRewritten)
{
    // 250 characters plus ".jpg" gives 254, one below the 255-byte name limit common on Linux file
    // systems, so a name made by adding even two characters to this one would be refused.
    const QString file = copy("exiv2-bug501.jpg", QString(250, u'f') + QStringLiteral(".jpg"));
    QString error;
    EXPECT_TRUE(RotatePhotoFile(file, QuarterTurn::Right, &error)) << error.toStdString();
    EXPECT_TRUE(WriteIptcItems(file, {25}, {{25, QStringLiteral("x")}}, &error))
        << error.toStdString();
    // After a turn and an IPTC write, only the photo remains in the folder.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A full disk used to leave small photos empty: the original must stay whole, keep its
// permissions, and the message must say why.
TEST_F(PhotoFullDiskTest, FullDiskLeavesSmallPhotosWholeAndSaysWhy)
{
    // The photo sits on the scratch disk and is made read-only (0444), so the test can check that
    // a rewrite keeps its permissions.
    const QString file =
        put(QStringLiteral("small.jpg"), read(Fixture("exiv2-canon-powershot-s40-preview1.jpg")));
    ::chmod(QFile::encodeName(file).constData(), 0444);
    const QByteArray before = read(file);
    // The photo must be under 8 KiB, the case the comment above names.
    ASSERT_LT(before.size(), 8 * 1024);
    // From here on, every write to the scratch disk should fail for lack of room.
    fill();

    QString error;
    EXPECT_FALSE(RotatePhotoFile(file, QuarterTurn::Right, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("o disco está cheio"))) << error.toStdString();
    EXPECT_EQ(read(file), before);
    error.clear();
    EXPECT_FALSE(WriteIptcItems(file, {120}, {{120, QStringLiteral("Legenda")}}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("o disco está cheio"))) << error.toStdString();
    EXPECT_EQ(read(file), before);
    // Two files, hidden ones included: the photo and the filler. Neither failed write may leave a
    // temporary file beside them.
    EXPECT_EQ(QDir(mDisk.root()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Once there is room again the turn succeeds and the photo stays read-only.
    QFile::remove(path(QStringLiteral("filler")));
    // With the filler removed there is room again, so the same turn must now succeed.
    ASSERT_TRUE(RotatePhotoFile(file, QuarterTurn::Right, &error)) << error.toStdString();
    EXPECT_NE(read(file), before);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, and all of them
    // must still be exactly 0444.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST_F(PhotoFilesTest, IptcRoundTripKeepsEveryOtherBlockAndThePixels)
{
    for (const char* fixture : {"IPTC.jpg", "Reagan.jpg", "Reagan.tiff"}) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const QImage pixels = RawPixels(file);
        const auto exif = ExifOf(file);
        auto before = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        before->readMetadata();
        const std::string xmp = before->xmpPacket();
        const auto xmpBefore = XmpOf(before->xmpData());

        // The list has one cell per entry of kIptcItems. Indices 0, 1, 2 and 8 are the items named
        // on each line, and every other cell stays empty.
        QStringList cells(int(vevez::kIptcItems.size()));
        cells[0] = QStringLiteral("Férias em Évora");                // Object name
        cells[1] = QStringLiteral("Ao fim da tarde; com a família"); // Caption: not split
        cells[2] = QStringLiteral("a; ;b");                          // Keywords: two items
        cells[8] = QStringLiteral("  Lisboa ");                      // City, trimmed
        QString error;
        // The cells are saved through the same path the details panel uses.
        ASSERT_TRUE(vevez::SaveIptcCells(file, cells, &error)) << error.toStdString();

        // Read back by exiv2 itself...
        auto after = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        after->readMetadata();
        std::vector<std::string> keywords;
        for (const auto& datum : after->iptcData()) {
            if (datum.key() == "Iptc.Application2.Keywords")
                keywords.push_back(datum.toString());
        }
        // "a; ;b" is split on ';', each part trimmed and blank parts dropped, which leaves two
        // keyword items.
        EXPECT_EQ(keywords, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(after->iptcData()["Iptc.Application2.City"].toString(), "Lisboa");
        EXPECT_EQ(after->iptcData()["Iptc.Application2.ObjectName"].toString(), "Férias em Évora");
        // The envelope item that declares the block's text encoding must be written with the other
        // items.
        EXPECT_EQ(after->iptcData()["Iptc.Envelope.CharacterSet"].toString(), "\x1b%G");
        // ... and by the program, item by item.
        const auto items = ReadIptcOccurrences(file);
        QStringList captions, others;
        for (const IptcOccurrence& item : items) {
            // Dataset 120 is the caption, which must come back as one item with its ';' kept.
            if (item.dataset == 120)
                captions << item.text;
            // Items 80, 116 and 101 belong to cells left empty, so none of them may remain after
            // the save.
            if (item.dataset == 80 || item.dataset == 116 || item.dataset == 101)
                others << item.text;
        }
        EXPECT_EQ(captions, QStringList{cells[1]});
        EXPECT_TRUE(others.isEmpty()) << "cleared cells remove their items";

        // Exact pixel equality: an IPTC save must not re-encode the image.
        EXPECT_EQ(RawPixels(file), pixels);
        EXPECT_EQ(Differences(ExifOf(file), exif), std::vector<std::string>{});
        // The XMP mirrors of the edited items say the same as the IPTC; the others stay.
        const auto xmpAfter = XmpOf(after->xmpData());
        // A missing property reads as "(none)", so a failure prints a readable marker instead of
        // an empty string.
        const auto value = [&](const char* key) {
            const auto it = xmpAfter.find(key);
            return it == xmpAfter.end() ? std::string("(none)") : it->second;
        };
        // exiv2 prints language-alternative values with their lang qualifier first.
        EXPECT_EQ(value("Xmp.dc.description"), "lang=\"x-default\" " + cells[1].toStdString());
        EXPECT_EQ(value("Xmp.dc.title"), "lang=\"x-default\" Férias em Évora");
        // The bag of keywords is printed joined by ", ".
        EXPECT_EQ(value("Xmp.dc.subject"), "a, b");
        EXPECT_EQ(value("Xmp.photoshop.City"), "Lisboa");
        // The by-line cell is empty, so its XMP mirror dc:creator must be removed along with the
        // IPTC item.
        EXPECT_EQ(value("Xmp.dc.creator"), "(none)") << "cleared by-line";
        // Every property outside kIptcMirrors must keep its value from before the save.
        for (const auto& [key, text] : xmpBefore) {
            if (!kIptcMirrors.count(key))
                EXPECT_EQ(value(key.c_str()), text) << key;
        }
    }
}

// An old file with undeclared Latin-1 text keeps reading right once UTF-8 is declared.
TEST_F(PhotoFilesTest, KeptLatin1ItemsAreConvertedWhenTheBlockBecomesUtf8)
{
    const QString file = copy("exiv2-bug501.jpg");
    auto hasCity = [](const QList<IptcOccurrence>& items, const QString& city) {
        return std::any_of(items.begin(), items.end(), [&](const IptcOccurrence& item) {
            // hasCity looks for a dataset 90 item whose decoded text equals the given city.
            return item.dataset == 90 && item.text == city;
        });
    };
    ASSERT_TRUE(hasCity(ReadIptcOccurrences(file), QStringLiteral("Göteborg")));
    QString error;
    // Only the keywords are managed here: the city must survive as it reads.
    ASSERT_TRUE(WriteIptcItems(file, {25}, {{25, QStringLiteral("Suécia")}}, &error))
        << error.toStdString();
    // The untouched city must still decode to the same text after the block is rewritten.
    EXPECT_TRUE(hasCity(ReadIptcOccurrences(file), QStringLiteral("Göteborg")));
}

TEST(DetailsLogic, HistogramOfAKnownPicture)
{
    // 60 pure red pixels and 40 of (0, 128, 255).
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 255));
    // i % 10 and i / 10 cover the first six rows, 60 pixels in all; the other 40 keep the fill
    // colour.
    for (int i = 0; i < 60; ++i)
        picture.setPixel(i % 10, i / 10, qRgb(255, 0, 0));
    const vevez::Histogram h = vevez::HistogramOf(picture);
    EXPECT_EQ(h.red[255], 60u);
    EXPECT_EQ(h.red[0], 40u);
    EXPECT_EQ(h.green[0], 60u);
    EXPECT_EQ(h.green[128], 40u);
    EXPECT_EQ(h.blue[0], 60u);
    EXPECT_EQ(h.blue[255], 40u);
    // The peak is 60, the largest bin count in any of the three channels here.
    EXPECT_EQ(h.peak(), 60u);
    // The green bins add up to 100, one per pixel of the 10x10 picture.
    EXPECT_EQ(std::accumulate(h.green.begin(), h.green.end(), 0u), 100u);
    // A null image leaves every bin at zero, so its peak is 0.
    EXPECT_EQ(vevez::HistogramOf(QImage()).peak(), 0u);
}

TEST(DetailsLogic, SizeLinesColumnWidthAndIptcCells)
{
    // 38376 / 1024 = 37.48, shown with one decimal as 37.5.
    EXPECT_EQ(vevez::FileSizeLine(38376), QStringLiteral("37.5Kb"));
    // 1957448 / 1048576 = 1.87, shown as 1.9 megabytes.
    EXPECT_EQ(vevez::FileSizeLine(1957448), QStringLiteral("1.9Mb"));
    // A negative size gives an empty line.
    EXPECT_EQ(vevez::FileSizeLine(-1), QString());
    // The full line joins width x height, dpi and the size line with " / ".
    EXPECT_EQ(vevez::FullSizeLine(3264, 2448, 72, 1957448),
              QStringLiteral("3264x2448 / 72dpi / 1.9Mb"));
    // Only "340" is taken as a width; an empty string, text that is not a number and a value as
    // small as 5 all fall back to 260.
    for (const auto& [text, width] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("340"), 340},
                                              {QString(), 260},
                                              {QStringLiteral("abc"), 260},
                                              {QStringLiteral("5"), 260}}) {
        EXPECT_EQ(vevez::MetadataColumnWidth(text), width) << text.toStdString();
    }
    // JPEG and TIFF paths are returned unchanged whatever the case of the extension, and a PNG
    // gives an empty path.
    EXPECT_EQ(vevez::IptcFileFor(QStringLiteral("/f/a.JPG")), QStringLiteral("/f/a.JPG"));
    EXPECT_EQ(vevez::IptcFileFor(QStringLiteral("/f/a.tiff")), QStringLiteral("/f/a.tiff"));
    EXPECT_EQ(vevez::IptcFileFor(QStringLiteral("/f/a.png")), QString());

    QStringList cells(int(vevez::kIptcItems.size()));
    cells[2] = QStringLiteral("a; ;b");      // Keywords (repeatable)
    cells[1] = QStringLiteral("Sol; mar");   // Caption (single): kept whole
    cells[6] = QStringLiteral(" Ana ;Rui;"); // By-line (repeatable)
    // Spaces alone count as empty, so this cell produces no item.
    cells[8] = QStringLiteral("   ");        // City: blank, no item
    QStringList got;
    for (const IptcOccurrence& item : vevez::IptcOccurrencesFromCells(cells))
        got << QString::number(item.dataset) + u'=' + item.text;
    // Items come out in cell order (caption, keywords, by-line), each repeatable cell split and
    // trimmed, and the trailing ';' after "Rui" adds nothing.
    EXPECT_EQ(got, (QStringList{QStringLiteral("120=Sol; mar"), QStringLiteral("25=a"),
                                QStringLiteral("25=b"), QStringLiteral("80=Ana"),
                                QStringLiteral("80=Rui")}));
}

// A turn brings the index row along: thumbnail turned, time and size of the new file,
// pixel dimensions swapped, orientation 1.
TEST_F(PhotoFilesTest, TurnUpdatesTheIndexRow)
{
    vevez::Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(path(QStringLiteral("vevez.db")), &error));
    const QString file = copy("iphone_hdr_NO.jpg");
    // A 160x120 landscape thumbnail, so after the turn it should read back as 120x160.
    QImage thumb(160, 120, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "JPEG");
    const QFileInfo info(file);
    // The row starts with the time "old" and size 1, values the turn must replace with those of
    // the new file.
    ASSERT_TRUE(
        vevez::Exec(catalogue.database(),
                    QStringLiteral("INSERT INTO AuxThumb (path, file, time, size, thumb,"
                                   " EXIF_Orientation, EXIF_ExifImageWidth,"
                                   " EXIF_ExifImageHeight) VALUES (?, ?, ?, ?, ?, 1, 3264, 2448)"),
                    {info.absolutePath(), info.fileName(), QStringLiteral("old"), 1, jpeg}));

    // A left turn on this photo must swap the dimensions stored in the row.
    ASSERT_TRUE(vevez::RotatePhotoAndIndex(catalogue.database(), file, QuarterTurn::Left, &error))
        << error.toStdString();
    QSqlQuery row =
        vevez::RunQuery(catalogue.database(),
                        QStringLiteral("SELECT thumb, time, size, EXIF_Orientation,"
                                       " EXIF_ExifImageWidth, EXIF_ExifImageHeight FROM AuxThumb"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(QImage::fromData(row.value(0).toByteArray()).size(), QSize(120, 160));
    // The time is compared in the catalogue's own text form of the new modification time.
    EXPECT_EQ(row.value(1).toString(), vevez::FileTimeText(QFileInfo(file).lastModified()));
    EXPECT_EQ(row.value(2).toLongLong(), QFileInfo(file).size());
    EXPECT_EQ(row.value(3).toInt(), 1);
    // Width and height are swapped from 3264x2448.
    EXPECT_EQ(row.value(4).toInt(), 2448);
    EXPECT_EQ(row.value(5).toInt(), 3264);
}

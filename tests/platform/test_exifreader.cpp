/*
 * Checks the metadata reader against fixture images: EXIF tags looked up by number together with
 * the directory they came from, IPTC datasets kept as raw bytes, embedded previews returned byte
 * for byte with their size, and unreadable or damaged files reported rather than thrown. Each call
 * to ReadFileMetadata names the parts it wants as a bitmask of kExifPart, kIptcPart and
 * kPreviewPart. One test rewrites tags in a temporary copy through exiv2 itself and reads them
 * back through the reader.
 */
#include "platform/exifreader.h"

#include "support/tempdir.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

namespace {

using namespace vevez::platform;

// Joins the fixture folder fixed at build time with a UTF-8 file name.
QString Fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// Gives the whole file, or an empty array when it cannot be opened, so a missing fixture fails the
// comparison instead of stopping the test.
QByteArray ReadAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TEST(ExifReader, ReadsTagsByNumberFromBothDirectories)
{
    QString error;
    const FileMetadata meta = ReadFileMetadata(Fixture("canon_hdr_NO.jpg"), kExifPart, &error);
    ASSERT_TRUE(meta.readable) << error.toStdString();
    EXPECT_EQ(meta.orientation, 6);
    // 0x010F is Make, which sits in the first image directory, so inExifIfd is false; 0x829A below
    // is ExposureTime, which sits in the Exif directory.
    const ExifTag* make = meta.findExif(0x010F);
    ASSERT_NE(make, nullptr);
    EXPECT_FALSE(make->inExifIfd);
    EXPECT_EQ(make->text, "Canon");
    const ExifTag* exposure = meta.findExif(0x829A);
    ASSERT_NE(exposure, nullptr);
    EXPECT_TRUE(exposure->inExifIfd);
    ASSERT_EQ(exposure->numbers.size(), 1);
    EXPECT_GT(exposure->numbers.first(), 0.0);
    const ExifTag* version = meta.findExif(0x9000); // UNDEFINED "0230"
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->kind, ExifTag::Kind::Bytes);
    EXPECT_TRUE(version->text.startsWith("02"));
}

TEST(ExifReader, KeepsEveryIptcOccurrenceUndecoded)
{
    const FileMetadata meta = ReadFileMetadata(Fixture("IPTC.jpg"), kIptcPart);
    ASSERT_TRUE(meta.readable);
    QList<QByteArray> keywords;
    for (const IptcDataset& item : meta.iptc) {
        // Record 2 dataset 25 holds IPTC keywords; each keyword is its own occurrence, and all
        // three must be kept.
        if (item.record == 2 && item.dataset == 25)
            keywords << item.bytes;
    }
    EXPECT_EQ(keywords.size(), 3);

    // Latin-1 bytes stay as they are; decoding belongs to the caller.
    const FileMetadata latin = ReadFileMetadata(Fixture("exiv2-bug501.jpg"), kIptcPart);
    bool found = false;
    for (const IptcDataset& item : latin.iptc) {
        if (item.record == 2 && item.dataset == 90) {
            EXPECT_EQ(item.bytes, QByteArray("G\xF6teborg"));
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(ExifReader, GivesTheEmbeddedPreviewByteForByte)
{
    QSize size;
    const QByteArray preview =
        ReadEmbeddedPreview(Fixture("exiv2-canon-powershot-s40.crw"), 0, &size);
    EXPECT_EQ(size, QSize(160, 120));
    EXPECT_EQ(preview, ReadAll(Fixture("exiv2-canon-powershot-s40-preview1.jpg")));
    // None as large as asked for.
    EXPECT_TRUE(ReadEmbeddedPreview(Fixture("exiv2-canon-powershot-s40.crw"), 161).isEmpty());
    const FileMetadata meta = ReadFileMetadata(Fixture("iphone_hdr_NO.jpg"), kPreviewPart);
    ASSERT_FALSE(meta.previews.isEmpty());
    EXPECT_EQ(meta.previews.first().size, QSize(160, 120));
}

class ExifReaderFiles : public TempDirTest
{
};

TEST_F(ExifReaderFiles, UnreadableFilesGiveAnEmptyResultAndAMessage)
{
    // An empty file, text under a .jpg name, a path that does not exist and an MP3 must each come
    // back unreadable, with no EXIF and with a message.
    for (const QString& file : {write("vazio.jpg", {}), write("texto.jpg", "nada"),
                                path("falta.jpg"), Fixture("MP3.mp3")}) {
        QString error;
        const FileMetadata meta = ReadFileMetadata(file, kExifPart | kIptcPart, &error);
        EXPECT_FALSE(meta.readable) << file.toStdString();
        EXPECT_FALSE(meta.hasExif());
        EXPECT_FALSE(error.isEmpty()) << file.toStdString();
    }
    // A damaged EXIF block: no exception escapes, whatever exiv2 makes of it.
    ReadFileMetadata(Fixture("IMGP0006-min.jpg"), kExifPart | kIptcPart | kPreviewPart);
    ReadEmbeddedPreview(Fixture("IMGP0006-min.jpg"), 0);
}

TEST_F(ExifReaderFiles, UnsignedRationalsKeepTheirUpperRange)
{
    // Cameras write 4294967295/1 as the subject distance "infinity"; a signed reading
    // turns it into -1. A signed rational keeps its sign.
    const QString file = path("infinito.jpg");
    ASSERT_TRUE(QFile::copy(Fixture("canon_hdr_NO.jpg"), file));
    {
        // The copy is rewritten through exiv2 inside its own block, so the image object is
        // destroyed before the reader opens the file.
        auto image = Exiv2::ImageFactory::open(file.toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Photo.SubjectDistance"] = Exiv2::URational(4294967295u, 1);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(3000000000u, 1000);
        exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
        image->writeMetadata();
    }
    const FileMetadata meta = ReadFileMetadata(file, kExifPart);
    ASSERT_TRUE(meta.readable);
    const struct
    {
        quint16 tag;
        double value;
    } cases[] = {{0x9206, 4294967295.0}, {0x920A, 3000000.0}, {0x9204, -2.0 / 3.0}};
    for (const auto& c : cases) {
        const ExifTag* tag = meta.findExif(c.tag);
        ASSERT_NE(tag, nullptr) << c.tag;
        ASSERT_EQ(tag->numbers.size(), 1) << c.tag;
        EXPECT_DOUBLE_EQ(tag->numbers.first(), c.value) << c.tag;
    }
}

} // namespace

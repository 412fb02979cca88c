/*
 * Tests for reading photo metadata and writing it to the catalogue. ReadPhotoMetadata turns the
 * fixture files into a record, and ExifDisplayValues turns that record into 42 grid strings, which
 * the tests look up by their names in kExifColumns. IPTC items are checked for how repeats are
 * joined and how text is decoded, partly on JPEGs built here byte by byte. FormatExposure and
 * ExifDateToDate are checked as plain conversions, and AddIndexRow is checked by reading AuxThumb
 * rows back from a fresh catalogue. Repeated reads on several threads and randomly damaged copies
 * of the fixtures check that reading always returns a record.
 */
#include "catalogue/catalogue.h"
#include "catalogue/photometadata.h"
#include "platform/imagereader.h"

#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace vevez;

QString Fixture(const char* name)
{
    // VEVEZ_FIXTURES_DIR is pasted in as a string literal at compile time, so the fixture folder
    // is fixed when the tests are built.
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// Searches kExifColumns for the name and returns its index. An unknown name records a test failure
// but still returns 0, so the caller goes on with column 0 instead of indexing out of range.
int Column(const char* name)
{
    for (std::size_t i = 0; i < kExifColumns.size(); ++i) {
        if (kExifColumns[i].name == name)
            return int(i);
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

QString Shown(const QStringList& values, const char* name)
{
    // QStringList::value gives an empty string for an index out of range, so a short list yields
    // "" instead of crashing.
    return values.value(Column(name));
}

// Values checked by hand against each file (exiv2 and ExifTool agree on all of them).
TEST(ReadPhotoMetadata, ReadsTheExifValuesTheCameraFilesHold)
{
    // An ISO of "-1" is what the grid shows when a file has no ISO value. Focal lengths are shown
    // unrounded: the Canon file gives 57.0190023752969, while the index row written from the same
    // file stores 57.
    const struct
    {
        const char* file;
        const char* make;
        const char* model;
        const char* dateTimeOriginal;
        const char* iso; // as the grid shows it
        const char* exposure;
        const char* fNumber;
        const char* orientation;
        const char* focalLength;
    } cases[] = {
        {"iphone_hdr_NO.jpg", "Apple", "iPhone 6", "2015:04:10 20:12:23", "32", "1/40 seconds",
         "2.2", "1", "4.15"},
        {"canon_hdr_NO.jpg", "Canon", "Canon PowerShot SX60 HS", "2015:02:09 22:47:44", "800",
         "1/50 seconds", "5.6", "6", "57.0190023752969"},
        {"exiv2-bug501.jpg", "Canon", "Canon EOS 350D DIGITAL", "2006:10:31 12:46:32", "400",
         "1/200 seconds", "6.3", "1", "100"},
        {"Reagan.jpg", "NIKON CORPORATION", "NIKON D1X", "2004:06:21 23:37:53", "-1",
         "1/125 seconds", "5", "1", "42"},
        {"Reagan.tiff", "NIKON CORPORATION", "NIKON D1X", "2004:06:21 23:37:53", "-1",
         "1/125 seconds", "5", "1", "42"},
        {"ReaganSmallPng.png", "NIKON CORPORATION", "NIKON D1X", "2004:06:21 23:37:53", "-1",
         "1/125 seconds", "5", "1", "42"},
        {"CanonRaw.cr2", "Canon", "Canon EOS 350D DIGITAL", "2005:08:03 18:59:18", "400",
         "1/10 seconds", "8", "1", "55"},
        {"exiv2-canon-powershot-s40.crw", "Canon", "Canon PowerShot S40", "2005:04:23 17:54:36",
         "-1", "1/10 seconds", "2.921836", "1", "0"},
        {"Nikon.nef", "NIKON CORPORATION", "NIKON D70", "2004:06:09 16:02:35", "200",
         "1/20 seconds", "3.5", "1", "18"},
        {"FujiFilm.raf", "FUJIFILM", "FinePix S5Pro", "2007:05:22 13:58:30", "100", "1/250 seconds",
         "8", "1", "70"},
        {"DNG.dng", "Canon", "Canon EOS 350D DIGITAL", "2005:08:03 18:59:18", "400", "1/10 seconds",
         "8", "1", "55"},
    };
    for (const auto& c : cases) {
        const PhotoMetadata meta = ReadPhotoMetadata(Fixture(c.file));
        ASSERT_TRUE(meta.hasExif) << c.file;
        const QStringList shown = ExifDisplayValues(meta);
        // Every file, whatever its format, must give exactly the 42 grid columns.
        ASSERT_EQ(shown.size(), 42);
        EXPECT_EQ(Shown(shown, "Make"), c.make) << c.file;
        EXPECT_EQ(Shown(shown, "Model"), c.model) << c.file;
        EXPECT_EQ(Shown(shown, "DateTimeOriginal"), c.dateTimeOriginal) << c.file;
        EXPECT_EQ(Shown(shown, "ISO"), c.iso) << c.file;
        EXPECT_EQ(Shown(shown, "ExposureTime"), c.exposure) << c.file;
        EXPECT_EQ(Shown(shown, "FNumber"), c.fNumber) << c.file;
        EXPECT_EQ(Shown(shown, "Orientation"), c.orientation) << c.file;
        EXPECT_EQ(Shown(shown, "FocalLength"), c.focalLength) << c.file;
    }
}

TEST(ReadPhotoMetadata, ShowsTheOtherKindsOfValuesAsTheGridDoes)
{
    const QStringList shown = ExifDisplayValues(ReadPhotoMetadata(Fixture("iphone_hdr_NO.jpg")));
    // Each kind of EXIF value has its own text form. Rationals print as numbers, ASCII as its
    // text, the version bytes as their characters, and integers as decimals.
    EXPECT_EQ(Shown(shown, "XResolution"), "72");
    EXPECT_EQ(Shown(shown, "Software"), "8.3");
    EXPECT_EQ(Shown(shown, "ExifVersion"), "0221");
    EXPECT_EQ(Shown(shown, "FlashPixVersion"), "0100");
    EXPECT_EQ(Shown(shown, "ExifImageWidth"), "3264");
    EXPECT_EQ(Shown(shown, "SceneType"), "1");       // one UNDEFINED byte
    EXPECT_EQ(Shown(shown, "ImageDescription"), ""); // missing text
    EXPECT_EQ(Shown(shown, "RelatedSoundFile"), "");
    EXPECT_EQ(Shown(shown, "FocalPlaneXResolution"), "0"); // missing real

    // No EXIF at all: nothing but the grid's defaults.
    const PhotoMetadata none = ReadPhotoMetadata(Fixture("exiv2-empty.jpg"));
    EXPECT_FALSE(none.hasExif);
    const QStringList empty = ExifDisplayValues(none);
    EXPECT_EQ(Shown(empty, "ISO"), "-1");
    EXPECT_EQ(Shown(empty, "ExposureTime"), "0/0 seconds");
    EXPECT_EQ(Shown(empty, "Make"), "");
}

TEST(ReadPhotoMetadata, JoinsEveryOccurrenceOfAnIptcItemAndDecodesItsText)
{
    // Finds the label's index in kIptcItems and returns meta.iptc at that index. An unknown label
    // gives "?", so a misspelt label fails the comparison instead of silently matching an empty
    // item.
    const auto item = [](const PhotoMetadata& meta, const char* label) {
        for (std::size_t i = 0; i < kIptcItems.size(); ++i) {
            if (QLatin1String(kIptcItems[i].label) == QLatin1String(label))
                return meta.iptc[i];
        }
        return QStringLiteral("?");
    };
    const PhotoMetadata iptc = ReadPhotoMetadata(Fixture("IPTC.jpg"));
    EXPECT_FALSE(iptc.hasExif);
    EXPECT_EQ(item(iptc, "Object name"), "Test IPTC picture");
    // Repeated datasets of one item are joined with "; " in file order.
    EXPECT_EQ(item(iptc, "Keywords"), "ExifTool; Test; IPTC");
    EXPECT_EQ(item(iptc, "City"), "Kingston");
    EXPECT_EQ(item(iptc, "Copyright Notice"), "Copyright 2004 Phil Harvey");
    EXPECT_EQ(item(iptc, "Supplemental Category"), "amazing; image; utilities");
    EXPECT_EQ(item(iptc, "Urgency"), "8");
    EXPECT_EQ(item(iptc, "Edit status"), ""); // not in the file

    // Latin-1 without a declared character set.
    const PhotoMetadata latin = ReadPhotoMetadata(Fixture("exiv2-bug501.jpg"));
    EXPECT_EQ(item(latin, "City"), QString::fromUtf8("Göteborg"));
    EXPECT_EQ(item(latin, "Caption/Abstract"), QString::fromUtf8("Porträtt på Eva"));
    EXPECT_EQ(item(latin, "Keywords"), "Eva; Gallery; Framkalla jul06 mamma");

    // Declared UTF-8 (its writer had already garbled the apostrophe into "í"); the
    // caption keeps its carriage return.
    const PhotoMetadata utf8 = ReadPhotoMetadata(Fixture("Reagan.jpg"));
    EXPECT_TRUE(item(utf8, "Caption/Abstract")
                    .startsWith(QString::fromUtf8("040621-N-6536T-062\rUSS Ronald Reagan")));
    EXPECT_TRUE(item(utf8, "Caption/Abstract").contains(QString::fromUtf8("The Navyís newest")));
    EXPECT_EQ(item(utf8, "By-line"), QString::fromUtf8("Photographerís Mate 3rd Class ("));
    // Nine "; " separators means ten keywords were read.
    EXPECT_EQ(item(utf8, "Keywords").count(QStringLiteral("; ")), 9);
}

// A JPEG carrying the given IPTC datasets in a Photoshop APP13 block, as editors write it.
QByteArray JpegWithIptc(const QList<std::tuple<int, int, QByteArray>>& datasets)
{
    // Writes v as two big-endian bytes. For example, 300 becomes 0x01 0x2C.
    const auto be16 = [](int v) {
        QByteArray b;
        return b.append(char(v >> 8)).append(char(v & 0xFF));
    };
    QByteArray iptc;
    // Each dataset is 0x1C, the record number, the dataset number, a two-byte length, and then the
    // bytes.
    for (const auto& [record, dataset, bytes] : datasets)
        iptc +=
            QByteArray("\x1C", 1) + char(record) + char(dataset) + be16(int(bytes.size())) + bytes;
    // This is a Photoshop image resource: "8BIM", the id 0x0404, and an empty name padded to two
    // bytes.
    QByteArray resource = QByteArray("8BIM\x04\x04\0\0", 8);
    // The four-byte resource size is written as a high half and a low half. A 70-byte block gives
    // 00 00 00 46. The data is then padded to an even length.
    resource += be16(int(iptc.size()) >> 16) + be16(int(iptc.size()) & 0xFFFF) + iptc;
    if (resource.size() % 2)
        resource += '\0';
    const QByteArray payload = QByteArray("Photoshop 3.0\0", 14) + resource;
    QFile in(Fixture("exiv2-empty.jpg"));
    in.open(QIODevice::ReadOnly);
    const QByteArray jpeg = in.readAll();
    // The APP13 segment (FF ED) is inserted right after the two-byte start marker of an EXIF-less
    // JPEG. Its length counts the two length bytes plus the payload, but not the marker.
    return jpeg.left(2) + "\xFF\xED" + be16(int(payload.size()) + 2) + payload + jpeg.mid(2);
}

class IptcText : public TempDirTest
{
};

TEST_F(IptcText, IsDecodedAsDeclaredOrAsItsBytesShow)
{
    // ESC % G is the escape code that declares UTF-8 when it is stored in dataset 1:90.
    const QByteArray utf8Declared("\x1B%G");
    const struct
    {
        const char* what;
        QByteArray charset;
        QByteArray bytes;
        const char* city;
    } cases[] = {
        {"declared UTF-8", utf8Declared, "S\xC3\xA3o Paulo", "São Paulo"},
        {"declared UTF-8 cut inside a letter", utf8Declared, "Jos\xC3\xA9 Ant\xC3", "José Ant"},
        {"declared UTF-8 that is not", utf8Declared, "Ol\xE1 mundo", "Olá mundo"},
        {"undeclared valid UTF-8", {}, "Bras\xC3\xADlia", "Brasília"},
        {"undeclared Latin-1", {}, "G\xF6teborg", "Göteborg"},
        {"undeclared Windows-1252", {}, "It\x92s \x80 5", "It’s € 5"},
    };
    // The charset dataset is added only when declared. The Keywords (2:25) datasets sit on either
    // side of Object name (2:5), so the joining must gather repeats that are not next to each
    // other.
    for (const auto& c : cases) {
        QList<std::tuple<int, int, QByteArray>> datasets;
        if (!c.charset.isEmpty())
            datasets << std::tuple{1, 90, c.charset};
        datasets << std::tuple{2, 0, QByteArray("\0\x02", 2)} << std::tuple{2, 90, c.bytes}
                 << std::tuple{2, 25, QByteArray("um")} << std::tuple{2, 5, QByteArray("t")}
                 << std::tuple{2, 25, QByteArray("dois")};
        // Each case overwrites the same iptc.jpg before reading it.
        const QString file = write("iptc.jpg", JpegWithIptc(datasets));
        const PhotoMetadata meta = ReadPhotoMetadata(file);
        EXPECT_EQ(meta.iptc[8], QString::fromUtf8(c.city)) << c.what; // "City"
        EXPECT_EQ(meta.iptc[2], "um; dois") << c.what;                // "Keywords"
        EXPECT_EQ(meta.iptc[0], "t") << c.what;                       // "Object name"
    }
}

// Zero, negative, and sub-microsecond times all show "0/0". Times under a second show as
// fractions: 1/60 shows as "1/50" and 0.4 as "2/5". Times of a second or more show as whole
// numbers, so 2.4 becomes "2".
TEST(FormatExposure, ShowsShutterTimesAsPhotographersWriteThem)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0.004, "1/250"},   {0.008, "1/125"}, {0.5, "1/2"},       {2.4, "2"},
        {1.0, "1"},         {0, "0/0"},       {-1, "0/0"},        {1.0 / 60, "1/50"},
        {1.0 / 30, "1/30"}, {0.4, "2/5"},     {0.6, "3/5"},       {0.8, "4/5"},
        {0.025, "1/40"},    {30.0, "30"},     {0.0000001, "0/0"}, // below a millionth of a second
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExposure(c.seconds), c.text) << c.seconds;
}

TEST(ExifDateToDate, TakesTheDayAndFallsBackToNow)
{
    // Only the date part is compared. A date without a time still parses.
    EXPECT_EQ(ExifDateToDate("2015:04:10 20:12:23").date(), QDate(2015, 4, 10));
    EXPECT_EQ(ExifDateToDate("2004:02:29").date(), QDate(2004, 2, 29));
    const QDate today = QDate::currentDate();
    // Bad inputs: an all-zero date, an empty or blank string, 29 February in the non-leap year
    // 2005, plain text, and a dashed date with month 13. Each must give the current date instead.
    for (const char* bad :
         {"0000:00:00 00:00:00", "", "    :  :   ", "2005:02:29 10:00:00", "nada", "2015-13-01"}) {
        const QDate date = ExifDateToDate(bad).date();
        // Around midnight the day may turn between the two readings.
        EXPECT_TRUE(date == today || date == today.addDays(1)) << bad;
    }
}

class IndexRow : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path("catalogo.db"), &error)) << error.toStdString();
    }

    // Looks the row up by file name alone. EXPECT rather than ASSERT is used, so a missing row
    // gives an empty record, and the later value checks fail too.
    QSqlRecord Row(const QString& file)
    {
        QSqlQuery query = RunQuery(mCatalogue.database(),
                                   QStringLiteral("SELECT * FROM AuxThumb WHERE file = ?"), {file});
        EXPECT_TRUE(query.next()) << file.toStdString();
        return query.record();
    }

    Catalogue mCatalogue;
};

TEST_F(IndexRow, WritesTheExifColumnsOfARealPhoto)
{
    // Non-ASCII letters and apostrophes in the folder and file names check that the values are
    // stored exactly.
    const QString folder = QString::fromUtf8("/fotos/férias d'verão");
    const PhotoMetadata meta = ReadPhotoMetadata(Fixture("canon_hdr_NO.jpg"));
    const QImage thumb =
        platform::LoadWithImageLibrary(Fixture("canon_hdr_NO.jpg"), {260, false, false});
    const QByteArray jpeg = EncodeThumbnail(thumb);
    ASSERT_FALSE(jpeg.isEmpty());
    const QDateTime modified(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QString error;
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), folder, "canon's.jpg", jpeg, meta, 784371,
                            modified, &error))
        << error.toStdString();

    const QSqlRecord row = Row("canon's.jpg");
    EXPECT_EQ(row.value("path").toString(), folder);
    EXPECT_EQ(row.value("time").toString(), FileTimeText(modified));
    EXPECT_EQ(row.value("size").toLongLong(), 784371);
    EXPECT_EQ(row.value("EXIF_Make").toString(), "Canon");
    EXPECT_EQ(row.value("EXIF_ISO").toInt(), 800);
    EXPECT_EQ(row.value("EXIF_Orientation").toInt(), 6);
    // The grid shows 57.0190023752969, but the index stores the focal length rounded to 57.
    EXPECT_DOUBLE_EQ(row.value("EXIF_FocalLength").toDouble(), 57.0);
    // The grid shows 1/50 seconds for this file, but the column keeps the exposure value itself,
    // about 1/60.
    EXPECT_NEAR(row.value("EXIF_ExposureTime").toDouble(), 1.0 / 60, 1e-9);
    // Date columns keep only the day, as yyyy-MM-dd.
    EXPECT_EQ(row.value("EXIF_DateTimeOriginal").toString(), "2015-02-09");
    EXPECT_EQ(row.value("EXIF_DateTime").toString(), "2015-02-26");
    EXPECT_EQ(row.value("EXIF_DateTimeDigitized").toString(), "2015-02-09");

    QImage stored;
    ASSERT_TRUE(stored.loadFromData(row.value("thumb").toByteArray(), "JPEG"));
    // The thumbnail's longest side is 260, in a 3:4 ratio.
    EXPECT_EQ(stored.size(), QSize(195, 260));
}

TEST_F(IndexRow, FallsBackCutsAndRoundsAsTheIndexExpects)
{
    const int dto = Column("DateTimeOriginal");
    PhotoMetadata meta;
    meta.hasExif = true;
    // Only DateTime is set, so DateTimeOriginal takes its day, and DateTimeDigitized, being unset,
    // stays null.
    meta.exif[Column("DateTime")] = QStringLiteral("2011:12:13 14:15:16");
    // 5.8 is stored rounded, as 6.
    meta.exif[Column("FocalLength")] = 5.8;
    // The checks below show the cuts: a 100-letter Make is cut to 64, a 67-letter Model to 32, and
    // a 12-digit SubsecTime to 10.
    meta.exif[Column("Make")] = QString(100, u'M');
    meta.exif[Column("Model")] = QString(QString::fromUtf8("Câmara ") + QString(60, u'x'));
    meta.exif[Column("SubsecTime")] = QStringLiteral("123456789012");
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), "/f", "a.jpg", {}, meta, 1,
                            QDateTime::currentDateTimeUtc()));
    QSqlRecord row = Row("a.jpg");
    EXPECT_EQ(row.value("EXIF_DateTimeOriginal").toString(), "2011-12-13");
    EXPECT_EQ(row.value("EXIF_DateTime").toString(), "2011-12-13");
    EXPECT_TRUE(row.value("EXIF_DateTimeDigitized").isNull());
    EXPECT_DOUBLE_EQ(row.value("EXIF_FocalLength").toDouble(), 6.0);
    EXPECT_EQ(row.value("EXIF_Make").toString(), QString(64, u'M'));
    EXPECT_EQ(row.value("EXIF_Model").toString().size(), 32);
    EXPECT_EQ(row.value("EXIF_SubsecTime").toString(), "1234567890");
    EXPECT_EQ(row.value("EXIF_ISO").toInt(), 0); // a missing tag reads as 0
    EXPECT_TRUE(row.value("thumb").isNull());

    // Only DateTimeDigitized: it files the photo.
    meta.exif[Column("DateTime")] = QVariant();
    meta.exif[Column("DateTimeDigitized")] = QStringLiteral("2001:02:03 04:05:06");
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), "/f", "b.jpg", {}, meta, 1,
                            QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(Row("b.jpg").value("EXIF_DateTimeOriginal").toString(), "2001-02-03");

    // A camera without a clock: the row gets the day it was made.
    const PhotoMetadata zeroed = ReadPhotoMetadata(Fixture("olympus_makernote_variant_4.jpg"));
    ASSERT_TRUE(zeroed.hasExif);
    EXPECT_EQ(zeroed.exif[dto].toString(), "0000:00:00 00:00:00");
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), "/f", "c.jpg", {}, zeroed, 1,
                            QDateTime::currentDateTimeUtc()));
    const QDate day = QDate::fromString(Row("c.jpg").value("EXIF_DateTimeOriginal").toString(),
                                        QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(day == QDate::currentDate() || day == QDate::currentDate().addDays(-1));

    // No EXIF: the row is still added, its EXIF columns empty.
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), "/f", "d.jpg", {},
                            ReadPhotoMetadata(Fixture("exiv2-empty.jpg")), 1,
                            QDateTime::currentDateTimeUtc()));
    row = Row("d.jpg");
    EXPECT_TRUE(row.value("EXIF_Make").isNull());
    EXPECT_TRUE(row.value("EXIF_ISO").isNull());
}

TEST_F(IndexRow, ReportsAFailedInsertInsteadOfLosingItQuietly)
{
    PhotoMetadata meta;
    ASSERT_TRUE(AddIndexRow(mCatalogue.database(), "/f", "a.jpg", {}, meta, 1,
                            QDateTime::currentDateTimeUtc()));
    QString error;
    // (path, file) is unique in the index.
    EXPECT_FALSE(AddIndexRow(mCatalogue.database(), "/f", "a.jpg", {}, meta, 1,
                             QDateTime::currentDateTimeUtc(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReadPhotoMetadata, GivesTheSameRecordOnSeveralThreadsAtOnce)
{
    // Reagan.* and ReaganSmallPng.png carry XMP too, whose toolkit exiv2 shares.
    const char* files[] = {"Reagan.jpg",   "Reagan.tiff",      "ReaganSmallPng.png",
                           "IPTC.jpg",     "CanonRaw.cr2",     "Nikon.nef",
                           "FujiFilm.raf", "canon_hdr_NO.jpg", "exiv2-bug501.jpg"};
    // The summary joins all 42 grid values and every IPTC item into one string, so any difference
    // in a record shows up as a mismatch.
    const auto summary = [](const PhotoMetadata& meta) -> QString {
        QStringList iptc;
        for (const QString& item : meta.iptc)
            iptc << item;
        return ExifDisplayValues(meta).join(u'|') + iptc.join(u'|');
    };
    // The expected summaries are read on one thread before any other thread starts.
    std::vector<QString> expected;
    for (const char* file : files)
        expected.push_back(summary(ReadPhotoMetadata(Fixture(file))));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // Six threads each make ten rounds over the nine files. Thread t starts at file t, so
    // different threads read different files at the same moment. mismatches is atomic because all
    // threads add to it.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                for (std::size_t i = 0; i < std::size(files); ++i) {
                    const std::size_t k = (i + std::size_t(t)) % std::size(files);
                    if (summary(ReadPhotoMetadata(Fixture(files[k]))) != expected[k])
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

class DamagedFiles : public TempDirTest
{
};

// Randomly damaged copies of the camera files: the metadata record and the picture
// reader must come back (empty or not) for every one of them.
TEST_F(DamagedFiles, NeverCrashOrHangTheReaders)
{
    const char* sources[] = {"Reagan.jpg",
                             "exiv2-bug501.jpg",
                             "IPTC.jpg",
                             "CanonRaw.cr2",
                             "exiv2-canon-powershot-s40.crw",
                             "Nikon.nef",
                             "FujiFilm.raf",
                             "DNG.dng",
                             "Photoshop.psd",
                             "PCX.pcx",
                             "ReaganSmallPng.png",
                             "Reagan.tiff"};
    // The fixed seed makes every run damage the files the same way. The loop stops after 25 rounds
    // or 90 seconds. Since made must exceed 100, at least 9 rounds of the 12 sources are needed (9
    // × 12 = 108, while 8 rounds give only 96).
    QRandomGenerator random(20260401);
    QElapsedTimer clock;
    clock.start();
    int made = 0;
    for (int round = 0; round < 25 && clock.elapsed() < 90000; ++round) {
        for (const char* source : sources) {
            QFile in(Fixture(source));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            const int kind = random.bounded(3);
            if (kind == 0) { // a few bytes changed
                // Between one and eight bytes are set to random values.
                for (int i = 0, n = 1 + random.bounded(8); i < n; ++i)
                    bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            } else if (kind == 1) { // cut short
                // The new length is in 0 to size minus 1, so the copy may be left empty.
                bytes.truncate(random.bounded(bytes.size()));
            } else { // a run overwritten with one value (sizes and offsets go wild)
                const int at = random.bounded(bytes.size());
                // The run is 1 to 16 bytes long, clipped to the end of the file.
                const int length = std::min<int>(1 + random.bounded(16), bytes.size() - at);
                bytes.replace(at, length, QByteArray(length, random.bounded(2) ? '\xFF' : '\0'));
            }
            // The round number goes into the name, so each damaged copy gets its own file. write()
            // receives only the file name.
            const QString file = QStringLiteral("%1/%2-%3").arg(mDir.path()).arg(round).arg(source);
            write(QFileInfo(file).fileName(), bytes);
            const PhotoMetadata meta = ReadPhotoMetadata(file);
            // Even a damaged file must give a record with all 42 grid values.
            EXPECT_EQ(ExifDisplayValues(meta).size(), 42);
            QString error;
            // A failed load must say why. A loaded image must keep within the 260 limit on its
            // longest side.
            const QImage image = platform::LoadWithImageLibrary(file, {260, false, false}, &error);
            if (image.isNull())
                EXPECT_FALSE(error.isEmpty()) << file.toStdString();
            else
                EXPECT_LE(std::max(image.width(), image.height()), 260);
            // Each copy is deleted as soon as it has been read.
            QFile::remove(file);
            ++made;
        }
    }
    EXPECT_GT(made, 100);
}

} // namespace

/*
 * Checks LoadWithImageLibrary, which turns a picture file and an ImageReadRequest into a QImage,
 * across the readers the tests name: Qt for common formats, LibRaw and embedded previews for RAW
 * files, and ImageMagick for the rest. Each test builds or copies inputs, calls the loader, and
 * compares sizes, pixels or mean differences with values worked out from the source dimensions. A
 * request is braced as {size, quality, fastRaw}. Size 0 asks for the whole picture; any other size
 * fits the picture into a size-by-size box without enlarging it. ReaderFiles tests write into a
 * temporary directory, and the last test calls the loader from six threads at once.
 */
#include "platform/imagereader.h"

#include "support/tempdir.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <gtest/gtest.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <exiv2/exiv2.hpp>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <atomic>
#include <thread>
#include <vector>

namespace {

using vevez::platform::ImageReadRequest;
using vevez::platform::LoadWithImageLibrary;

QString Fixture(const char* name)
{
    // Joins the build-time fixture directory literal with the name. The name is read as UTF-8, so
    // accented names keep their characters.
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// Mean absolute difference of two pictures of the same size, over the three colours.
double MeanDifference(const QImage& a, const QImage& b)
{
    // Converting both pictures to RGB32 lets grey, indexed and 64-bit pictures be compared pixel
    // by pixel in one format.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // A size mismatch returns a huge value, so any EXPECT_LT against it fails instead of reading
    // outside the smaller picture.
    if (x.size() != y.size())
        return 1e9;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Dividing by three channels per pixel gives the average per-channel error on the 0..255
    // scale. For example, every pixel off by 6 in red only gives 2.
    return sum / (3.0 * x.width() * x.height());
}

TEST(LoadWithImageLibrary, FitsRealPhotosIntoTheBoxByTheirOwnReader)
{
    // Each case holds a fixture, a box size (0 for the whole picture), the quality flag, and the
    // size expected after orientation and fitting. For example, 3264x2448 fitted into 260 keeps
    // its 4:3 shape as 260x195 (2448*260/3264).
    const struct
    {
        const char* file;
        int size;
        bool quality;
        QSize expected;
    } cases[] = {
        // 3264x2448 JPEG: DCT-scaled to the box; its 160x120 EXIF thumbnail must not
        // stand in for a 260 cell with quality off.
        {"iphone_hdr_NO.jpg", 260, false, {260, 195}},
        {"iphone_hdr_NO.jpg", 800, true, {800, 600}},
        {"iphone_hdr_NO.jpg", 0, true, {3264, 2448}},
        // Orientation 6: stored landscape, shown portrait.
        {"canon_hdr_NO.jpg", 260, false, {195, 260}},
        {"canon_hdr_NO.jpg", 0, true, {1536, 2048}},
        // Smaller than the box: shown as it is, never enlarged.
        {"Reagan.jpg", 260, false, {200, 130}},
        {"Reagan.tiff", 260, true, {200, 130}},
        {"ReaganSmallPng.png", 100, true, {100, 65}},
        {"exiv2-bug1074.png", 260, true, {260, 159}},
        // RAW files whose raw data is missing: their embedded 160x120 JPEG preview.
        {"exiv2-canon-powershot-s40.crw", 160, false, {160, 120}},
        {"FujiFilm.raf", 160, false, {160, 120}},
        // The long tail through ImageMagick.
        {"Photoshop.psd", 260, false, {8, 8}},
        {"PCX.pcx", 260, false, {8, 8}},
        {"BMP.bmp", 260, false, {8, 8}},
        {"GIF.gif", 260, false, {8, 8}},
    };
    for (const auto& c : cases) {
        QString error;
        // The loader's error text is printed only when the size check fails, so a null result
        // comes with its reason.
        const QImage image = LoadWithImageLibrary(
            Fixture(c.file), ImageReadRequest{c.size, c.quality, false}, &error);
        EXPECT_EQ(image.size(), c.expected)
            << c.file << " at " << c.size << ": " << error.toStdString();
    }
}

TEST(LoadWithImageLibrary, TurnsPhotosUprightTheRightWayRound)
{
    // canon_hdr_NO.jpg says Orientation 6: the stored picture turned a quarter clockwise.
    QImageReader raw(Fixture("canon_hdr_NO.jpg"));
    // With autotransform off, Qt returns the rows as stored, which lets the test build both
    // candidate upright versions itself.
    raw.setAutoTransform(false);
    const QImage stored = raw.read();
    ASSERT_FALSE(stored.isNull());
    // A 90 degree clockwise rotation undoes Orientation 6. The -90 version is what a turn in the
    // wrong direction would give. Both are scaled to the 195x260 the loader should return.
    const QImage upright = stored.transformed(QTransform().rotate(90))
                               .scaled(195, 260, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage wrongWay = stored.transformed(QTransform().rotate(-90))
                                .scaled(195, 260, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QImage result = LoadWithImageLibrary(Fixture("canon_hdr_NO.jpg"), {260, false, false});
    ASSERT_EQ(result.size(), QSize(195, 260));
    const double right = MeanDifference(result, upright);
    // Closeness to the upright reference is not enough on its own. The result must also be at
    // least three times closer to it than to the wrong-way version, so a nearly symmetric picture
    // cannot pass by chance.
    EXPECT_LT(right, 6.0);
    EXPECT_LT(right * 3, MeanDifference(result, wrongWay));
}

TEST(LoadWithImageLibrary, ThumbnailMatchesTheWholePictureScaledDown)
{
    // The DCT-scaled decode must show the same picture as a full decode scaled down,
    // not a letterboxed or cropped embedded thumbnail.
    const QImage whole = LoadWithImageLibrary(Fixture("iphone_hdr_NO.jpg"), {0, true, false});
    ASSERT_FALSE(whole.isNull());
    // The full decode scaled here to 260x195 shows the whole frame. A letterboxed or cropped
    // embedded thumbnail would differ from it by more than the tolerance of 8.
    const QImage reference =
        whole.scaled(260, 195, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage thumb = LoadWithImageLibrary(Fixture("iphone_hdr_NO.jpg"), {260, false, false});
    EXPECT_LT(MeanDifference(thumb, reference), 8.0);
}

class ReaderFiles : public TempDirTest
{
};

TEST_F(ReaderFiles, OneBitPicturesComeBlackOnWhite)
{
    QImage mono(32, 16, QImage::Format_Mono);
    // Index 0 is black and index 1 is white. So fill(1) makes every pixel white, and setPixel(...,
    // 0) then blackens the left 16 of the 32 columns.
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1); // white
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            mono.setPixel(x, y, 0); // left half black
    // The same picture goes through three formats. Each must come back with black at column 3 and
    // white at column 28, so a reader that swaps the two indexes fails.
    for (const char* format : {"tiff", "png", "bmp"}) {
        const QString file = path(QStringLiteral("mono.") + QLatin1String(format));
        ASSERT_TRUE(mono.save(file, format)) << format;
        const QImage image = LoadWithImageLibrary(file, {260, false, false});
        ASSERT_EQ(image.size(), QSize(32, 16)) << format;
        EXPECT_EQ(image.pixel(3, 8), qRgb(0, 0, 0)) << format;
        EXPECT_EQ(image.pixel(28, 8), qRgb(255, 255, 255)) << format;
    }
    // The camera-collection 1-bit PNG too.
    const QImage png = LoadWithImageLibrary(Fixture("PNG.png"), {260, false, false});
    ASSERT_EQ(png.size(), QSize(16, 16));
    // Only the diagonal is sampled. Each pixel there must be pure black or pure white, which rules
    // out grey or tinted output for this fixture.
    for (int i = 0; i < 16; ++i) {
        const QRgb p = png.pixel(i, i);
        EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
    }
}

TEST_F(ReaderFiles, EightBitGreyWithoutColourMapIsAGreyRamp)
{
    // Column x holds grey level x, so a correct read gives qRgb(x, x, x) in every column. The
    // sampled columns include both ends of the range.
    QImage grey(256, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            grey.scanLine(y)[x] = uchar(x);
    for (const char* format : {"png", "pgm", "tiff"}) {
        const QString file = path(QStringLiteral("grey.") + QLatin1String(format));
        ASSERT_TRUE(grey.save(file, format)) << format;
        // Size 0 with quality asks for the full-size picture, so no scaling blurs the ramp.
        const QImage image = LoadWithImageLibrary(file, {0, true, false});
        ASSERT_EQ(image.size(), QSize(256, 4)) << format;
        for (int x : {0, 1, 77, 128, 254, 255})
            EXPECT_EQ(image.pixel(x, 2), qRgb(x, x, x)) << format << " at " << x;
    }
}

TEST_F(ReaderFiles, SixteenBitPicturesAreShownAtEightBits)
{
    QImage colour(40, 20, QImage::Format_RGBX64);
    // Each expected 8-bit value is the high byte of the 16-bit channel: 0xC000, 0x4000 and 0x0100
    // become 0xC0, 0x40 and 0x01. The tolerance of 1 allows rounding as well as truncation.
    colour.fill(QColor::fromRgba64(0xC000, 0x4000, 0x0100));
    QImage grey(40, 20, QImage::Format_Grayscale16);
    grey.fill(QColor::fromRgba64(0x8080, 0x8080, 0x8080));
    const struct
    {
        const char* name;
        // A reference member, so the cases share the two pictures built above instead of holding
        // copies.
        const QImage& picture;
        QRgb expected;
    } cases[] = {
        {"colour16.png", colour, qRgb(0xC0, 0x40, 0x01)},
        {"grey16.png", grey, qRgb(0x80, 0x80, 0x80)},
        {"colour16.tiff", colour, qRgb(0xC0, 0x40, 0x01)},
    };
    for (const auto& c : cases) {
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(c.picture.save(file)) << c.name;
        const QImage image = LoadWithImageLibrary(file, {0, true, false});
        ASSERT_EQ(image.size(), QSize(40, 20)) << c.name;
        // A depth of at most 32 means the loader did not hand back a 64-bit format.
        EXPECT_LE(image.depth(), 32) << c.name;
        const QRgb p = image.pixel(10, 10);
        EXPECT_NEAR(qRed(p), qRed(c.expected), 1) << c.name;
        EXPECT_NEAR(qGreen(p), qGreen(c.expected), 1) << c.name;
        EXPECT_NEAR(qBlue(p), qBlue(c.expected), 1) << c.name;
    }
}

TEST_F(ReaderFiles, BadInputGivesAnEmptyPictureAndAMessage)
{
    QByteArray jpeg;
    {
        QFile in(Fixture("iphone_hdr_NO.jpg"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        jpeg = in.readAll();
    }
    // The cases below must each give a null picture and a non-empty error. They are: this copied
    // fixture, the makernote and MP3 fixtures, an empty file, text saved under image extensions,
    // text starting like a PSD, text after a TIFF byte-order header, and a missing file with an
    // accented name.
    QFile::copy(Fixture("IMGP0006-min.jpg"), path("IMGP0006-min.jpg"));
    const QString empty = write("vazio.jpg", {});
    const QString text = write("texto.jpg", "isto não é uma fotografia\n");
    const QString textPsd = write("texto.psd", "8BPS mas não é");
    const QString textRaw = write("texto.cr2", QByteArray("II*\0 nada", 9));
    const QString missing = path("não existe.jpg");
    for (const QString& file : {empty, text, textPsd, textRaw, missing, path("IMGP0006-min.jpg"),
                                Fixture("olympus_makernote_variant_4.jpg"), Fixture("MP3.mp3")}) {
        QString error;
        const QImage image = LoadWithImageLibrary(file, {260, false, false}, &error);
        EXPECT_TRUE(image.isNull()) << file.toStdString();
        EXPECT_FALSE(error.isEmpty()) << file.toStdString();
    }

    // A photo cut off half way: whatever comes out still fits the box, or nothing does.
    const QString truncated = write("cortada.jpg", jpeg.left(jpeg.size() / 2));
    const QImage half = LoadWithImageLibrary(truncated, {260, false, false});
    if (!half.isNull())
        EXPECT_EQ(half.size(), QSize(260, 195));
    // Unlike the half file, a cut this short must always fail, not merely stay within the box.
    const QString headOnly = write("cabecalho.jpg", jpeg.left(600));
    EXPECT_TRUE(LoadWithImageLibrary(headOnly, {260, false, false}).isNull());
}

TEST_F(ReaderFiles, ImageMagickReadsByTheExtensionNeverByAScriptInTheContent)
{
    // A drawing script that would paint a red square, and SVG that would fetch a file.
    const QByteArray mvg("push graphic-context\nviewbox 0 0 8 8\nfill red\n"
                         "rectangle 0,0 8,8\npop graphic-context\n");
    const QByteArray svg("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" "
                         "fill=\"red\"/></svg>");
    // Each extension names a format other than the file's content, so a null result with a message
    // shows that the extension chose the reader. In the double extension .mvg.pcx, the PCX reader
    // is the one that must refuse.
    for (const QString& file : {write("desenho.sgi", mvg), write("desenho.mvg.pcx", mvg),
                                write("desenho.psd", svg), write("desenho.eps", mvg)}) {
        QString error;
        EXPECT_TRUE(LoadWithImageLibrary(file, {260, false, false}, &error).isNull())
            << file.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The real thing under a name of the same family still reads.
    ASSERT_TRUE(QFile::copy(Fixture("PCX.pcx"), path("capa.pcc")));
    EXPECT_EQ(LoadWithImageLibrary(path("capa.pcc"), {260, false, false}).size(), QSize(8, 8));
}

// A blue 300x200 photo whose EXIF thumbnail is a red picture of the given size.
QString PhotoWithThumbnail(const QString& file, const QSize& thumbSize)
{
    // The photo is 300x200, a 3:2 shape. The photo is blue and the thumbnail red, so IsRed can
    // tell which one the loader used.
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(20, 40, 230));
    EXPECT_TRUE(photo.save(file, "jpeg", 90));
    QImage thumb(thumbSize, QImage::Format_RGB32);
    thumb.fill(QColor(240, 10, 10));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "jpeg", 90);
    // exiv2 reopens the saved JPEG, puts the red JPEG in as its EXIF thumbnail, and writeMetadata
    // rewrites the file.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
    image->readMetadata();
    Exiv2::ExifThumb(image->exifData())
        .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()),
                          Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
    image->writeMetadata();
    return file;
}

bool IsRed(const QImage& image)
{
    // Only the centre pixel is checked. Red there means the thumbnail was used, because the photo
    // is blue everywhere.
    const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(p) > 180 && qBlue(p) < 80;
}

TEST_F(ReaderFiles, UsesAnEmbeddedThumbnailOnlyWhenItIsLargeEnoughAndTheSameShape)
{
    const QString same = PhotoWithThumbnail(path("igual.jpg"), {150, 100});
    const QString letterboxed = PhotoWithThumbnail(path("tarja.jpg"), {160, 120});

    // A 100 box fits inside the 150x100 thumbnail and has the same 3:2 shape, so the quick path
    // may use it. 300x200 fitted into 100 gives 100x67 (66.7 rounded).
    const QImage quick = LoadWithImageLibrary(same, {100, false, false});
    EXPECT_EQ(quick.size(), QSize(100, 67));
    EXPECT_TRUE(IsRed(quick)); // the thumbnail stood in

    // Quality forbids it; a box larger than the thumbnail refuses it; so does a shape
    // that differs from the photo's.
    const struct
    {
        QString file;
        ImageReadRequest request;
        QSize expected;
    } refused[] = {
        {same, {100, true, false}, {100, 67}},
        {same, {160, false, false}, {160, 107}},
        {letterboxed, {100, false, false}, {100, 67}},
    };
    // All three results must come from the photo itself. The reasons are: quality is set; the 160
    // box is wider than the 150-pixel thumbnail (200*160/300 gives 107); and the thumbnail is 4:3
    // while the photo is 3:2.
    for (const auto& c : refused) {
        const QImage image = LoadWithImageLibrary(c.file, c.request);
        EXPECT_EQ(image.size(), c.expected) << c.file.toStdString() << " " << c.request.size;
        EXPECT_FALSE(IsRed(image)) << c.file.toStdString() << " " << c.request.size;
    }
}

TEST_F(ReaderFiles, NamesWithQuotesAccentsAndBracketsAreReadAsGiven)
{
    // The names include quotes, apostrophes, brackets, wildcard characters, parentheses and a
    // prefix ending in a colon. Each copy must read at its fixture's size; for example, the
    // 200x130 JPEG in a 160 box becomes 160x104.
    const struct
    {
        const char* fixture;
        const char* name;
        QSize expected;
    } cases[] = {
        {"Reagan.jpg", "férias d'verão \"ção\".jpg", {160, 104}},
        {"Photoshop.psd", "[0] capa*?.psd", {8, 8}},
        {"PCX.pcx", "pcx:ficheiro.pcx", {8, 8}},
        {"exiv2-canon-powershot-s40.crw", "câmara (1).crw", {160, 120}},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(QFile::copy(Fixture(c.fixture), file)) << c.name;
        EXPECT_EQ(LoadWithImageLibrary(file, {160, false, false}).size(), c.expected) << c.name;
    }
}

// A minimal uncompressed DNG: one 16-bit Bayer plane of width x height with the
// given orientation, enough for LibRaw to develop it.
QByteArray MakeDng(int width, int height, int orientation)
{
    struct Entry
    {
        quint16 tag, type;
        quint32 count;
        QByteArray value; // little-endian bytes
    };
    // u16 and u32 build little-endian bytes to match the "II" header. u32 is the low half followed
    // by the high half.
    const auto u16 = [](quint32 v) {
        QByteArray b;
        return b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    const auto u32 = [&](quint32 v) -> QByteArray { return u16(v & 0xFFFF) + u16(v >> 16); };
    // ascii appends the terminating zero, so "Vevez" takes 6 bytes, matching its count of 6.
    const auto ascii = [](const char* text) -> QByteArray { return QByteArray(text) + '\0'; };
    QByteArray matrix;
    // Nine rationals, each a numerator over 1, with 1 at positions 0, 4 and 8. That makes a
    // 72-byte 3x3 identity matrix.
    for (int i = 0; i < 9; ++i)
        matrix += u32(i % 4 == 0 ? 1 : 0) + u32(1);
    // Two bytes per sample, so 5000x64 needs 640000 bytes.
    const quint32 dataBytes = quint32(width) * quint32(height) * 2;
    // Entries are written in the listed order, which keeps tags ascending, as TIFF directories
    // require.
    QList<Entry> entries{
        {254, 4, 1, u32(0)},
        {256, 4, 1, u32(width)},
        {257, 4, 1, u32(height)},
        {258, 3, 1, u16(16)},
        {259, 3, 1, u16(1)},
        {262, 3, 1, u16(32803)},
        {271, 2, 6, ascii("Vevez")},
        {272, 2, 6, ascii("Teste")},
        {273, 4, 1, {}}, // strip offset, filled below
        {274, 3, 1, u16(quint32(orientation))},
        {277, 3, 1, u16(1)},
        {278, 4, 1, u32(height)},
        {279, 4, 1, u32(dataBytes)},
        {284, 3, 1, u16(1)},
        {33421, 3, 2, u16(2) + u16(2)},
        {33422, 1, 4, QByteArray("\0\1\1\2", 4)},
        {50706, 1, 4, QByteArray("\1\4\0\0", 4)},
        {50708, 2, 12, ascii("Vevez Teste")},
        {50717, 4, 1, u32(65535)},
        {50721, 10, 9, matrix},
        {50778, 3, 1, u16(21)},
    };
    // A directory is a 2-byte count, 12 bytes per entry, and a 4-byte next offset. With 21 entries
    // that comes to 258 bytes.
    const quint32 ifdSize = 2 + quint32(entries.size()) * 12 + 4;
    // extra starts right after the 8-byte header and the directory, at 266 for 21 entries.
    quint32 extra = 8 + ifdSize; // values longer than 4 bytes go after the directory
    QByteArray tail;
    QByteArray ifd = u16(quint32(entries.size()));
    // This offset is worked out before the loop because the strip offset entry is written before
    // the tail it must point past. Each long value counts rounded up to even, the same padding the
    // loop adds. So 6+6+12+72 bytes put the pixels at 362.
    const quint32 dataOffset = [&] {
        quint32 size = 0;
        for (const Entry& e : entries)
            size += e.value.size() > 4 ? quint32(e.value.size() + 1) & ~1u : 0;
        return extra + size;
    }();
    for (Entry& e : entries) {
        // The placeholder was empty, so it counted as an inline value above. It stays inline now
        // as 4 bytes.
        if (e.tag == 273)
            e.value = u32(dataOffset);
        ifd += u16(e.tag) + u16(e.type) + u32(e.count);
        // Values of four bytes or fewer sit inside the entry, padded with zeros. Longer ones go
        // into tail, and the entry holds their file offset.
        if (e.value.size() <= 4) {
            ifd += e.value + QByteArray(4 - e.value.size(), '\0');
        } else {
            ifd += u32(extra + quint32(tail.size()));
            tail += e.value;
            // Padding keeps each following value at an even offset.
            if (tail.size() % 2)
                tail += '\0';
        }
    }
    // A zero next offset ends the chain after this single directory.
    ifd += u32(0);
    QByteArray data(qsizetype(dataBytes), Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Brightness rises from left to right: 4000 at x=0 up to 53990 at x=4999 for width
            // 5000. The last check of the DNG test relies on this.
            const quint16 v = quint16(4000 + (x * 50000) / width);
            data[(qsizetype(y) * width + x) * 2] = char(v & 0xFF);
            data[(qsizetype(y) * width + x) * 2 + 1] = char(v >> 8);
        }
    // The file is the header, the directory at offset 8, the long values, then the pixel strip.
    // This order must match the offsets computed above.
    return QByteArray("II*\0", 4) + u32(8) + ifd + tail + data;
}

TEST_F(ReaderFiles, DevelopsRawDataAndLimitsFastRawReadsTo4096)
{
    // 5000x64 is wider than 4096, so the fast RAW cases show the limit: 64*4096/5000 comes to 52.
    // A 260 box gives 260x3, and 800 with orientation 6 gives 10x800.
    const struct
    {
        int orientation;
        ImageReadRequest request;
        QSize expected;
    } cases[] = {
        {1, {0, true, false}, {5000, 64}},  // the whole picture
        {1, {0, true, true}, {4096, 52}},   // fast RAW
        {1, {260, false, false}, {260, 3}}, // a thumbnail (no preview in the file)
        {6, {0, true, false}, {64, 5000}},  // turned upright by LibRaw
        {6, {0, true, true}, {52, 4096}},   {6, {800, true, false}, {10, 800}},
    };
    for (const auto& c : cases) {
        // The orientation is part of the file name, so bruto-1.dng is still there for the check
        // after the loop.
        const QString file = write(QStringLiteral("bruto-%1.dng").arg(c.orientation),
                                   MakeDng(5000, 64, c.orientation));
        QString error;
        const QImage image = LoadWithImageLibrary(file, c.request, &error);
        EXPECT_EQ(image.size(), c.expected) << c.orientation << " " << c.request.size << " "
                                            << c.request.fastRaw << " " << error.toStdString();
    }
    // The left of the mosaic is dark, the right bright: the developed picture too.
    const QImage image = LoadWithImageLibrary(path("bruto-1.dng"), {0, true, false});
    ASSERT_FALSE(image.isNull());
    // Columns 10 and 4990 lie at the dark and bright ends of the ramp that MakeDng writes.
    EXPECT_LT(qGray(image.pixel(10, 32)), qGray(image.pixel(4990, 32)));
}

TEST_F(ReaderFiles, SeveralThreadsReadAtOnceWithTheSameResults)
{
    // Every reader: Qt (JPEG, TIFF, PNG), LibRaw developing a DNG, exiv2 previews of RAW
    // files LibRaw cannot develop, ImageMagick.
    QStringList files;
    for (const char* name :
         {"iphone_hdr_NO.jpg", "canon_hdr_NO.jpg", "Reagan.tiff", "exiv2-canon-powershot-s40.crw",
          "Photoshop.psd", "PCX.pcx", "FujiFilm.raf", "exiv2-bug1074.png"})
        files << Fixture(name);
    // A 600x400 DNG made here adds the LibRaw path, for nine files in all.
    files << write("bruto.dng", MakeDng(600, 400, 1));
    std::vector<QImage> expected;
    // The expected images come from a single thread first, so every threaded result is compared
    // with a plain serial read.
    for (const QString& file : files)
        expected.push_back(LoadWithImageLibrary(file, {160, false, false}));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (qsizetype i = 0; i < files.size(); ++i) {
                    // Offsetting by the thread number makes the six threads start on different
                    // files, so the readers overlap in varied combinations.
                    const qsizetype k = (i + t) % files.size();
                    const QImage image = LoadWithImageLibrary(files[k], {160, false, false});
                    // QImage equality compares the pixel data, so any decoding difference between
                    // threads counts as a mismatch.
                    if (image.isNull() || image != expected[std::size_t(k)])
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // A null expected image would turn every threaded read of that file into a mismatch; this
    // check shows whether the serial read itself failed.
    for (const QImage& image : expected)
        EXPECT_FALSE(image.isNull());
}

} // namespace

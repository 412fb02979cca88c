// Saving IPTC items and turning photos change only what they mean to: ExifTool, reading
// every tag of every group before and after, sees no other difference (maker notes
// included). Run on copies of the real camera files.

#include "platform/iptcwriter.h"
#include "platform/photorotation.h"
#include "support/exiftool.h"
#include "support/tempdir.h"

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QTransform>

#include <tiffio.h>

#include <cstring>
#include <map>
#include <set>

using vevez::platform::QuarterTurn;
using vevez::platform::RotatePhotoFile;
using vevez::platform::WriteIptcItems;

namespace {

QString Fixture(const char* name)
{
    // QLatin1String is enough here because every fixture name used in this file is plain ASCII.
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
}

using Tags = ExifToolTagMap;

std::string GroupOf(const std::string& key)
{
    // Keys look like "[Group] Name". This returns the text between the brackets, for example
    // "IFD0" for "[IFD0] Orientation".
    return key.substr(1, key.find(']') - 1);
}

std::string NameOf(const std::string& key)
{
    // Skips the "] " after the group and drops anything from a '#' on, so "[IFD1] ImageWidth"
    // gives "ImageWidth".
    const std::string name = key.substr(key.find(']') + 2);
    return name.substr(0, name.find('#'));
}

// The tags that differ and are not allowed to, as readable lines.
std::vector<std::string> Unexpected(const Tags& before, const Tags& after,
                                    const std::function<bool(const std::string&)>& allowed)
{
    // Walking the union of both key sets reports tags that appear or vanish as well as changed
    // ones, with "(none)" standing for the missing side.
    std::set<std::string> keys;
    for (const auto& [key, value] : before)
        keys.insert(key);
    for (const auto& [key, value] : after)
        keys.insert(key);
    std::vector<std::string> lines;
    for (const std::string& key : keys) {
        const auto a = before.find(key);
        const auto b = after.find(key);
        const std::string was = a == before.end() ? "(none)" : a->second;
        const std::string is = b == after.end() ? "(none)" : b->second;
        if (was != is && !allowed(key))
            lines.push_back(key + ": " + was + " -> " + is);
    }
    // An empty list means no forbidden change. Tests compare it with an empty vector, so gtest
    // prints every offending line.
    return lines;
}

// The size a viewer shows, after the orientation tag.
QSize ShownSize(const Tags& tags)
{
    // at and stoi throw if the File size tags are missing or not numbers, which fails the test.
    const QSize stored(std::stoi(tags.at("[File] ImageWidth")),
                       std::stoi(tags.at("[File] ImageHeight")));
    const auto orientation = tags.find("[IFD0] Orientation");
    // An orientation that mentions a rotation other than 180 is a quarter turn, so width and
    // height swap. For example, a 3264x2448 file with such a tag shows as 2448x3264.
    const bool turned = orientation != tags.end() &&
                        orientation->second.find("Rotate") != std::string::npos &&
                        orientation->second.find("180") == std::string::npos;
    return turned ? stored.transposed() : stored;
}

// Whatever the file system says about the file changes with any write.
bool FileSystemTag(const std::string& key)
{
    // The file system's size and timestamps change on any rewrite, whatever was written.
    static const std::set<std::string> names = {"FileSize", "FileModifyDate", "FileAccessDate",
                                                "FileInodeChangeDate"};
    return GroupOf(key) == "System" && names.count(NameOf(key));
}

bool AllowedAfterTurn(const std::string& key)
{
    // Chroma subsampling turns with the picture (4:2:2 becomes 4:4:0).
    static const std::set<std::string> names = {
        "[File] YCbCrSubSampling", "[IFD0] Orientation",       "[IFD1] Orientation",
        "[XMP-tiff] Orientation",  "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
        "[IFD1] ImageWidth",       "[IFD1] ImageHeight",       "[IFD1] ThumbnailOffset",
        "[IFD1] ThumbnailLength",  "[IFD1] ThumbnailImage",    "[File] ImageWidth",
        "[File] ImageHeight",      "[Composite] ImageSize"};
    // Keys are compared with any '#' suffix removed, so every copy of an allowed tag is also
    // allowed.
    return FileSystemTag(key) || names.count(key.substr(0, key.find('#')));
}

// A new XMP packet names the toolkit that wrote it.
bool AllowedAfterIptcSave(const std::string& key, bool hadXmp)
{
    // The toolkit tag may appear only if the file had no XMP before. A file that already had XMP
    // must keep its toolkit value.
    if (!hadXmp && key == "[XMP-x] XMPToolkit")
        return true;
    // Any tag in these groups may change, since they hold the IPTC items and their XMP mirrors.
    // The two digests and ExifTool's warning change along with them.
    static const std::set<std::string> groups = {"IPTC", "XMP-dc", "XMP-photoshop", "XMP-iptcCore"};
    static const std::set<std::string> names = {"[Photoshop] IPTCDigest",
                                                "[File] CurrentIPTCDigest", "[ExifTool] Warning"};
    return FileSystemTag(key) || groups.count(GroupOf(key)) ||
           names.count(key.substr(0, key.find('#')));
}

// Every camera file of the fixtures that a user could turn or caption.
const char* const kCameraFiles[] = {
    "canon_hdr_NO.jpg", "iphone_hdr_NO.jpg",
    "exiv2-bug501.jpg", "Reagan.jpg",
    "IPTC.jpg",         "exiv2-canon-powershot-s40-preview1.jpg",
    "exiv2-empty.jpg",  "olympus_makernote_variant_4.jpg",
};

class PhotoWritesTest : public TempDirTest
{
protected:
    // Works on a copy written into the temporary directory under the fixture's name, so writes
    // never touch the fixture itself.
    QString copy(const char* fixture)
    {
        return write(QLatin1String(fixture), read(Fixture(fixture)));
    }
};

} // namespace

TEST_F(PhotoWritesTest, TurnsChangeOnlyOrientationSizesAndThumbnail)
{
    // Each camera file is copied, read by ExifTool, turned a quarter to the right, and read again.
    for (const char* fixture : kCameraFiles) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const Tags before = ExifToolTags(file);
        ASSERT_FALSE(before.empty());
        QString error;
        // A refusal is accepted only for the one fixture named here, and that copy must then match
        // the fixture byte for byte.
        if (!RotatePhotoFile(file, QuarterTurn::Right, &error)) {
            // Only a file without a picture to turn may refuse, and then stays as it was.
            EXPECT_EQ(std::string(fixture), "olympus_makernote_variant_4.jpg")
                << error.toStdString();
            EXPECT_EQ(read(file), read(Fixture(fixture)));
            continue;
        }
        const Tags after = ExifToolTags(file);
        EXPECT_EQ(Unexpected(before, after, AllowedAfterTurn), std::vector<std::string>{});
        // What the user saw turns a quarter, and the pixels now stand that way.
        EXPECT_EQ(ShownSize(after), ShownSize(before).transposed());
        if (before.count("[IFD0] Orientation"))
            EXPECT_EQ(after.at("[IFD0] Orientation"), "Horizontal (normal)");
    }
}

TEST_F(PhotoWritesTest, IptcSavesChangeOnlyIptcItsXmpMirrorsAndDigest)
{
    std::vector<const char*> files(std::begin(kCameraFiles), std::end(kCameraFiles));
    files.push_back("Reagan.tiff");
    for (const char* fixture : files) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const Tags before = ExifToolTags(file);
        QString error;
        // Items 5 and 80 are managed but given no value, so the save clears them. The checks below
        // read 120 back as the caption, both 25 values as the subject list in the order given, and
        // 90 as the city.
        const QList<int> managed = {5, 25, 80, 90, 120};
        const bool saved = WriteIptcItems(file, managed,
                                          {{120, QStringLiteral("Ao fim da tarde, em Évora")},
                                           {25, QStringLiteral("férias")},
                                           {25, QStringLiteral("Alentejo")},
                                           {90, QStringLiteral("Évora")}},
                                          &error);
        ASSERT_TRUE(saved) << error.toStdString();
        const Tags after = ExifToolTags(file);
        // rfind at position 0 is a starts-with test: any tag in an XMP group means the file
        // already had XMP.
        const bool hadXmp = std::any_of(before.begin(), before.end(), [](const auto& tag) {
            return tag.first.rfind("[XMP-", 0) == 0;
        });
        EXPECT_EQ(Unexpected(before, after,
                             [hadXmp](const std::string& key) {
                                 return AllowedAfterIptcSave(key, hadXmp);
                             }),
                  std::vector<std::string>{});

        // IPTC and XMP agree, and the digest says so.
        EXPECT_EQ(after.at("[IPTC] Caption-Abstract"), "Ao fim da tarde, em Évora");
        EXPECT_EQ(after.at("[XMP-dc] Description"), "Ao fim da tarde, em Évora");
        EXPECT_EQ(after.at("[XMP-dc] Subject"), "férias, Alentejo");
        EXPECT_EQ(after.at("[XMP-photoshop] City"), "Évora");
        EXPECT_FALSE(after.count("[XMP-dc] Creator")) << "a cleared item leaves no mirror";
        // A JPEG always gets the digest; a TIFF has it where it has Photoshop resources.
        if (QByteArray(fixture).endsWith(".jpg"))
            ASSERT_TRUE(after.count("[Photoshop] IPTCDigest"));
        // When a digest is present, it must equal the one ExifTool computes from the current IPTC,
        // so the two agree.
        if (after.count("[Photoshop] IPTCDigest"))
            EXPECT_EQ(after.at("[Photoshop] IPTCDigest"), after.at("[File] CurrentIPTCDigest"));
        // None of ExifTool's warnings may mention IPTCDigest.
        for (const auto& [key, value] : after) {
            if (key.rfind("[ExifTool] Warning", 0) == 0)
                EXPECT_EQ(value.find("IPTCDigest"), std::string::npos) << value;
        }
    }
}

// ---------------------------------------------------------------------------------------
// TIFF turns: every tag stays, the byte order too; the pixels turn without loss.

namespace {

// Describes one generated TIFF layout for MakeTiff: byte order, compression and predictor, sample
// layout, size, strips or square tiles, an optional orientation, and the page count.
struct TiffCase
{
    const char* name;
    bool bigEndian;
    quint16 compression;
    quint16 predictor; // 0 for none
    quint16 bitsPerSample;
    quint16 samplesPerPixel;
    quint16 photometric;
    quint16 planar;
    // Picture size in pixels. Tiles cover it, with partial tiles at the right and bottom edges.
    quint32 width, height;
    quint32 tile;         // 0 for strips
    quint32 rowsPerStrip; // strips only
    quint16 orientation;  // 0 leaves the tag out
    int pages;
};

// One sample of a made picture: varied enough that a pixel in a wrong place shows.
quint32 MadeSample(quint32 x, quint32 y, int sample, int page, int bits)
{
    // Mixing x, y, the sample, the page and a product term makes neighbouring pixels, channels and
    // pages differ. For example, x=2, y=3, sample 1, page 0 gives 74+303+53+0+66 = 496, and at 8
    // bits 496 & 255 keeps 240.
    const quint32 value =
        x * 37u + y * 101u + quint32(sample) * 53u + quint32(page) * 17u + ((x * y) % 7u) * 11u;
    // The mask keeps only the low bits. At 32 bits or more the shift would be undefined, so the
    // value is returned whole.
    return bits >= 32 ? value : value & ((1u << bits) - 1u);
}

void PutBits(QByteArray& row, qint64 bit, int bits, quint32 value)
{
    // Writes the value's bits most significant first, from bit offset bit, counting from the top
    // bit of each byte. It only ORs bits in, so row must start zeroed: a 4-bit 0b1010 at bit 4
    // turns byte 0 into 0x0A.
    for (int b = 0; b < bits; ++b, ++bit) {
        if (value & (1u << (bits - 1 - b)))
            row[qsizetype(bit >> 3)] = char(quint8(row[qsizetype(bit >> 3)]) | (0x80 >> (bit & 7)));
    }
}

// A TIFF made with libtiff in the layout the case asks for.
bool MakeTiff(const QString& file, const TiffCase& c)
{
    // Mode "wb" writes big-endian and "wl" little-endian, so the case decides the file's byte
    // order.
    TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), c.bigEndian ? "wb" : "wl");
    if (!tiff)
        return false;
    // Every page sets each field again, because each TIFFWriteDirectory starts a fresh directory
    // for the next page.
    for (int page = 0; page < c.pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, c.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, c.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samplesPerPixel);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, c.planar);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Four samples are RGB plus one unassociated alpha sample.
        if (c.samplesPerPixel == 4) {
            const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
        }
        if (c.predictor)
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, c.predictor);
        if (c.orientation)
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, c.orientation);
        std::vector<uint16_t> map[3];
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            // The colour map has one entry per possible index, 16 for 4 bits. Its three different
            // ramps map every index to a distinct colour.
            for (int i = 0; i < (1 << c.bitsPerSample); ++i) {
                map[0].push_back(uint16_t(i * 4111));
                map[1].push_back(uint16_t(65535 - i * 4111));
                map[2].push_back(uint16_t((i * 7919) & 0xFFFF));
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        if (c.compression == COMPRESSION_JPEG) {
            // Chroma is subsampled 2x2. JPEGCOLORMODE_RGB lets libtiff convert the RGB samples
            // written here to YCbCr.
            TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
        }
        if (c.pages > 1) {
            // Multi-page files mark each directory as a page and number it as page of pages.
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, c.pages);
        }
        const bool planar = c.planar == PLANARCONFIG_SEPARATE;
        // unitBits is the size of one stored unit: a single sample per plane when planar, a whole
        // pixel otherwise. Rows round up to whole bytes, so 37 one-bit pixels need 5 bytes.
        const int unitBits = c.bitsPerSample * (planar ? 1 : c.samplesPerPixel);
        const qint64 rowBytes = (qint64(c.width) * unitBits + 7) / 8;
        std::vector<QByteArray> planes;
        // One plane holds all samples when contiguous; when separate, there is one plane per
        // sample.
        for (int p = 0; p < (planar ? c.samplesPerPixel : 1); ++p) {
            QByteArray plane(qsizetype(rowBytes * c.height), '\0');
            for (quint32 y = 0; y < c.height; ++y) {
                QByteArray row(qsizetype(rowBytes), '\0');
                for (quint32 x = 0; x < c.width; ++x) {
                    for (int s = 0; s < (planar ? 1 : c.samplesPerPixel); ++s) {
                        const int sample = planar ? p : s;
                        const qint64 bit = qint64(x) * unitBits + qint64(s) * c.bitsPerSample;
                        // 16-bit samples are written in host order, which libtiff expects and
                        // swaps to the file's byte order. Smaller samples are packed bit by bit.
                        if (c.bitsPerSample == 16) {
                            const quint16 v = quint16(MadeSample(x, y, sample, page, 16));
                            std::memcpy(row.data() + bit / 8, &v, 2); // host order
                        } else {
                            PutBits(row, bit, c.bitsPerSample,
                                    MadeSample(x, y, sample, page, c.bitsPerSample));
                        }
                    }
                }
                plane.replace(qsizetype(y * rowBytes), row.size(), row);
            }
            planes.push_back(plane);
        }
        // Tile starts are computed in whole bytes, so tiled cases need tile edges on byte
        // boundaries. The one tiled case uses 8-bit samples.
        if (c.tile) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, c.tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, c.tile);
            const qint64 tileRow = (qint64(c.tile) * unitBits + 7) / 8;
            for (int p = 0; p < int(planes.size()); ++p) {
                for (quint32 y = 0; y < c.height; y += c.tile) {
                    for (quint32 x = 0; x < c.width; x += c.tile) {
                        QByteArray tile(qsizetype(tileRow * c.tile), '\0');
                        const qint64 start = qint64(x) * unitBits / 8;
                        // At the right edge only the remaining bytes are copied, and the rest of
                        // the tile stays zero. For example, 70 pixels with 32-pixel tiles leave 6
                        // bytes for the third tile. Rows past the bottom also stay zero.
                        const qint64 bytes = std::min(tileRow, rowBytes - start);
                        for (quint32 r = 0; r < c.tile && y + r < c.height; ++r) {
                            const char* from = planes[size_t(p)].constData() + (y + r) * rowBytes;
                            std::memcpy(tile.data() + r * tileRow, from + start, size_t(bytes));
                        }
                        // The last argument picks the tile of plane p when the samples are
                        // separate.
                        const quint32 index = TIFFComputeTile(tiff, x, y, 0, uint16_t(p));
                        if (TIFFWriteEncodedTile(tiff, index, tile.data(), tile.size()) < 0)
                            return false;
                    }
                }
            }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
            // Strips per plane round up: 29 rows in strips of 7 gives 5, the last holding 1 row.
            // With separate planes, strip numbers continue from one plane to the next.
            const quint32 perPlane = (c.height + c.rowsPerStrip - 1) / c.rowsPerStrip;
            for (int p = 0; p < int(planes.size()); ++p) {
                for (quint32 s = 0; s < perPlane; ++s) {
                    const quint32 rows = std::min(c.rowsPerStrip, c.height - s * c.rowsPerStrip);
                    QByteArray strip = planes[size_t(p)].mid(
                        qsizetype(s * c.rowsPerStrip * rowBytes), qsizetype(rows * rowBytes));
                    if (TIFFWriteEncodedStrip(tiff, quint32(p) * perPlane + s, strip.data(),
                                              strip.size()) < 0)
                        return false;
                }
            }
        }
        // Writing the directory finishes this page, so the next pass of the loop starts a new one.
        if (!TIFFWriteDirectory(tiff))
            return false;
    }
    TIFFClose(tiff);
    return true;
}

// Every page as a viewer shows it (after its orientation), as RGBA.
std::vector<QImage> ShownPages(const QString& file)
{
    std::vector<QImage> pages;
    TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tiff)
        return pages;
    do {
        char message[1024] = {};
        TIFFRGBAImage image;
        // A page libtiff cannot render as RGBA still takes a slot as a null image, so page indexes
        // stay aligned. continue in a do-while goes on to the next directory.
        if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 0, message)) {
            pages.push_back(QImage());
            continue;
        }
        // Rows as stored: libtiff's own handling of orientations only mirrors.
        image.req_orientation = image.orientation;
        QImage stored(int(image.width), int(image.height), QImage::Format_RGBA8888);
        const bool read = TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(stored.bits()),
                                           image.width, image.height);
        // Read before TIFFRGBAImageEnd releases the image state.
        const uint16_t orientation = image.orientation;
        TIFFRGBAImageEnd(&image);
        QTransform shown;
        // Only the three pure rotations are applied. Other orientations, mirrored ones included,
        // leave the picture as stored.
        if (orientation == ORIENTATION_RIGHTTOP)
            shown.rotate(90);
        else if (orientation == ORIENTATION_LEFTBOT)
            shown.rotate(-90);
        else if (orientation == ORIENTATION_BOTRIGHT)
            shown.rotate(180);
        // A failed read also gives a null image for that page.
        pages.push_back(read ? stored.transformed(shown) : QImage());
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

int LargestDifference(const QImage& a, const QImage& b)
{
    // 256 is larger than any byte difference, so a size mismatch fails every tolerance check.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = a.constScanLine(y);
        const auto* q = b.constScanLine(y);
        // Every byte of each line is compared, alpha included, to give the largest single-channel
        // error.
        for (qsizetype i = 0; i < a.bytesPerLine(); ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

// A turn of a TIFF may change the picture's dimensions and where its data lies, the
// orientation, and what depends on the axes.
bool AllowedAfterTiffTurn(const std::string& key)
{
    // ExifTool names the strips of a JPEG-compressed page PreviewImage.
    static const std::set<std::string> pageTags = {
        "ImageWidth",        "ImageHeight",        "StripOffsets",   "StripByteCounts",
        "RowsPerStrip",      "TileOffsets",        "TileByteCounts", "Orientation",
        "PreviewImageStart", "PreviewImageLength", "PreviewImage"};
    static const std::set<std::string> names = {"[ExifIFD] ExifImageWidth",
                                                "[ExifIFD] ExifImageHeight",
                                                "[XMP-tiff] Orientation", "[Composite] ImageSize"};
    // The names in pageTags may change in any group starting with "IFD", so every page's directory
    // may get new sizes and data offsets, not only the first one.
    const std::string group = GroupOf(key);
    return FileSystemTag(key) || names.count(key.substr(0, key.find('#'))) ||
           (group.rfind("IFD", 0) == 0 && pageTags.count(NameOf(key)));
}

// libtiff's messages about the made files are not what these tests are about.
const bool kQuietLibtiff = [] {
    // Runs once during static initialisation, before any test, and removes libtiff's warning
    // handler. The error handler is left as it was.
    TIFFSetWarningHandler(nullptr);
    return true;
}();

} // namespace

TEST_F(PhotoWritesTest, TiffTurnsKeepEveryTagTheByteOrderAndEveryPixel)
{
    const TiffCase cases[] = {
        // name, big endian, compression, predictor, bits, samples, photometric, planar,
        // width, height, tile, rows per strip, orientation, pages
        {"lzw-16bit-strips.tif", false, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 16, 3,
         PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 45, 29, 0, 7, 0, 1},
        {"deflate-planar-tiles.tif", true, COMPRESSION_ADOBE_DEFLATE, 0, 8, 4, PHOTOMETRIC_RGB,
         PLANARCONFIG_SEPARATE, 70, 37, 32, 0, ORIENTATION_RIGHTTOP, 1},
        {"fax-g4.tif", false, COMPRESSION_CCITTFAX4, 0, 1, 1, PHOTOMETRIC_MINISWHITE,
         PLANARCONFIG_CONTIG, 37, 23, 0, 5, ORIENTATION_TOPLEFT, 1},
        {"palette-packbits-pages.tif", true, COMPRESSION_PACKBITS, 0, 4, 1, PHOTOMETRIC_PALETTE,
         PLANARCONFIG_CONTIG, 31, 20, 0, 20, 0, 3},
        {"jpeg-ycbcr.tif", false, COMPRESSION_JPEG, 0, 8, 3, PHOTOMETRIC_YCBCR, PLANARCONFIG_CONTIG,
         64, 40, 0, 16, 0, 1},
    };
    struct Turned
    {
        QString file;
        bool lossless;
    };
    // The camera TIFF is copied unchanged, and each made file gets its metadata below. Only the
    // JPEG-compressed case is lossy.
    std::vector<Turned> files{{copy("Reagan.tiff"), true}};
    for (const TiffCase& c : cases) {
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(MakeTiff(file, c)) << c.name;
        // The camera photo's metadata (EXIF, IPTC, XMP, the colour profile) on each.
        QProcess exiftool;
        // Copies all metadata from the camera TIFF except its orientation, so each made file keeps
        // the orientation from its case. The ICC profile comes too, which the loop below requires.
        exiftool.start(QStringLiteral("exiftool"),
                       {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                        QStringLiteral("-tagsFromFile"), Fixture("Reagan.tiff"),
                        QStringLiteral("-all:all"), QStringLiteral("--Orientation"),
                        QStringLiteral("-icc_profile"), file});
        // ExifTool must finish within 60 seconds and exit with 0; otherwise its stderr is shown.
        ASSERT_TRUE(exiftool.waitForFinished(60000));
        ASSERT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
        files.push_back({file, c.compression != COMPRESSION_JPEG});
    }
    for (const Turned& t : files) {
        SCOPED_TRACE(t.file.toStdString());
        // Right and then Left on the same file, each turn measured against the state the previous
        // turn left.
        for (const QuarterTurn turn : {QuarterTurn::Right, QuarterTurn::Left}) {
            const Tags before = ExifToolTags(t.file);
            const std::vector<QImage> shown = ShownPages(t.file);
            ASSERT_TRUE(before.count("[ICC_Profile] ProfileDescription"));
            QString error;
            ASSERT_TRUE(RotatePhotoFile(t.file, turn, &error)) << error.toStdString();
            const Tags after = ExifToolTags(t.file);
            // For the lossy case, ExifTool may also add a warning about the strips, so its
            // warnings are allowed only there.
            const auto allowed = [&t](const std::string& key) {
                // ExifTool's own remark on the strips it takes for a preview.
                return AllowedAfterTiffTurn(key) ||
                       (!t.lossless && key.rfind("[ExifTool] Warning", 0) == 0);
            };
            EXPECT_EQ(Unexpected(before, after, allowed), std::vector<std::string>{});
            if (before.count("[IFD0] Orientation"))
                EXPECT_EQ(after.at("[IFD0] Orientation"), "Horizontal (normal)");
            // Every page, turned the way the user asked.
            const std::vector<QImage> now = ShownPages(t.file);
            ASSERT_EQ(now.size(), shown.size());
            for (size_t page = 0; page < now.size(); ++page) {
                // QuarterTurn::Right is compared with a +90 degree QTransform rotation, which is
                // clockwise in image coordinates.
                const QImage expected = shown[page].transformed(
                    QTransform().rotate(turn == QuarterTurn::Right ? 90 : -90));
                ASSERT_FALSE(now[page].isNull());
                // Lossless layouts must match exactly. Re-encoding JPEG may move each channel by
                // up to 40.
                EXPECT_LE(LargestDifference(now[page], expected), t.lossless ? 0 : 40)
                    << "page " << page;
            }
        }
    }
}

TEST_F(PhotoWritesTest, FilesThatCannotBeTurnedFaithfullyAreRefusedUnchanged)
{
    // A BigTIFF, and camera RAW files that are TIFFs underneath.
    const QString big = path(QStringLiteral("grande.tif"));
    // Mode "w8" makes libtiff write a BigTIFF: here an 8x4 grey picture in one 32-byte strip.
    TIFF* tiff = TIFFOpen(QFile::encodeName(big).constData(), "w8");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    QByteArray strip(32, '\x40');
    TIFFWriteEncodedStrip(tiff, 0, strip.data(), strip.size());
    TIFFClose(tiff);
    // Each refusal must leave the file byte for byte as it was, with an error that starts with the
    // shared prefix and contains the reason word.
    const struct
    {
        QString file;
        const char* reason;
    } cases[] = {
        {big, "BigTIFF"},
        {copy("DNG.dng"), "RAW"},
        {copy("Nikon.nef"), "SubIFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = read(c.file);
        QString error;
        EXPECT_FALSE(RotatePhotoFile(c.file, QuarterTurn::Right, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Não foi possível rodar a foto")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(read(c.file), before);
    }
}

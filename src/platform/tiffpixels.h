#pragma once

// The picture data of TIFF pages through libtiff, for the quarter turns of tiffturn.cpp:
// a page's samples decoded whatever their compression, turned, and encoded again with
// the page's own compression. libtiff works on bytes in memory here, and its messages
// are kept with each file instead of going to the process-wide handlers. Internal to the
// photo-writing files of this folder.

#include <QByteArray>
#include <QString>

#include <tiffio.h>

#include <memory>
#include <vector>

namespace vevez::platform {

// Offsets of a classic TIFF are 32 bits.
inline constexpr qint64 kMaxTiffBytes = 0xFFFFFFFFll;

struct MemoryStream
{
    QByteArray bytes;
    qint64 position = 0;
};

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the stream ("r", or "wb"/"wl" for a new file in that byte order); libtiff's
// messages go into *error, which must outlive the handle.
TiffHandle OpenStream(MemoryStream* stream, const char* mode, QString* error);

// How one page's picture is stored.
struct PageLayout
{
    quint32 width = 0, height = 0;
    quint16 bitsPerSample = 1, samplesPerPixel = 1;
    quint16 planar = PLANARCONFIG_CONTIG;
    quint16 compression = COMPRESSION_NONE;
    quint16 photometric = PHOTOMETRIC_MINISBLACK;
    quint16 fillOrder = FILLORDER_MSB2LSB;
    quint16 predictor = 0;     // 0: none stated
    quint16 sampleFormat = 0;  // 0: none stated
    quint32 group3Options = 0; // T4Options, when stated
    bool hasGroup3Options = false;
    quint32 group4Options = 0; // T6Options, when stated
    bool hasGroup4Options = false;
    std::vector<quint16> extraSamples;
    std::vector<quint16> colourMap[3];
    quint16 subsampling[2] = {1, 1};
    bool asRgb = false; // YCbCr stored as JPEG, read and written as RGB
    bool tiled = false;
    quint32 tileWidth = 0, tileLength = 0;
    quint32 rowsPerStrip = 0;

    int planes() const { return planar == PLANARCONFIG_SEPARATE ? samplesPerPixel : 1; }
    // Bits of one pixel in one plane.
    int unitBits() const
    {
        const int samples = asRgb ? 3 : samplesPerPixel;
        return bitsPerSample * (planar == PLANARCONFIG_SEPARATE ? 1 : samples);
    }
    qint64 rowBytes() const { return (qint64(width) * unitBits() + 7) / 8; }
    bool lossless() const { return compression != COMPRESSION_JPEG; }
};

// "o ficheiro TIFF está danificado (detail)."
QString DamagedTiff(const QString& detail);

// Reads how the current directory's picture is stored; false with *why when it cannot
// be turned without losing something (a compression libtiff cannot write, camera RAW
// data, subsampled YCbCr outside JPEG, a picture too large to hold twice).
bool ReadLayout(TIFF* tiff, PageLayout* page, QString* why);

// The page's samples, one array per plane of height rows of rowBytes() bytes each.
bool ReadPixels(TIFF* tiff, const PageLayout& page, std::vector<QByteArray>* planes, QString* why,
                const QString& libraryError);

// One plane turned by a PixelOp: rows of the new width, padded to whole bytes as TIFF
// rows are.
QByteArray TurnPlane(const QByteArray& source, quint32 width, quint32 height, int unitBits, int op);

struct EncodedPage
{
    quint32 width = 0, height = 0;
    quint32 rowsPerStrip = 0;       // strips only
    std::vector<QByteArray> chunks; // strips or tiles, in the file's order
};

// The turned samples encoded as the page stored its own: same compression, predictor,
// fill order, tile size, and about as many bytes per strip.
bool EncodePage(const PageLayout& page, const std::vector<QByteArray>& planes, quint32 width,
                quint32 height, bool bigEndian, EncodedPage* out, QString* why);

} // namespace vevez::platform

/*
 * Turns one TIFF page held in memory without changing how it is stored: libtiff reads and writes
 * through a MemoryStream, whose position the stream callbacks share, and keeps its first error
 * message in a QString. ReadLayout fills a PageLayout and refuses anything it cannot write back
 * the same way. ReadPixels then decodes the page into one byte array per plane, and TurnPlane
 * moves the pixels of one such plane. EncodePage writes the turned planes into a scratch TIFF with
 * the page's tags and compression. It then reopens that scratch file and returns each compressed
 * strip or tile as its own byte array.
 */
#include "tiffpixels.h"

#include "tiffturn.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vevez::platform {

namespace {

// Decoded pictures above this are not held in memory twice.
constexpr qint64 kMaxPictureBytes = 3ll * 1024 * 1024 * 1024;
// The quality a picture stored as JPEG is encoded again with, as for JPEG files that
// cannot be turned without re-encoding.
constexpr int kJpegQuality = 95;
// The DNG photometric interpretation of demosaiced camera data (libtiff has no name for it).
constexpr quint16 kPhotometricLinearRaw = 34892;

// ---------------------------------------------------------------------------------------
// libtiff over bytes in memory, with its messages kept per file instead of going to the
// process-wide handlers.

tmsize_t ReadStream(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    // left clamps to 0 when a seek put the position past the end, so a read there copies nothing
    // and returns 0 instead of reading out of range.
    const qint64 left = std::max<qint64>(0, stream->bytes.size() - stream->position);
    const qint64 n = std::min<qint64>(left, size);
    if (n > 0)
        std::memcpy(buffer, stream->bytes.constData() + stream->position, size_t(n));
    stream->position += n;
    return tmsize_t(n);
}

// A write past the end grows the array up to position + size, and writes that would end beyond
// kMaxTiffBytes fail with -1.
tmsize_t WriteStream(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    const qint64 end = stream->position + size;
    if (end > kMaxTiffBytes)
        return -1;
    // If a seek left a gap, the bytes between the old end and the position are zeroed. For
    // example, with size 100, position 120 and 10 bytes to write, the array grows to 130, bytes
    // 100..119 become 0 and 120..129 get the data.
    if (end > stream->bytes.size()) {
        const qsizetype old = stream->bytes.size();
        stream->bytes.resize(qsizetype(end));
        if (stream->position > old)
            std::memset(stream->bytes.data() + old, 0, size_t(stream->position - old));
    }
    std::memcpy(stream->bytes.data() + stream->position, buffer, size_t(size));
    stream->position = end;
    return size;
}

// SEEK_SET counts from 0. The unsigned offset is read as signed, so a backward SEEK_CUR arrives as
// a negative number. Positions beyond the end are allowed; only a negative result is refused, and
// it leaves the position unchanged.
toff_t SeekStream(thandle_t handle, toff_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = stream->position;
    else if (whence == SEEK_END)
        base = stream->bytes.size();
    const qint64 position = base + qint64(offset);
    if (position < 0)
        return toff_t(-1);
    stream->position = position;
    return toff_t(position);
}

// Does nothing, because the MemoryStream belongs to the caller and is still read after the handle
// is gone (EncodePage slices the scratch bytes).
int CloseStream(thandle_t)
{
    return 0;
}

toff_t StreamSize(thandle_t handle)
{
    return toff_t(static_cast<MemoryStream*>(handle)->bytes.size());
}

// Returning 0 tells libtiff the data cannot be mapped, so every read goes through ReadStream.
int MapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Only the first message is stored; later ones are dropped while *text is non-empty. The formatted
// text is cut to 511 bytes by vsnprintf.
int KeepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* text = static_cast<QString*>(user);
    if (text->isEmpty()) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        *text = QString::fromUtf8(line);
    }
    return 1; // handled: nothing reaches the process-wide handler
}

// Warnings are swallowed entirely; only errors reach the caller's string.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Deleter that lets unique_ptr free libtiff's open options on every return path.
struct OptionsFree
{
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

// Opens the stream ("r", or "wb"/"wl" for a new file in that byte order); libtiff's
// messages go into *error.
TiffHandle OpenStream(MemoryStream* stream, const char* mode, QString* error)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return TiffHandle();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    // Resetting the position lets one stream be written and then reopened for reading from its
    // start, as EncodePage does with its scratch file.
    stream->position = 0;
    return TiffHandle(TIFFClientOpenExt("memory", mode, stream, ReadStream, WriteStream, SeekStream,
                                        CloseStream, StreamSize, MapNothing, UnmapNothing,
                                        options.get()));
}

namespace {

// A compression counts only when it is in this list and libtiff was built with its codec. Any
// other scheme returns false, so ReadLayout refuses pages it could decode but not encode again.
bool EncoderAvailable(quint16 compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
        return TIFFIsCODECConfigured(compression);
    default:
        return false;
    }
}

} // namespace

// Builds the "damaged TIFF" message, adding the detail in parentheses only when one is given.
QString DamagedTiff(const QString& detail)
{
    return detail.isEmpty() ? QStringLiteral("o ficheiro TIFF está danificado.")
                            : QStringLiteral("o ficheiro TIFF está danificado (%1).").arg(detail);
}

// Reads what the page's picture is and how it is stored; false with *why when this code
// cannot turn it without losing something.
bool ReadLayout(TIFF* tiff, PageLayout* page, QString* why)
{
    uint32_t width = 0, height = 0;
    // Both dimensions must be present and non-zero; everything after uses them as sizes.
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
        *why = DamagedTiff(QStringLiteral("sem dimensões"));
        return false;
    }
    page->width = width;
    page->height = height;
    uint16_t value = 0;
    // TIFFGetFieldDefaulted supplies TIFF's default when a tag is absent, so these reads are not
    // checked.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &value);
    page->bitsPerSample = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &value);
    page->samplesPerPixel = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &value);
    page->planar = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &value);
    page->compression = value;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &value);
    page->fillOrder = value;
    // The colour interpretation has no usable default here: a page without it is refused.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &value)) {
        *why = DamagedTiff(QStringLiteral("sem interpretação das cores"));
        return false;
    }
    page->photometric = value;
    // Sample format and predictor keep PageLayout's own values when absent; EncodePage writes them
    // back only when non-zero. Predictors are read only for compressed pages.
    if (TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &value))
        page->sampleFormat = value;
    if (page->compression != COMPRESSION_NONE && TIFFGetField(tiff, TIFFTAG_PREDICTOR, &value))
        page->predictor = value;
    uint32_t options = 0;
    // The Group 3/4 options are copied with a flag, so EncodePage writes them only when the source
    // had them.
    if (page->compression == COMPRESSION_CCITTFAX3 &&
        TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options)) {
        page->group3Options = options;
        page->hasGroup3Options = true;
    }
    if (page->compression == COMPRESSION_CCITTFAX4 &&
        TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &options)) {
        page->group4Options = options;
        page->hasGroup4Options = true;
    }
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
        page->extraSamples.assign(extra, extra + extraCount);

    // Sensor data (CFA or linear raw) is refused before the compression check, so the RAW message
    // wins.
    if (page->photometric == PHOTOMETRIC_CFA || page->photometric == kPhotometricLinearRaw) {
        *why = QStringLiteral("é uma imagem RAW de câmara: os dados do sensor não podem ser "
                              "rodados.");
        return false;
    }
    if (!EncoderAvailable(page->compression)) {
        *why = QStringLiteral("este TIFF usa uma compressão (código %1) que o programa não sabe "
                              "gravar de novo.")
                   .arg(page->compression);
        return false;
    }
    // Limits each sample to 1..64 bits and a pixel to 1024 bits. For example, 16 bits × 4 samples
    // = 64 passes, while 64 × 17 = 1088 is refused. This keeps unitBits and the row sizes computed
    // from it small.
    if (page->bitsPerSample == 0 || page->bitsPerSample > 64 || page->samplesPerPixel == 0 ||
        page->bitsPerSample * page->samplesPerPixel > 1024) {
        *why = DamagedTiff(QStringLiteral("amostras de %1 bits").arg(page->bitsPerSample));
        return false;
    }
    // A palette needs its colour map and at most 16 bits, which keeps the shift below in range. 4
    // bits gives 1 << 4 = 16 entries per colour channel.
    if (page->photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) ||
            page->bitsPerSample > 16) {
            *why = DamagedTiff(QStringLiteral("sem paleta de cores"));
            return false;
        }
        const size_t entries = size_t(1) << page->bitsPerSample;
        page->colourMap[0].assign(red, red + entries);
        page->colourMap[1].assign(green, green + entries);
        page->colourMap[2].assign(blue, blue + entries);
    }
    // JPEG-compressed YCbCr is read with libjpeg converting to RGB, so it must be 8-bit, 3-sample
    // and contiguous. Uncompressed YCbCr is allowed only without subsampling (1×1), where its rows
    // are plain 3-sample rows.
    if (page->photometric == PHOTOMETRIC_YCBCR) {
        uint16_t horizontal = 1, vertical = 1;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        page->subsampling[0] = horizontal;
        page->subsampling[1] = vertical;
        if (page->compression == COMPRESSION_JPEG) {
            // libjpeg converts; the samples are handed over as RGB both ways.
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            page->asRgb = true;
            if (page->bitsPerSample != 8 || page->samplesPerPixel != 3 ||
                page->planar != PLANARCONFIG_CONTIG) {
                *why = DamagedTiff(QStringLiteral("JPEG em YCbCr invulgar"));
                return false;
            }
        } else if (horizontal != 1 || vertical != 1) {
            *why = QStringLiteral("este TIFF guarda as cores em YCbCr subamostrado sem "
                                  "compressão JPEG, o que o programa não sabe rodar.");
            return false;
        }
    }
    page->tiled = TIFFIsTiled(tiff);
    if (page->tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        // TIFF tiles must be non-zero multiples of 16. ReadPixels and EncodePage rely on this,
        // because tile starts then fall on whole bytes.
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) || tileWidth == 0 ||
            tileLength == 0 || tileWidth % 16 || tileLength % 16) {
            *why = DamagedTiff(QStringLiteral("mosaicos sem medidas válidas"));
            return false;
        }
        page->tileWidth = tileWidth;
        page->tileLength = tileLength;
    } else {
        uint32_t rows = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        // An absent or oversized rows-per-strip is clamped to the height, and 0 becomes 1. For
        // example, height 1000 with the tag missing gives one strip of 1000 rows.
        page->rowsPerStrip = std::clamp<quint32>(rows, 1, page->height);
    }
    // What libtiff will hand over must be what the rows here are made of.
    if (qint64(TIFFScanlineSize64(tiff)) != page->rowBytes()) {
        *why = QStringLiteral("a organização das amostras deste TIFF não é suportada.");
        return false;
    }
    // Refuses pages above 3 GiB decoded. For example, 40000 × 30000 RGB at 8 bits is 120000 ×
    // 30000 = 3.6e9 bytes, which is refused.
    if (page->rowBytes() * page->height * page->planes() > kMaxPictureBytes) {
        *why = QStringLiteral("a imagem é demasiado grande para ser rodada.");
        return false;
    }
    return true;
}

// The page's samples, one array per plane of height rows of rowBytes() bytes each.
bool ReadPixels(TIFF* tiff, const PageLayout& page, std::vector<QByteArray>* planes, QString* why,
                const QString& libraryError)
{
    const qint64 rowBytes = page.rowBytes();
    // Every plane starts zero-filled at rowBytes × height, so bytes no strip or tile writes stay
    // 0.
    planes->assign(size_t(page.planes()), QByteArray());
    for (QByteArray& plane : *planes)
        plane = QByteArray(qsizetype(rowBytes * page.height), '\0');
    // libraryError is a reference read only when fail runs. If it is the string given to
    // OpenStream, it carries the message libtiff logged during the failing read.
    const auto fail = [&] {
        *why = DamagedTiff(libraryError);
        return false;
    };
    if (!page.tiled) {
        // The strip count is rounded up. Height 1000 with 64 rows per strip gives 16 strips per
        // plane; 3 separate planes must then give 48 strips in all.
        const quint32 perPlane = (page.height + page.rowsPerStrip - 1) / page.rowsPerStrip;
        if (TIFFNumberOfStrips(tiff) != perPlane * quint32(page.planes()))
            return fail();
        for (quint32 strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            // Strips are numbered plane after plane, and the last strip of a plane is short. With
            // the numbers above, strip 15 starts at row 960 and holds 40 rows.
            const quint32 row = (strip % perPlane) * page.rowsPerStrip;
            const quint32 rows = std::min(page.rowsPerStrip, page.height - row);
            char* into = (*planes)[strip / perPlane].data() + row * rowBytes;
            const tmsize_t wanted = tmsize_t(rows * rowBytes);
            // A strip that decodes to fewer bytes than its rows need counts as damage.
            if (TIFFReadEncodedStrip(tiff, strip, into, wanted) != wanted)
                return fail();
        }
        return true;
    }
    // Tile rows are padded to whole bytes like picture rows, and libtiff's tile size must agree or
    // the page is treated as damaged.
    const qint64 tileRowBytes = (qint64(page.tileWidth) * page.unitBits() + 7) / 8;
    const tmsize_t tileBytes = tmsize_t(tileRowBytes * page.tileLength);
    if (qint64(TIFFTileSize64(tiff)) != tileBytes)
        return fail();
    QByteArray tile(qsizetype(tileBytes), '\0');
    for (int plane = 0; plane < page.planes(); ++plane) {
        for (quint32 y = 0; y < page.height; y += page.tileLength) {
            for (quint32 x = 0; x < page.width; x += page.tileWidth) {
                const quint32 index = TIFFComputeTile(tiff, x, y, 0, uint16_t(plane));
                if (TIFFReadEncodedTile(tiff, index, tile.data(), tileBytes) != tileBytes)
                    return fail();
                // Edge tiles reach past the picture, so only the rows and bytes inside it are
                // copied. For example, with width 100, tile width 64 and 8-bit samples, x = 64
                // gives start 64 and bytes min(64, 36) = 36.
                const quint32 rows = std::min(page.tileLength, page.height - y);
                const qint64 start = qint64(x) * page.unitBits() / 8; // tiles start on bytes
                const qint64 bytes = std::min(tileRowBytes, rowBytes - start);
                for (quint32 r = 0; r < rows; ++r)
                    std::memcpy((*planes)[size_t(plane)].data() + (y + r) * rowBytes + start,
                                tile.constData() + r * tileRowBytes, size_t(bytes));
            }
        }
    }
    return true;
}

namespace {

// ---------------------------------------------------------------------------------------
// Moving the pixels.

// Where the source pixel of each pixel of the turned picture is: sx = ax X + bx Y + cx,
// sy = ay X + by Y + cy for the pixel (X, Y) of the result.
struct SourceMap
{
    // The coefficients of the two linear formulas above; only 0, 1, -1, w - 1 and h - 1 occur.
    qint64 ax, bx, cx, ay, by, cy;
};

// For kOpRot90 the source of (X, Y) is (Y, h - 1 - X). With w = 4 and h = 3, result pixel (0, 0)
// comes from source (0, 2). Unknown ops map each pixel to itself.
SourceMap SourceMapOf(int op, qint64 w, qint64 h)
{
    switch (op) {
    case kOpHFlip:
        return {-1, 0, w - 1, 0, 1, 0};
    case kOpVFlip:
        return {1, 0, 0, 0, -1, h - 1};
    case kOpTranspose:
        return {0, 1, 0, 1, 0, 0};
    case kOpTransverse:
        return {0, -1, w - 1, -1, 0, h - 1};
    case kOpRot90:
        return {0, 1, 0, -1, 0, h - 1};
    case kOpRot180:
        return {-1, 0, w - 1, 0, -1, h - 1};
    case kOpRot270:
        return {0, -1, w - 1, 1, 0, 0};
    default:
        return {1, 0, 0, 0, 1, 0};
    }
}

} // namespace

// One plane turned: rows of the new width, padded to whole bytes as TIFF rows are.
QByteArray TurnPlane(const QByteArray& source, quint32 width, quint32 height, int unitBits, int op)
{
    // Transposing ops swap the axes: a 4×3 picture becomes 3×4, and the row sizes are recomputed
    // for the new width.
    const bool swap = SwapsAxes(op);
    const qint64 newWidth = swap ? height : width;
    const qint64 newHeight = swap ? width : height;
    const qint64 sourceRow = (qint64(width) * unitBits + 7) / 8;
    const qint64 targetRow = (newWidth * unitBits + 7) / 8;
    QByteArray target(qsizetype(targetRow * newHeight), '\0');
    const SourceMap m = SourceMapOf(op, width, height);
    const auto* from = reinterpret_cast<const quint8*>(source.constData());
    auto* to = reinterpret_cast<quint8*>(target.data());
    if (unitBits % 8 == 0) {
        // At whole-byte units, at is the byte offset of the source of (0, y), and each step along
        // X adds ay rows plus ax units. For kOpRot180 with w = 4 and 3-byte units, step is -3 and
        // each row starts at the last pixel of source row h - 1 - y.
        const qint64 unit = unitBits / 8;
        const qint64 step = m.ay * sourceRow + m.ax * unit;
        for (qint64 y = 0; y < newHeight; ++y) {
            qint64 at = (m.by * y + m.cy) * sourceRow + (m.bx * y + m.cx) * unit;
            quint8* out = to + y * targetRow;
            for (qint64 x = 0; x < newWidth; ++x, at += step, out += unit)
                std::memcpy(out, from + at, size_t(unit));
        }
        return target;
    }
    // Pixels of a few bits (bilevel scans, 4-bit palettes): bit by bit, first bit highest.
    const qint64 step = m.ay * sourceRow * 8 + m.ax * unitBits;
    for (qint64 y = 0; y < newHeight; ++y) {
        qint64 bit = (m.by * y + m.cy) * sourceRow * 8 + (m.bx * y + m.cx) * unitBits;
        qint64 outBit = y * targetRow * 8;
        for (qint64 x = 0; x < newWidth; ++x, bit += step) {
            for (int b = 0; b < unitBits; ++b, ++outBit) {
                const qint64 in = bit + b;
                if (from[in >> 3] & (0x80 >> (in & 7)))
                    to[outBit >> 3] |= quint8(0x80 >> (outBit & 7));
            }
        }
    }
    return target;
}

namespace {

// ---------------------------------------------------------------------------------------
// Encoding the turned picture with the page's own compression.

// Rows per strip of the turned picture: about as many bytes per strip as before, and the
// whole picture in one strip when it was in one.
quint32 TurnedRowsPerStrip(const PageLayout& page, quint32 newHeight, qint64 newRowBytes)
{
    // A page stored as one strip is written as one strip of the new height.
    if (page.rowsPerStrip >= page.height)
        return newHeight;
    // Keeps the old strip's byte size. Old strips of 8 rows × 3000 bytes hold 24000 bytes; new
    // rows of 2000 bytes give 12 rows, which JPEG rounds up to 16, never past newHeight.
    const qint64 bytes = qint64(page.rowsPerStrip) * page.rowBytes();
    qint64 rows = std::clamp<qint64>(bytes / std::max<qint64>(1, newRowBytes), 1, newHeight);
    if (page.compression == COMPRESSION_JPEG) // whole JPEG blocks, subsampled or not
        rows = std::min<qint64>(newHeight, (rows + 15) / 16 * 16);
    return quint32(rows);
}

} // namespace

bool EncodePage(const PageLayout& page, const std::vector<QByteArray>& planes, quint32 width,
                quint32 height, bool bigEndian, EncodedPage* out, QString* why)
{
    // The scratch stream outlives the writing handle, whose block ends before the bytes are
    // reopened for reading.
    MemoryStream scratch;
    QString libraryError;
    {
        // "wb" or "wl" writes in the byte order the caller asks for.
        TiffHandle tiff = OpenStream(&scratch, bigEndian ? "wb" : "wl", &libraryError);
        if (!tiff) {
            *why =
                QStringLiteral("a imagem rodada não pôde ser codificada (%1).").arg(libraryError);
            return false;
        }
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, page.planar);
        TIFFSetField(t, TIFFTAG_FILLORDER, page.fillOrder);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, page.photometric);
        // Optional tags are written only when the source had them, so the turned page carries the
        // same description.
        if (page.sampleFormat)
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
        if (!page.extraSamples.empty())
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(page.extraSamples.size()),
                         page.extraSamples.data());
        if (page.photometric == PHOTOMETRIC_PALETTE)
            TIFFSetField(t, TIFFTAG_COLORMAP, page.colourMap[0].data(), page.colourMap[1].data(),
                         page.colourMap[2].data());
        TIFFSetField(t, TIFFTAG_COMPRESSION, page.compression);
        if (page.predictor)
            TIFFSetField(t, TIFFTAG_PREDICTOR, page.predictor);
        if (page.hasGroup3Options)
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, page.group3Options);
        if (page.hasGroup4Options)
            TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, page.group4Options);
        if (page.compression == COMPRESSION_JPEG) {
            if (page.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, page.subsampling[0], page.subsampling[1]);
            TIFFSetField(t, TIFFTAG_JPEGQUALITY, kJpegQuality);
            // Each strip a whole JPEG with its own tables: the file keeps its own
            // JPEGTables entry, which then no longer has to describe them.
            TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
            // RGB colour mode lets libjpeg take the RGB samples ReadPixels produced and convert
            // them to YCbCr itself.
            if (page.asRgb)
                TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        // Rows of the turned width, padded to whole bytes as in TurnPlane.
        const qint64 rowBytes = (qint64(width) * page.unitBits() + 7) / 8;
        if (page.tiled) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, page.tileWidth);
            TIFFSetField(t, TIFFTAG_TILELENGTH, page.tileLength);
            const qint64 tileRowBytes = (qint64(page.tileWidth) * page.unitBits() + 7) / 8;
            QByteArray tile(qsizetype(tileRowBytes * page.tileLength), '\0');
            for (int plane = 0; plane < page.planes(); ++plane) {
                for (quint32 y = 0; y < height; y += page.tileLength) {
                    for (quint32 x = 0; x < width; x += page.tileWidth) {
                        // The tile is cleared each time, so the parts past the right or bottom
                        // edge are zeros rather than the previous tile's pixels.
                        tile.fill('\0');
                        const quint32 rows = std::min(page.tileLength, height - y);
                        const qint64 start = qint64(x) * page.unitBits() / 8;
                        const qint64 bytes = std::min(tileRowBytes, rowBytes - start);
                        for (quint32 r = 0; r < rows; ++r)
                            std::memcpy(tile.data() + r * tileRowBytes,
                                        planes[size_t(plane)].constData() + (y + r) * rowBytes +
                                            start,
                                        size_t(bytes));
                        const quint32 index = TIFFComputeTile(t, x, y, 0, uint16_t(plane));
                        if (TIFFWriteEncodedTile(t, index, tile.data(), tile.size()) < 0) {
                            *why = QStringLiteral("a imagem rodada não pôde ser codificada "
                                                  "(%1).")
                                       .arg(libraryError);
                            return false;
                        }
                    }
                }
            }
        } else {
            // The chosen strip height is also returned in out, for use alongside the chunks.
            out->rowsPerStrip = TurnedRowsPerStrip(page, height, rowBytes);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, out->rowsPerStrip);
            const quint32 perPlane = (height + out->rowsPerStrip - 1) / out->rowsPerStrip;
            for (int plane = 0; plane < page.planes(); ++plane) {
                for (quint32 s = 0; s < perPlane; ++s) {
                    const quint32 row = s * out->rowsPerStrip;
                    const quint32 rows = std::min(out->rowsPerStrip, height - row);
                    // libtiff may change what it is given (byte swapping, predictors).
                    QByteArray strip = planes[size_t(plane)].mid(qsizetype(row * rowBytes),
                                                                 qsizetype(rows * rowBytes));
                    // Strip numbers run plane after plane: plane × perPlane + s, matching the
                    // order ReadPixels expects.
                    if (TIFFWriteEncodedStrip(t, quint32(plane) * perPlane + s, strip.data(),
                                              tmsize_t(strip.size())) < 0) {
                        *why = QStringLiteral("a imagem rodada não pôde ser codificada (%1).")
                                   .arg(libraryError);
                        return false;
                    }
                }
            }
        }
        // Writing the directory puts the strip or tile offsets and byte counts into the scratch
        // bytes, where the read-back finds them.
        if (!TIFFWriteDirectory(t)) {
            *why =
                QStringLiteral("a imagem rodada não pôde ser codificada (%1).").arg(libraryError);
            return false;
        }
    }
    // The scratch file read back for its compressed strips or tiles.
    TiffHandle back = OpenStream(&scratch, "r", &libraryError);
    // OpenStream resets the position, so the scratch file is parsed from its header.
    if (!back) {
        *why = QStringLiteral("a imagem rodada não pôde ser codificada (%1).").arg(libraryError);
        return false;
    }
    const quint32 chunks =
        page.tiled ? TIFFNumberOfTiles(back.get()) : TIFFNumberOfStrips(back.get());
    out->chunks.clear();
    for (quint32 i = 0; i < chunks; ++i) {
        // Each chunk's offset and size must lie inside the scratch bytes before it is sliced out.
        const quint64 offset = TIFFGetStrileOffset(back.get(), i);
        const quint64 size = TIFFGetStrileByteCount(back.get(), i);
        if (offset + size > quint64(scratch.bytes.size())) {
            *why = QStringLiteral("a imagem rodada não pôde ser codificada.");
            return false;
        }
        // Chunks are kept in libtiff's strip or tile order, holding the compressed bytes only.
        out->chunks.push_back(scratch.bytes.mid(qsizetype(offset), qsizetype(size)));
    }
    out->width = width;
    out->height = height;
    return true;
}

} // namespace vevez::platform

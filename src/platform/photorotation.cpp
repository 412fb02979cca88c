#include "photorotation.h"

#include "exifpatch.h"
#include "jpegsegments.h"
#include "photobytes.h"
#include "tiffstructure.h"
#include "tiffturn.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace vevez::platform {

namespace {

// The eight turns and mirrors of a picture as 2x2 matrices on centred coordinates with y
// pointing down, indexed like libjpeg-turbo's TJXOP_* codes.
struct Dihedral
{
    int a, b, c, d; // x' = a x + b y, y' = c x + d y
    bool operator==(const Dihedral&) const = default;
};

static_assert(int(kOpNone) == TJXOP_NONE && int(kOpHFlip) == TJXOP_HFLIP &&
              int(kOpVFlip) == TJXOP_VFLIP && int(kOpTranspose) == TJXOP_TRANSPOSE &&
              int(kOpTransverse) == TJXOP_TRANSVERSE && int(kOpRot90) == TJXOP_ROT90 &&
              int(kOpRot180) == TJXOP_ROT180 && int(kOpRot270) == TJXOP_ROT270);

constexpr Dihedral kTransforms[TJ_NUMXOP] = {
    {1, 0, 0, 1},   // TJXOP_NONE
    {-1, 0, 0, 1},  // TJXOP_HFLIP
    {1, 0, 0, -1},  // TJXOP_VFLIP
    {0, 1, 1, 0},   // TJXOP_TRANSPOSE
    {0, -1, -1, 0}, // TJXOP_TRANSVERSE
    {0, -1, 1, 0},  // TJXOP_ROT90 (clockwise)
    {-1, 0, 0, -1}, // TJXOP_ROT180
    {0, 1, -1, 0},  // TJXOP_ROT270
};

// What a viewer applies to the stored pixels for each EXIF orientation.
int TransformOfOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return TJXOP_HFLIP;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_VFLIP;
    case 5:
        return TJXOP_TRANSPOSE;
    case 6:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_TRANSVERSE;
    case 8:
        return TJXOP_ROT270;
    default:
        return TJXOP_NONE;
    }
}

} // namespace

// The single operation that first shows the picture upright and then turns it.
int ComposedTransform(int orientation, QuarterTurn turn)
{
    const Dihedral& t = kTransforms[TransformOfOrientation(orientation)];
    const Dihedral& r = kTransforms[turn == QuarterTurn::Right ? TJXOP_ROT90 : TJXOP_ROT270];
    const Dihedral m{r.a * t.a + r.b * t.c, r.a * t.b + r.b * t.d, r.c * t.a + r.d * t.c,
                     r.c * t.b + r.d * t.d};
    for (int op = 0; op < TJ_NUMXOP; ++op) {
        if (kTransforms[op] == m)
            return op;
    }
    return TJXOP_NONE; // unreachable: the group is closed
}

bool SwapsAxes(int op)
{
    return op == TJXOP_TRANSPOSE || op == TJXOP_TRANSVERSE || op == TJXOP_ROT90 ||
           op == TJXOP_ROT270;
}

namespace {

using TjHandle = std::unique_ptr<void, decltype(&tjDestroy)>;
using TjBuffer = std::unique_ptr<unsigned char, decltype(&tjFree)>;

// Lossless transform of JPEG bytes. No marker is copied: the caller puts the original
// metadata segments back itself, byte for byte (libjpeg would lay the EXIF out again).
// With trim, edge blocks that cannot be moved are dropped (fine for small thumbnails);
// without it a picture whose size is not a whole number of blocks is refused.
QByteArray TransformJpeg(const QByteArray& jpeg, int op, bool trim, QString* why)
{
    TjHandle handle(tjInitTransform(), &tjDestroy);
    if (!handle) {
        *why = QString::fromUtf8(tjGetErrorStr2(nullptr));
        return {};
    }
    tjtransform transform{};
    transform.op = op;
    transform.options = (trim ? TJXOPT_TRIM : TJXOPT_PERFECT) | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform, 0);
    TjBuffer owned(out, &tjFree);
    if (rc != 0 || !out || outSize == 0) {
        *why = QString::fromUtf8(tjGetErrorStr2(handle.get()));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
}

int OrientationOf(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() == 0)
        return 1;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Brings the metadata of a turned picture in line with its new pixels: orientation 1,
// pixel dimensions swapped, the embedded thumbnail turned the same way. When source is
// given the metadata is first copied from it (the picture was re-encoded).
QByteArray SettleMetadata(const QByteArray& picture, const QByteArray* source, int op, QString* why)
{
    Exiv2::Image::AutoPtr image = OpenMemory(picture);
    if (source) {
        Exiv2::Image::AutoPtr original = OpenMemory(*source);
        original->readMetadata();
        image->readMetadata();
        if (image->supportsMetadata(Exiv2::mdExif))
            image->setExifData(original->exifData());
        if (image->supportsMetadata(Exiv2::mdIptc))
            image->setIptcData(original->iptcData());
        if (image->supportsMetadata(Exiv2::mdXmp))
            image->setXmpData(original->xmpData());
        if (image->supportsMetadata(Exiv2::mdComment) && !original->comment().empty())
            image->setComment(original->comment());
        if (image->supportsMetadata(Exiv2::mdIccProfile) && original->iccProfileDefined())
            image->setIccProfile(*original->iccProfile());
    } else {
        image->readMetadata();
    }

    Exiv2::ExifData& exif = image->exifData();
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end())
        orientation->setValue("1");
    if (SwapsAxes(op)) {
        const auto width = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
        const auto height = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"));
        if (width != exif.end() && height != exif.end()) {
            const std::string w = width->toString();
            width->setValue(height->toString());
            height->setValue(w);
        }
    }
    Exiv2::ExifThumbC thumbReader(exif);
    const Exiv2::DataBuf thumb = thumbReader.copy();
    if (thumb.size_ > 0 && std::string(thumbReader.mimeType()) == "image/jpeg" &&
        op != TJXOP_NONE) {
        QString ignored;
        const QByteArray turned =
            TransformJpeg(QByteArray(reinterpret_cast<const char*>(thumb.pData_), thumb.size_), op,
                          true, &ignored);
        if (!turned.isEmpty()) {
            Exiv2::ExifThumb writer(exif);
            writer.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(turned.constData()),
                                    static_cast<long>(turned.size()));
        }
    }
    Exiv2::XmpData& xmp = image->xmpData();
    const auto xmpOrientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (xmpOrientation != xmp.end())
        xmpOrientation->setValue("1");

    image->writeMetadata();
    QByteArray result = ContentsOf(*image);
    if (result.isEmpty())
        *why = QStringLiteral("os metadados não puderam ser escritos");
    return result;
}

// Where the compressed picture ends (after its EOI marker) in the part of a JPEG that
// starts at its first scan; what follows is data a camera appended (previews).
qsizetype EndOfPicture(const QByteArray& rest)
{
    const auto* data = reinterpret_cast<const quint8*>(rest.constData());
    const qsizetype size = rest.size();
    qsizetype pos = 0;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            const void* next = std::memchr(data + pos, 0xFF, size_t(size - pos));
            if (!next)
                break;
            pos = static_cast<const quint8*>(next) - data;
            continue;
        }
        const quint8 marker = data[pos + 1];
        if (marker == 0xD9)
            return pos + 2;
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            ++pos; // stuffed byte, fill byte or restart marker inside the scan
            continue;
        }
        if (pos + 4 > size)
            break;
        // A segment (SOS, DHT of a progressive picture, ...): skip its header, then scan.
        pos += 2 + ((data[pos + 2] << 8) | data[pos + 3]);
    }
    return size;
}

bool IsAdobeSegment(const JpegSegment& segment)
{
    return segment.marker == 0xEE && segment.payload.startsWith("Adobe");
}

// The turned file: the original's metadata segments (EXIF patched in place, everything
// else byte for byte) around the new picture's tables and scan, followed by whatever
// the camera had put after the original picture.
bool AssembleTurnedJpeg(const JpegLayout& original, const QByteArray& picture, int op,
                        QByteArray* out, QString* why)
{
    JpegLayout turned;
    if (!ParseJpeg(picture, &turned, why))
        return false;
    // The Adobe segment says how the colours of the scan are coded, so it must describe
    // the new scan: libjpeg writes its own when the coding needs one (RGB, CMYK); without
    // it the original's is kept only when it says YCbCr (transform 1), which is what a
    // re-encoded picture uses.
    const JpegSegment* newAdobe = nullptr;
    for (const JpegSegment& segment : turned.segments) {
        if (IsAdobeSegment(segment))
            newAdobe = &segment;
    }
    JpegLayout result;
    for (const JpegSegment& segment : original.segments) {
        if (!IsAppSegment(segment.marker) && segment.marker != 0xFE)
            continue;
        if (IsAdobeSegment(segment)) {
            if (newAdobe)
                result.segments.append(*newAdobe);
            else if (segment.payload.size() > 11 && segment.payload[11] == 1)
                result.segments.append(segment);
            newAdobe = nullptr;
            continue;
        }
        JpegSegment kept = segment;
        if (IsExifSegment(kept)) {
            PatchTurnedExif(&kept.payload, SwapsAxes(op), [op](const QByteArray& thumbnail) {
                QString ignored;
                return TransformJpeg(thumbnail, op, true, &ignored);
            });
        } else if (IsXmpSegment(kept)) {
            SetXmpOrientationUpright(&kept.payload);
        }
        result.segments.append(kept);
    }
    if (newAdobe)
        result.segments.append(*newAdobe);
    for (const JpegSegment& segment : turned.segments) {
        if (!IsAppSegment(segment.marker) && segment.marker != 0xFE)
            result.segments.append(segment);
    }
    result.rest = turned.rest.left(EndOfPicture(turned.rest)) +
                  original.rest.mid(EndOfPicture(original.rest));
    return SerialiseJpeg(result, out, why);
}

// Encodes a turned picture at high quality with the original's chroma subsampling turned
// with it (4:2:2 becomes 4:4:0), so a 4:4:4 photo keeps its full colour detail.
QByteArray EncodeJpegLike(const QByteArray& original, const QImage& picture, QString* why)
{
    TjHandle decoder(tjInitDecompress(), &tjDestroy);
    int width = 0, height = 0, subsampling = TJSAMP_444, colourspace = 0;
    if (!decoder || tjDecompressHeader3(
                        decoder.get(), reinterpret_cast<const unsigned char*>(original.constData()),
                        static_cast<unsigned long>(original.size()), &width, &height, &subsampling,
                        &colourspace) != 0)
        subsampling = TJSAMP_444;
    switch (subsampling) {
    case TJSAMP_422:
        subsampling = TJSAMP_440;
        break;
    case TJSAMP_440:
        subsampling = TJSAMP_422;
        break;
    case TJSAMP_411:
    case TJSAMP_444:
        subsampling = TJSAMP_444;
        break;
    default:
        break; // 4:2:0 and grey are the same either way
    }
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    TjHandle encoder(tjInitCompress(), &tjDestroy);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        encoder ? tjCompress2(encoder.get(), pixels.constBits(), pixels.width(),
                              int(pixels.bytesPerLine()), pixels.height(),
                              QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB,
                              &out, &outSize, subsampling, 95, 0)
                : -1;
    TjBuffer owned(out, &tjFree);
    if (rc != 0 || !out) {
        *why = QStringLiteral("a imagem não pôde ser gravada (%1)")
                   .arg(QString::fromUtf8(tjGetErrorStr2(encoder.get())));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
}

// Reads the whole picture upright, turns it and encodes it again in its own format.
QByteArray ReencodeTurned(const QByteArray& bytes, QuarterTurn turn, QString* why)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const QImage picture = reader.read();
    if (picture.isNull()) {
        *why = QStringLiteral("a imagem não pôde ser lida (%1)").arg(reader.errorString());
        return {};
    }
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        *why = QStringLiteral("este formato de imagem não pode ser gravado");
        return {};
    }
    const QImage turned =
        picture.transformed(QTransform().rotate(turn == QuarterTurn::Right ? 90 : -90));
    if (format == "jpeg" || format == "jpg")
        return EncodeJpegLike(bytes, turned, why);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, format);
    if (format == "jpeg" || format == "jpg")
        writer.setQuality(95);
    if (!writer.write(turned)) {
        *why = QStringLiteral("a imagem não pôde ser gravada (%1)").arg(writer.errorString());
        return {};
    }
    return output.data();
}

QString Failure(const QString& file, const QString& why)
{
    return QStringLiteral("Não foi possível rodar a foto \"%1\":\n%2")
        .arg(QFileInfo(file).fileName(), why);
}

} // namespace

QByteArray RotateJpegBytes(const QByteArray& jpeg, QuarterTurn turn, QString* error)
{
    QString why;
    try {
        JpegLayout layout;
        if (ParseJpeg(jpeg, &layout, &why)) {
            int orientation = 1;
            for (const JpegSegment& segment : layout.segments) {
                if (IsExifSegment(segment)) {
                    orientation = ExifOrientation(segment.payload);
                    break;
                }
            }
            const int op = ComposedTransform(orientation, turn);
            // Turning back a photo the camera stored turned needs no pixel moved at all.
            QByteArray turned = op == TJXOP_NONE ? jpeg : TransformJpeg(jpeg, op, false, &why);
            // Sizes that are not whole blocks cannot be turned losslessly without losing
            // the edge; keep every pixel and re-encode at high quality instead.
            if (turned.isEmpty())
                turned = ReencodeTurned(jpeg, turn, &why);
            QByteArray result;
            if (!turned.isEmpty() && AssembleTurnedJpeg(layout, turned, op, &result, &why))
                return result;
        }
    } catch (const Exiv2::AnyError& e) {
        why = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (error)
        *error = why;
    return {};
}

bool RotatePhotoFile(const QString& file, QuarterTurn turn, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = Failure(file, why);
        return false;
    };
    const QFileInfo info(file);
    if (!info.exists())
        return fail(QStringLiteral("o ficheiro já não existe."));
    if (!info.isWritable())
        return fail(QStringLiteral("o ficheiro é só de leitura."));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();

    QString why;
    QByteArray turned;
    if (bytes.startsWith("\xFF\xD8")) {
        turned = RotateJpegBytes(bytes, turn, &why);
    } else if (LooksLikeTiff(bytes)) {
        turned = TurnTiffBytes(bytes, turn, &why);
    } else {
        try {
            Exiv2::Image::AutoPtr image = OpenMemory(bytes);
            image->readMetadata();
            const int op = ComposedTransform(OrientationOf(image->exifData()), turn);
            turned = ReencodeTurned(bytes, turn, &why);
            if (!turned.isEmpty())
                turned = SettleMetadata(turned, &bytes, op, &why);
        } catch (const Exiv2::AnyError& e) {
            why = QString::fromUtf8(e.what());
            turned.clear();
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
            turned.clear();
        }
    }
    if (turned.isEmpty())
        return fail(why);

    QString failure;
    if (!ReplaceFileContents(file, turned, &failure))
        return fail(failure);
    return true;
}

} // namespace vevez::platform

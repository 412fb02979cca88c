/*
 * Copies a source photo's metadata into a newly encoded edited picture, and reads the resolution a
 * photo states. CarryPhotoMetadata branches on the bytes. When both pictures begin with the JPEG
 * start marker, CarryJpegSegments rebuilds the new JPEG from the photo's metadata segments plus
 * the new picture's tables and scan, patching the EXIF in place; AddFreshExif then runs only when
 * no EXIF was patched. Any other pair of formats goes through exiv2, which copies EXIF, IPTC, XMP,
 * the comment and the ICC profile with the changed values set. StatedResolutionDpi looks first at
 * a JFIF density read from the file's first segments, then at EXIF XResolution.
 */
#include "editedmetadata.h"

#include "exifpatch.h"
#include "exifreader.h"
#include "jpegsegments.h"
#include "photobytes.h"
#include "tiffstructure.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cmath>

namespace vevez::platform {

namespace {

// Changes a key only when the data already holds it, so the copy never gains tags the photo
// lacked. Data and Key are an exiv2 collection and its key type: ExifData with ExifKey, or XmpData
// with XmpKey.
template <typename Data, typename Key>
void SetIfPresent(Data& data, const char* key, const std::string& value)
{
    const auto it = data.findKey(Key(key));
    if (it != data.end())
        it->setValue(value);
}

bool IsJfif(const JpegSegment& segment)
{
    // The block must be APP0 (0xE0) and its identifier must be "JFIF" followed by a NUL; any other
    // APP0 block does not match.
    return segment.marker == 0xE0 && segment.payload.startsWith(QByteArray("JFIF\0", 5));
}

// What a JFIF block says of the resolution: units 1 (inches) or 2 (centimetres); 0 when
// it only gives the pixels' aspect.
struct Density
{
    // Every failure path returns units 0, so callers test units alone to know whether a density
    // was found.
    int units = 0;
    int x = 0, y = 0;
};

// Payload offsets after the marker and length: 0–4 are the identifier, 5–6 the version, 7 the
// units, and 8–9 and 10–11 the big-endian X and Y densities, so 12 bytes are the least that reach
// them. For example, bytes 01 00 48 00 48 from offset 7 give units 1 and a density of 72 by 72.
Density JfifDensity(const QByteArray& payload)
{
    if (payload.size() < 12 || !payload.startsWith(QByteArray("JFIF\0", 5)))
        return {};
    const auto byte = [&](int i) { return int(quint8(payload[i])); };
    Density density{byte(7), (byte(8) << 8) | byte(9), (byte(10) << 8) | byte(11)};
    // A zero density, or units 0 (aspect only), gives the empty Density rather than a partial one.
    if ((density.units != 1 && density.units != 2) || density.x == 0 || density.y == 0)
        return {};
    return density;
}

int DotsPerInch(double value, bool centimetres)
{
    // Rounds to the nearest whole dpi, converting per-centimetre values with 2.54: 118 dots per cm
    // gives 299.72, which rounds to 300.
    return int(std::lround(centimetres ? value * 2.54 : value));
}

// The JFIF density of a JPEG file, read from its first segments only.
Density FileJfifDensity(const QString& file)
{
    QFile in(file);
    // A file that cannot be opened, or that lacks the start-of-image marker FF D8, states no
    // density.
    if (!in.open(QIODevice::ReadOnly) || in.read(2) != QByteArray("\xFF\xD8", 2))
        return {};
    // The JFIF block comes first when there is one; a few segments are enough to know.
    for (int segment = 0; segment < 16; ++segment) {
        // Each segment begins with FF, the marker byte and a big-endian length that counts its own
        // two bytes, so length - 2 payload bytes follow and are read or skipped.
        const QByteArray head = in.read(4);
        if (head.size() < 4 || quint8(head[0]) != 0xFF)
            return {};
        const quint8 marker = quint8(head[1]);
        const int length = (quint8(head[2]) << 8) | quint8(head[3]);
        // Reaching the scan (DA) or the end marker (D9) means no JFIF block came before the image
        // data; a length under 2 cannot be valid.
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            return {};
        if (marker == 0xE0) {
            const Density density = JfifDensity(in.read(length - 2));
            // An APP0 block that is not JFIF, or that gives no usable units, is passed over and
            // the search goes on.
            if (density.units)
                return density;
        } else if (!in.skip(length - 2)) {
            return {};
        }
    }
    // After sixteen segments without a usable JFIF block, the file counts as stating none.
    return {};
}

// Describes how the scan's colours were encoded: it belongs to the new picture's data.
bool IsAdobe(const JpegSegment& segment)
{
    // The test is the APP14 marker (0xEE) and the "Adobe" prefix only. Such a block is dropped
    // from the photo and taken from the new picture instead.
    return segment.marker == 0xEE && segment.payload.startsWith("Adobe");
}

// JPEG from a JPEG: the photo's metadata segments byte for byte around the new picture's
// tables and scan, with only the EXIF values the edit made untrue patched where they
// stand, so maker notes keep valid offsets. Empty when either is not a readable JPEG.
QByteArray CarryJpegSegments(const QByteArray& encoded, const QByteArray& source,
                             const EditedPhotoTags& tags, bool* exifWritten, QString* why)
{
    JpegLayout fresh, old;
    // If either picture fails to parse, the carry ends with an empty result.
    if (!ParseJpeg(encoded, &fresh, why) || !ParseJpeg(source, &old, why))
        return {};
    JpegLayout out;
    bool sourceJfif = false, sourceExif = false;
    *exifWritten = false;
    // First come the photo's segments, in their order. Only APPn and COM (0xFE) blocks are kept;
    // the photo's tables, frame header and Adobe block are left for the new picture to supply.
    for (const JpegSegment& segment : old.segments) {
        if ((!IsAppSegment(segment.marker) && segment.marker != 0xFE) || IsAdobe(segment))
            continue;
        JpegSegment kept = segment;
        if (IsExifSegment(kept)) {
            sourceExif = true;
            // A failed patch leaves kept.payload untouched, because PatchEditedExif writes back
            // only on success, so the original EXIF is still carried. With several EXIF segments,
            // the last one decides exifWritten.
            EditedExif edit;
            edit.width = quint32(tags.size.width());
            edit.height = quint32(tags.size.height());
            edit.dpi = quint32(std::max(0, tags.dpi));
            edit.software = tags.software.toUtf8();
            edit.digitized = tags.digitized.toLatin1();
            edit.thumbnail = tags.thumbnailJpeg;
            *exifWritten = PatchEditedExif(&kept.payload, edit);
        } else if (IsJfif(kept)) {
            sourceJfif = true;
            // Only a dpi that fits JFIF's 16-bit fields replaces the density. The units then
            // become 1, and X and Y both get the value big-endian: 300 is written as 01 2C twice.
            if (tags.dpi > 0 && tags.dpi <= 0xFFFF && kept.payload.size() >= 12) {
                kept.payload[7] = 1; // dots per inch
                kept.payload[8] = char(tags.dpi >> 8);
                kept.payload[9] = char(tags.dpi & 0xFF);
                kept.payload[10] = char(tags.dpi >> 8);
                kept.payload[11] = char(tags.dpi & 0xFF);
            }
        } else if (IsXmpSegment(kept)) {
            // The pixels are stored upright, so the XMP orientation follows them.
            SetXmpOrientationUpright(&kept.payload);
        }
        out.segments.append(kept);
    }
    // Then come the new picture's segments. Its own APPn blocks (except Adobe) and COM blocks are
    // dropped; its tables, frame header and other segments follow the photo's metadata.
    for (const JpegSegment& segment : fresh.segments) {
        if (IsJfif(segment)) {
            // The resolution has to go somewhere when the photo had neither block; with
            // EXIF it goes there, and nothing moves.
            if (!sourceJfif && !sourceExif)
                out.segments.prepend(segment);
            continue;
        }
        if (IsAppSegment(segment.marker) && !IsAdobe(segment))
            continue; // the encoder's own profile and the like: the photo's are kept
        if (segment.marker == 0xFE)
            continue;
        out.segments.append(segment);
    }
    // The bytes after the segments come unchanged from the new picture, so the compressed pixels
    // are the encoder's.
    out.rest = fresh.rest;
    QByteArray bytes;
    if (!SerialiseJpeg(out, &bytes, why))
        return {};
    return bytes;
}

} // namespace

namespace {

// The resolution a JPEG's JFIF block states, from its bytes.
Density CarriedJfifDensity(const QByteArray& jpeg)
{
    JpegLayout layout;
    QString ignored;
    // Only the first JFIF segment counts. The parse message is discarded because a missing density
    // is not an error here.
    if (!ParseJpeg(jpeg, &layout, &ignored))
        return {};
    for (const JpegSegment& segment : layout.segments) {
        if (IsJfif(segment))
            return JfifDensity(segment.payload);
    }
    return {};
}

// For a JPEG without EXIF, builds a block through exiv2 holding the resolution, software,
// digitized time, pixel dimensions and thumbnail. The user's dpi wins; otherwise the JFIF block's
// density is mirrored.
QByteArray AddFreshExif(const QByteArray& jpeg, const EditedPhotoTags& tags, QString* why)
{
    try {
        Exiv2::Image::AutoPtr image = OpenMemory(jpeg);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        // The same resolution as the JFIF block beside it, in the same unit.
        const Density density =
            tags.dpi > 0 ? Density{1, tags.dpi, tags.dpi} : CarriedJfifDensity(jpeg);
        if (density.units) {
            exif["Exif.Image.XResolution"] = Exiv2::URational(uint32_t(density.x), 1);
            exif["Exif.Image.YResolution"] = Exiv2::URational(uint32_t(density.y), 1);
            // EXIF numbers its units differently from JFIF: JFIF 1 (inch) becomes 2, and JFIF 2
            // (centimetre) becomes 3.
            exif["Exif.Image.ResolutionUnit"] = uint16_t(density.units == 2 ? 3 : 2);
        }
        if (!tags.software.isEmpty())
            exif["Exif.Image.Software"] = tags.software.toStdString();
        if (!tags.digitized.isEmpty())
            exif["Exif.Photo.DateTimeDigitized"] = tags.digitized.toStdString();
        // Always written here, unlike the exiv2 carry path below, which sets dimensions only where
        // the photo already had them.
        exif["Exif.Photo.PixelXDimension"] = uint32_t(tags.size.width());
        exif["Exif.Photo.PixelYDimension"] = uint32_t(tags.size.height());
        if (!tags.thumbnailJpeg.isEmpty())
            Exiv2::ExifThumb(exif).setJpegThumbnail(
                reinterpret_cast<const Exiv2::byte*>(tags.thumbnailJpeg.constData()),
                static_cast<long>(tags.thumbnailJpeg.size()));
        image->writeMetadata();
        return ContentsOf(*image);
    } catch (const Exiv2::AnyError& e) {
        *why = QStringLiteral("os dados EXIF não puderam ser escritos (%1)")
                   .arg(QString::fromLocal8Bit(e.what()));
        return {};
    }
}

} // namespace

bool FormatHoldsMetadata(const QByteArray& writerFormat)
{
    // The match ignores case, so "JPG" and "jpeg" both count; any other name, "bmp" for instance,
    // gives false.
    const QByteArray f = writerFormat.toLower();
    return f == "jpeg" || f == "jpg" || f == "png" || f == "tiff" || f == "tif" || f == "webp";
}

QByteArray CarryPhotoMetadata(const QByteArray& encoded, const QString& sourceFile,
                              const EditedPhotoTags& tags, QString* why)
{
    try {
        QFile file(sourceFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("a foto original não pôde ser lida");
            return {};
        }
        const QByteArray sourceBytes = file.readAll();
        const QByteArray soi("\xFF\xD8", 2);
        // Both must begin with FF D8. A JPEG written from a PNG photo, for example, takes the
        // exiv2 path below.
        if (encoded.startsWith(soi) && sourceBytes.startsWith(soi)) {
            bool exifWritten = false;
            const QByteArray carried =
                CarryJpegSegments(encoded, sourceBytes, tags, &exifWritten, why);
            if (carried.isEmpty())
                return {};
            // When the EXIF was patched in place, the result is final. Otherwise AddFreshExif
            // writes through exiv2 over the carried segments, and that includes a photo whose EXIF
            // could not be patched.
            if (exifWritten)
                return carried;
            // A photo without EXIF gets a block of its own, made from nothing.
            return AddFreshExif(carried, tags, why);
        }
        // On the exiv2 path, both pictures are opened in memory and their metadata read. The
        // source's data is copied and adjusted, then set on the encoded picture.
        Exiv2::Image::AutoPtr source = OpenMemory(sourceBytes);
        source->readMetadata();
        Exiv2::Image::AutoPtr image = OpenMemory(encoded);
        image->readMetadata();

        // Works on a copy, so the source stays unchanged. Orientation becomes 1 because the pixels
        // are stored upright.
        Exiv2::ExifData exif = source->exifData();
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", "1");
        const std::string width = std::to_string(tags.size.width());
        const std::string height = std::to_string(tags.size.height());
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelXDimension", width);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelYDimension", height);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageWidth", width);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageLength", height);
        if (tags.dpi > 0) {
            // In the unit the photo counts its resolution in.
            const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
            // Centimetres only when the unit tag says 3. Then dpi × 50/127 equals dpi/2.54
            // exactly, so 300 dpi is written as 15000/127, about 118.1 per cm.
            const bool centimetres = unit != exif.end() && unit->count() > 0 && unit->toLong() == 3;
            const std::string value = centimetres ? std::to_string(tags.dpi * 50) + "/127"
                                                  : std::to_string(tags.dpi) + "/1";
            SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.XResolution", value);
            SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.YResolution", value);
        }
        if (!tags.software.isEmpty())
            exif["Exif.Image.Software"] = tags.software.toStdString();
        if (!tags.digitized.isEmpty())
            exif["Exif.Photo.DateTimeDigitized"] = tags.digitized.toStdString();
        {
            Exiv2::ExifThumb thumb(exif);
            // An empty thumbnail removes the old one rather than keeping a picture of the photo
            // before the edit.
            if (tags.thumbnailJpeg.isEmpty()) {
                thumb.erase();
            } else {
                // The camera's thumbnail showed the picture before the edit.
                thumb.setJpegThumbnail(
                    reinterpret_cast<const Exiv2::byte*>(tags.thumbnailJpeg.constData()),
                    static_cast<long>(tags.thumbnailJpeg.size()));
            }
        }

        Exiv2::XmpData xmp = source->xmpData();
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation", "1");
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelXDimension", width);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelYDimension", height);

        // Each kind of metadata is set only where exiv2 says the target format supports it; the
        // others are not written.
        if (image->supportsMetadata(Exiv2::mdExif))
            image->setExifData(exif);
        if (image->supportsMetadata(Exiv2::mdIptc))
            image->setIptcData(source->iptcData());
        if (image->supportsMetadata(Exiv2::mdXmp))
            image->setXmpData(xmp);
        if (image->supportsMetadata(Exiv2::mdComment) && !source->comment().empty())
            image->setComment(source->comment());
        if (image->supportsMetadata(Exiv2::mdIccProfile) && source->iccProfileDefined())
            image->setIccProfile(*source->iccProfile());
        image->writeMetadata();
        QByteArray result = ContentsOf(*image);
        // An empty result after writing is reported as a failure with its own message.
        if (result.isEmpty())
            *why = QStringLiteral("os metadados não puderam ser escritos");
        return result;
    } catch (const Exiv2::AnyError& e) {
        *why = QStringLiteral("os metadados não puderam ser copiados (%1)")
                   .arg(QString::fromLocal8Bit(e.what()));
        return {};
    }
}

int StatedResolutionDpi(const QString& file)
{
    // JFIF comes first: a JPEG whose JFIF block states 72 dpi reports 72 even when its EXIF says
    // 300.
    const Density jfif = FileJfifDensity(file);
    if (jfif.units)
        return DotsPerInch(jfif.x, jfif.units == 2);
    // Otherwise EXIF XResolution (0x011A) is used, but only from IFD0. A value found in the Exif
    // sub-directory, a missing value or one that is not positive gives 0.
    const FileMetadata metadata = ReadFileMetadata(file, kExifPart);
    const ExifTag* x = metadata.findExif(0x011A);
    if (!x || x->inExifIfd || x->numbers.isEmpty() || !(x->numbers.first() > 0))
        return 0;
    const ExifTag* unit = metadata.findExif(0x0128);
    const bool centimetres =
        unit && !unit->numbers.isEmpty() && std::lround(unit->numbers.first()) == 3;
    // Unit 1 means no absolute unit, so no dpi can be stated. A missing unit counts as inches.
    if (unit && !unit->numbers.isEmpty() && std::lround(unit->numbers.first()) == 1)
        return 0; // "no absolute unit": an aspect ratio only
    return DotsPerInch(x->numbers.first(), centimetres);
}

} // namespace vevez::platform

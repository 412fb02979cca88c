#include "editedmetadata.h"

#include "exifpatch.h"
#include "jpegsegments.h"
#include "photobytes.h"

#include <QFile>
#include <QRegularExpression>

#include <exiv2/exiv2.hpp>

namespace vevez::platform {

namespace {

template <typename Data, typename Key>
void SetIfPresent(Data& data, const char* key, const std::string& value)
{
    const auto it = data.findKey(Key(key));
    if (it != data.end())
        it->setValue(value);
}

bool IsJfif(const JpegSegment& segment)
{
    return segment.marker == 0xE0 && segment.payload.startsWith(QByteArray("JFIF\0", 5));
}

// Describes how the scan's colours were encoded: it belongs to the new picture's data.
bool IsAdobe(const JpegSegment& segment)
{
    return segment.marker == 0xEE && segment.payload.startsWith("Adobe");
}

// The XMP orientation said how to show the old pixels; the new ones stand upright.
void SetXmpOrientationUpright(JpegSegment& segment)
{
    static const QRegularExpression orientation(
        QStringLiteral("tiff:Orientation(?:=[\"']|>)\\s*([2-8])"));
    // Latin-1 maps every byte to one character and back, whatever the packet's encoding.
    QString packet = QString::fromLatin1(segment.payload);
    const auto match = orientation.match(packet);
    if (!match.hasMatch())
        return;
    // Same length, so the rest of the packet (and its padding) stays in place.
    packet.replace(match.capturedStart(1), 1, u'1');
    segment.payload = packet.toLatin1();
}

// JPEG from a JPEG: the photo's metadata segments byte for byte around the new picture's
// tables and scan, with only the EXIF values the edit made untrue patched where they
// stand, so maker notes keep valid offsets. Empty when either is not a readable JPEG.
QByteArray CarryJpegSegments(const QByteArray& encoded, const QByteArray& source,
                             const EditedPhotoTags& tags, bool* exifWritten, QString* why)
{
    JpegLayout fresh, old;
    if (!ParseJpeg(encoded, &fresh, why) || !ParseJpeg(source, &old, why))
        return {};
    JpegLayout out;
    bool sourceJfif = false, sourceExif = false;
    *exifWritten = false;
    for (const JpegSegment& segment : old.segments) {
        if ((!IsAppSegment(segment.marker) && segment.marker != 0xFE) || IsAdobe(segment))
            continue;
        JpegSegment kept = segment;
        if (IsExifSegment(kept)) {
            sourceExif = true;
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
            if (tags.dpi > 0 && tags.dpi <= 0xFFFF && kept.payload.size() >= 12) {
                kept.payload[7] = 1; // dots per inch
                kept.payload[8] = char(tags.dpi >> 8);
                kept.payload[9] = char(tags.dpi & 0xFF);
                kept.payload[10] = char(tags.dpi >> 8);
                kept.payload[11] = char(tags.dpi & 0xFF);
            }
        } else if (IsXmpSegment(kept)) {
            SetXmpOrientationUpright(kept);
        }
        out.segments.append(kept);
    }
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
    out.rest = fresh.rest;
    QByteArray bytes;
    if (!SerialiseJpeg(out, &bytes, why))
        return {};
    return bytes;
}

} // namespace

namespace {

QByteArray AddFreshExif(const QByteArray& jpeg, const EditedPhotoTags& tags, QString* why)
{
    try {
        Exiv2::Image::AutoPtr image = OpenMemory(jpeg);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (!tags.software.isEmpty())
            exif["Exif.Image.Software"] = tags.software.toStdString();
        if (!tags.digitized.isEmpty())
            exif["Exif.Photo.DateTimeDigitized"] = tags.digitized.toStdString();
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
        if (encoded.startsWith(soi) && sourceBytes.startsWith(soi)) {
            bool exifWritten = false;
            const QByteArray carried =
                CarryJpegSegments(encoded, sourceBytes, tags, &exifWritten, why);
            if (carried.isEmpty())
                return {};
            if (exifWritten)
                return carried;
            // A photo without EXIF gets a block of its own, made from nothing.
            return AddFreshExif(carried, tags, why);
        }
        Exiv2::Image::AutoPtr source = OpenMemory(sourceBytes);
        source->readMetadata();
        Exiv2::Image::AutoPtr image = OpenMemory(encoded);
        image->readMetadata();

        Exiv2::ExifData exif = source->exifData();
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", "1");
        const std::string width = std::to_string(tags.size.width());
        const std::string height = std::to_string(tags.size.height());
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelXDimension", width);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelYDimension", height);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageWidth", width);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageLength", height);
        if (tags.dpi > 0) {
            const std::string dpi = std::to_string(tags.dpi) + "/1";
            SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.XResolution", dpi);
            SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.YResolution", dpi);
        }
        if (!tags.software.isEmpty())
            exif["Exif.Image.Software"] = tags.software.toStdString();
        if (!tags.digitized.isEmpty())
            exif["Exif.Photo.DateTimeDigitized"] = tags.digitized.toStdString();
        {
            Exiv2::ExifThumb thumb(exif);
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
        if (result.isEmpty())
            *why = QStringLiteral("os metadados não puderam ser escritos");
        return result;
    } catch (const Exiv2::AnyError& e) {
        *why = QStringLiteral("os metadados não puderam ser copiados (%1)")
                   .arg(QString::fromLocal8Bit(e.what()));
        return {};
    }
}

} // namespace vevez::platform

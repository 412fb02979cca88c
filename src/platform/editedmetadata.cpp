#include "editedmetadata.h"

#include "photobytes.h"

#include <QFile>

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

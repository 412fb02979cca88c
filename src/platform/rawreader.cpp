#include "rawreader.h"

#include "imageutil.h"
#include "platformlog.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libraw/libraw.h>

#include <algorithm>
#include <memory>

namespace vevez::platform {
namespace {

constexpr int kFastRawLimit = 4096;

using ProcessedImage =
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)>;

ProcessedImage Wrap(libraw_processed_image_t* image)
{
    return {image, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); }};
}

// LibRaw's flip value (0, 3, 5, 6) as an EXIF orientation.
int FlipToOrientation(int flip)
{
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

// An 8-bit RGB or grey bitmap of LibRaw as a QImage (a deep copy).
QImage FromBitmap(const libraw_processed_image_t& bitmap)
{
    if (bitmap.bits != 8 || bitmap.width == 0 || bitmap.height == 0)
        return {};
    const int w = bitmap.width;
    const int h = bitmap.height;
    const qsizetype expected = qsizetype(w) * h * bitmap.colors;
    if (qsizetype(bitmap.data_size) < expected)
        return {};
    if (bitmap.colors == 3) {
        return QImage(bitmap.data, w, h, w * 3, QImage::Format_RGB888)
            .convertToFormat(QImage::Format_RGB32);
    }
    if (bitmap.colors == 1)
        return QImage(bitmap.data, w, h, w, QImage::Format_Grayscale8).copy();
    return {};
}

// The embedded preview decoded straight into the box when it is a JPEG.
QImage DecodePreview(const libraw_processed_image_t& thumb, int box)
{
    if (thumb.type == LIBRAW_IMAGE_BITMAP)
        return FitIntoBox(FromBitmap(thumb), box);
    if (thumb.type != LIBRAW_IMAGE_JPEG)
        return {};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(thumb.data),
                                               qsizetype(thumb.data_size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (box > 0 && size.isValid() && FittedSize(size, box) != size) {
        reader.setQuality(49); // lets Qt's JPEG plug-in use the scaled IDCT
        reader.setScaledSize(FittedSize(size, box));
    }
    // The preview carries the raw file's orientation, not its own.
    reader.setAutoTransform(false);
    return reader.read();
}

// LibRaw reports damaged data on stderr by default.
void LogDataError(void*, const char* file, const int offset)
{
    qCDebug(lcPlatform) << "LibRaw: damaged data in" << file << "at" << offset;
}

} // namespace

QImage ReadRawImage(const QString& file, const RawReadOptions& options, QString* error)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(LogDataError, nullptr);
    const QByteArray path = QFile::encodeName(file);
    int rc = raw->open_file(path.constData());
    if (rc != LIBRAW_SUCCESS) {
        *error = QString::fromUtf8(libraw_strerror(rc));
        return {};
    }
    const auto& sizes = raw->imgdata.sizes;
    const int fullLong = std::max<int>(sizes.width, sizes.height);
    const int orientation = FlipToOrientation(sizes.flip);

    // The box the result must fill: the request, or 4096 in fast mode, never more than
    // the sensor gives.
    int box = options.box;
    if (box < 1 && options.fastRaw)
        box = kFastRawLimit;
    const int needed = box < 1 ? fullLong : std::min(box, fullLong);

    const auto& thumbInfo = raw->imgdata.thumbnail;
    const int thumbLong = std::max<int>(thumbInfo.twidth, thumbInfo.theight);
    const bool previewMayServe = options.allowPreview || (options.box < 1 && options.fastRaw);
    QImage preview;
    auto readPreview = [&]() -> QImage {
        if (thumbLong <= 0 || raw->unpack_thumb() != LIBRAW_SUCCESS)
            return {};
        int code = 0;
        ProcessedImage thumb = Wrap(raw->dcraw_make_mem_thumb(&code));
        if (!thumb)
            return {};
        return DecodePreview(*thumb, box);
    };

    if (previewMayServe && thumbLong >= needed &&
        SameShape(QSize(thumbInfo.twidth, thumbInfo.theight), QSize(sizes.width, sizes.height))) {
        preview = readPreview();
        if (!preview.isNull())
            return ApplyExifOrientation(preview, orientation);
    }

    // Full decode. Half size skips demosaicing and is plenty whenever half the sensor
    // still covers the box.
    auto& params = raw->imgdata.params;
    params.output_bps = 8;
    params.use_camera_wb = 1;
    params.half_size = (box > 0 && fullLong / 2 >= box) ? 1 : 0;
    rc = raw->unpack();
    if (rc == LIBRAW_SUCCESS)
        rc = raw->dcraw_process();
    QImage image;
    if (rc == LIBRAW_SUCCESS) {
        int code = 0;
        ProcessedImage bitmap = Wrap(raw->dcraw_make_mem_image(&code));
        if (bitmap)
            image = FromBitmap(*bitmap); // already turned upright by LibRaw
        else
            rc = code;
    }
    if (!image.isNull())
        return FitIntoBox(image, box);

    // No usable raw data (damaged file, or a camera LibRaw cannot develop): a smaller
    // embedded preview is better than nothing; it is never enlarged.
    qCDebug(lcPlatform) << "RAW decode failed" << file << libraw_strerror(rc);
    if (preview.isNull())
        preview = readPreview();
    if (!preview.isNull())
        return ApplyExifOrientation(FitIntoBox(preview, box), orientation);
    *error = QString::fromUtf8(libraw_strerror(rc));
    return {};
}

} // namespace vevez::platform

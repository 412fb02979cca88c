/*
 * Turns the edited picture into file bytes and puts them on the disk. EncodePicture checks the
 * chosen format and adapts the picture to it: icons are scaled down, and JPEG, PPM and BMP lose
 * alpha. It stamps the resolution, then hands the picture to the PDF writer, to one of the
 * program's own encoders, or to the platform's image writer. SaveEditedPhoto encodes first; when
 * the opened photo exists and the format holds metadata, it has the platform code carry the
 * photo's tags with a fresh thumbnail, and it writes the file only after both steps.
 * FollowSavedFile then stores a new catalogue row for the written file.
 */
#include "photosave.h"

#include "browse/resample/resample.h"
#include "catalogue/photoindex.h"
#include "core/durablefile.h"
#include "editorrules.h"
#include "platform/editedmetadata.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace vevez::editor {

namespace {

// Icons larger than 256 on a side are scaled to fit 256 in proportion, so 1024x512 becomes
// 256x128; the JPEG, PPM and BMP writers get RGB32, so any alpha is dropped before them.
QImage ForFormat(const QImage& image, const QByteArray& writer)
{
    if (writer == "ico" && (image.width() > 256 || image.height() > 256))
        return image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (writer == "jpeg" || writer == "ppm" || writer == "bmp")
        return image.convertToFormat(QImage::Format_RGB32);
    return image;
}

QByteArray EncodePdf(const QImage& image, int dpi)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(dpi);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The page is the picture's size at dpi, in points: 960x640 pixels at 96 dpi gives 720x480
    // points, with no margin.
    pdf.setPageSize(QPageSize(QSizeF(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi),
                              QPageSize::Point));
    QPainter painter(&pdf);
    // pdf.width() and height() are in device pixels at the set resolution, so the picture fills
    // the whole page.
    painter.drawImage(QRect(0, 0, pdf.width(), pdf.height()), image);
    painter.end();
    return bytes;
}

// Declared ahead because EncodePicture, defined before it, hands every format without its own
// encoder to it.
QByteArray EncodeWithWriter(const QImage& picture, const QByteArray& writerName,
                            const SaveSettings& settings, QString* why);

QByteArray ThumbnailOf(const QImage& image)
{
    // 150 pixels wide, in proportion, with the fast linear filter.
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    // The height keeps the proportion: 3000x2000 gives 150x100, and a very wide picture still gets
    // one row.
    const int height = std::max(1, int(std::lround(150.0 * image.height() / image.width())));
    const QImage small = Resample(image.convertToFormat(QImage::Format_RGB32), QSize(150, height),
                                  ResampleFilter::FastLinear);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    // A failed JPEG write gives an empty thumbnail rather than an error.
    return writer.write(small) ? bytes : QByteArray();
}

} // namespace

QString ExifDateText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy:MM:dd hh:mm:ss"));
}

QByteArray EncodePicture(const QImage& image, const SaveSettings& settings, QString* why)
{
    const QList<SaveFormat>& formats = SaveFormats();
    if (settings.formatIndex < 0 || settings.formatIndex >= formats.size() || image.isNull()) {
        *why = QStringLiteral("o formato escolhido não pode ser gravado.");
        return {};
    }
    const QByteArray writerName(formats[settings.formatIndex].writer);
    QImage picture = ForFormat(image, writerName);
    // Dots per metre from dots per inch, with at least 1 dpi: 96 dpi gives 96 / 0.0254 = 3779.5,
    // rounded to 3780.
    const int dpm = int(std::lround(std::max(1, settings.dpi) / 0.0254));
    picture.setDotsPerMeterX(dpm);
    picture.setDotsPerMeterY(dpm);
    const int dpi = std::max(1, settings.dpi);
    if (writerName == "pdf")
        return EncodePdf(picture, dpi);
    QByteArray own;
    if (writerName == "tga")
        own = EncodeTga(picture, settings.tgaRle, why);
    else if (writerName == "pcx")
        own = EncodePcx(picture, dpi, why);
    else if (writerName == "gif")
        own = EncodeGif(picture, why);
    else if (writerName == "jp2" || writerName == "j2k")
        own = EncodeJpeg2000(picture, writerName == "j2k", std::max(1, settings.jpeg2000Rate), why);
    else if (writerName == "eps")
        own = EncodeEps(picture, dpi, why);
    else
        return EncodeWithWriter(picture, writerName, settings, why);
    // The own encoders may return nothing without a reason (EncodeJpeg2000 does so for a null
    // image), so a general reason is filled in.
    if (own.isEmpty() && why->isEmpty())
        *why = QStringLiteral("a imagem não pôde ser codificada.");
    return own;
}

namespace {

QByteArray EncodeWithWriter(const QImage& picture, const QByteArray& writerName,
                            const SaveSettings& settings, QString* why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, writerName);
    if (writerName == "jpeg") {
        writer.setQuality(std::clamp(settings.jpegQuality, 1, 100));
        writer.setProgressiveScanWrite(settings.jpegProgressive);
        writer.setOptimizedWrite(true);
    } else if (writerName == "tiff") {
        writer.setCompression(settings.tiffCompression);
    } else if (writerName == "png") {
        // Qt's PNG quality runs the other way: 0 is the strongest compression.
        writer.setQuality(std::clamp((9 - settings.pngCompression) * 10, 0, 100));
    } else if (writerName == "webp") {
        writer.setQuality(std::clamp(settings.webpQuality, 1, 100));
    }
    if (!writer.write(picture)) {
        *why = QStringLiteral("a imagem não pôde ser codificada (%1).").arg(writer.errorString());
        return {};
    }
    return bytes;
}

} // namespace

SaveOutcome SaveEditedPhoto(const QImage& image, const QString& target,
                            const SaveSettings& settings, const QString& sourcePhoto,
                            const QString& software, const QDateTime& now)
{
    SaveOutcome outcome;
    QString why;
    QByteArray bytes = EncodePicture(image, settings, &why);
    if (bytes.isEmpty()) {
        outcome.error = QStringLiteral("Não foi possível gravar a foto \"%1\":\n%2")
                            .arg(QFileInfo(target).fileName(), why);
        return outcome;
    }
    // Reached only after encoding succeeded, which EncodePicture allows only for an index in
    // range.
    const SaveFormat& format = SaveFormats()[settings.formatIndex];
    if (!sourcePhoto.isEmpty() && QFileInfo::exists(sourcePhoto)) {
        if (!format.holdsMetadata) {
            outcome.metadataNote =
                QStringLiteral(
                    "O formato %1 não guarda os dados EXIF: a foto foi gravada sem eles.")
                    .arg(QLatin1String(format.name));
        } else {
            platform::EditedPhotoTags tags;
            tags.size = image.size();
            tags.thumbnailJpeg = ThumbnailOf(image);
            tags.software = software;
            tags.digitized = ExifDateText(now);
            // With keepResolution the tags carry 0 instead of the chosen dpi.
            tags.dpi = settings.keepResolution ? 0 : settings.dpi;
            QString note;
            const QByteArray withMetadata =
                platform::CarryPhotoMetadata(bytes, sourcePhoto, tags, &note);
            // An empty result means the metadata could not be carried; the bare encoded bytes are
            // kept and the note from CarryPhotoMetadata is passed on.
            if (!withMetadata.isEmpty()) {
                bytes = withMetadata;
                outcome.metadataCarried = true;
            } else {
                // The picture itself is what the user edited; it is written all the same.
                outcome.metadataNote =
                    QStringLiteral("Os dados EXIF não puderam ser copiados (%1); a foto foi "
                                   "gravada sem eles.")
                        .arg(note);
            }
        }
    }
    // Nothing touches target until every earlier step has succeeded, so a failed encode leaves any
    // existing file as it was.
    if (!WriteFileDurably(target, bytes, &why)) {
        outcome.error = QStringLiteral("Não foi possível gravar a foto \"%1\":\n%2")
                            .arg(QDir::toNativeSeparators(target), why);
        return outcome;
    }
    outcome.saved = true;
    return outcome;
}

bool FollowSavedFile(const QSqlDatabase& db, const QString& file, QString* error)
{
    // Without an open catalogue there is nothing to follow, and that counts as success.
    if (!db.isValid() || !db.isOpen())
        return true;
    const QFileInfo info(file);
    // A vanished file, or one that MakeIndexEntry does not mark as existing, returns false without
    // setting *error.
    if (!info.exists())
        return false;
    IndexEntry entry =
        MakeIndexEntry(info.absolutePath(), info.fileName(), info.size(), info.lastModified());
    if (!entry.exists)
        return false;
    QString why;
    // Only a storage failure fills *error, and only when the caller passed a place for it.
    if (!StoreIndexEntry(db, std::move(entry), &why)) {
        if (error)
            *error = QStringLiteral("A foto foi gravada, mas o catálogo não pôde ser "
                                    "actualizado:\n") +
                     why;
        return false;
    }
    return true;
}

} // namespace vevez::editor

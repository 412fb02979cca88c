#include "imagereader.h"

#include "decoderpool.h"
#include "imageutil.h"
#include "platformlog.h"
#include "readerparts.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace vevez::platform {
namespace {

// EXIF thumbnails are at most 160 pixels wide by the camera file rules, so only boxes
// that small can take one; larger boxes skip the extra parse altogether.
constexpr int kLargestExifThumbnail = 160;

QImage Load(const QString& file, const ImageReadRequest& request, QString* error)
{
    QString why;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        qCDebug(lcPlatform) << "cannot read" << file << message;
        return QImage();
    };
    QFile in(file);
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("O ficheiro não existe."));
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Não foi possível abrir o ficheiro: %1").arg(in.errorString()));
    const Content content = Sniff(in);
    if (content == Content::Empty)
        return fail(QStringLiteral("O ficheiro está vazio."));
    const int box = request.size;

    // Camera RAW files and the long tail of formats are decoded in a helper process.
    if (content != Content::Jpeg && IsRawExtension(file)) {
        in.close();
        QImage image = DecodeInHelper(file, request, &why);
        return image.isNull() ? fail(why) : image;
    }

    if (content == Content::Jpeg && box > 0 && box <= kLargestExifThumbnail && !request.quality) {
        QImageReader header(&in, "jpeg");
        const QSize photo = header.size();
        in.seek(0);
        QImage thumb = ReadEmbedded(file, box, box);
        if (!thumb.isNull() && SameShape(thumb.size(), photo))
            return Finish(std::move(thumb), box);
    }

    bool qtKnows = false;
    QImage image = ReadWithQt(in, content, box, &qtKnows, &why);
    if (!image.isNull())
        return Finish(std::move(image), box);
    in.close();
    // A format Qt reads stays with Qt, damaged or not: the decoders of the helper are
    // for what Qt does not know.
    if (content == Content::Jpeg || qtKnows || IsQtFormatExtension(file)) {
        // A damaged photo often still holds its EXIF thumbnail or preview intact.
        image = ReadEmbedded(file, box, 0);
        if (image.isNull())
            image = ScanForEmbeddedJpeg(file, box);
        if (!image.isNull())
            return Finish(std::move(image), box);
        if (why.isEmpty())
            why = QStringLiteral("formato não reconhecido");
        return fail(QStringLiteral("A imagem está danificada ou incompleta: %1").arg(why));
    }
    image = DecodeInHelper(file, request, &why);
    return image.isNull() ? fail(why) : image;
}

} // namespace

QImage LoadWithImageLibrary(const QString& file, const ImageReadRequest& request, QString* error)
{
    try {
        return Load(file, request, error);
    } catch (const std::exception& e) {
        // Absurd sizes in a damaged file can make an allocation fail deep inside a decoder.
        if (error)
            *error = QStringLiteral("Não foi possível ler a imagem: %1")
                         .arg(QString::fromLocal8Bit(e.what()));
        qCWarning(lcPlatform) << "cannot read" << file << e.what();
        return {};
    }
}

} // namespace vevez::platform

#include "helperdecode.h"

#include "magickreader.h"
#include "rawreader.h"
#include "readerparts.h"

#include <QFile>
#include <QFileInfo>

namespace vevez::platform {
namespace {

QImage DecodeRaw(QFile& in, Content content, const QString& file, const ImageReadRequest& request,
                 QString* error)
{
    const int box = request.size;
    RawReadOptions options;
    options.box = box;
    options.allowPreview = box > 0 && !request.quality;
    options.fastRaw = request.fastRaw;
    QString why;
    QImage image = ReadRawImage(file, options, &why);
    if (!image.isNull())
        return Finish(std::move(image), box);
    // LibRaw cannot develop it (damaged, or a camera it does not know): the largest
    // preview the file carries is better than nothing; it is never enlarged.
    image = ReadEmbedded(file, box, 0);
    if (!image.isNull())
        return Finish(std::move(image), box);
    // Not a camera file after all (a ".RAW" of another kind): Qt may still know it.
    // ImageMagick is not asked: it would hand RAW files to an outside program.
    bool qtKnows = false;
    QString qtWhy;
    image = ReadWithQt(in, content, box, &qtKnows, &qtWhy);
    if (!image.isNull())
        return Finish(std::move(image), box);
    image = ScanForEmbeddedJpeg(file, box);
    if (!image.isNull())
        return Finish(std::move(image), box);
    *error = QStringLiteral("Não foi possível ler o ficheiro RAW: %1").arg(why);
    return {};
}

} // namespace

QImage DecodeLongTail(const QString& file, const ImageReadRequest& request, QString* error)
{
    QFile in(file);
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("O ficheiro não existe.");
        return {};
    }
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Não foi possível abrir o ficheiro: %1").arg(in.errorString());
        return {};
    }
    const Content content = Sniff(in);
    if (content == Content::Empty) {
        *error = QStringLiteral("O ficheiro está vazio.");
        return {};
    }
    if (IsRawExtension(file))
        return DecodeRaw(in, content, file, request, error);
    in.close();
    QString why;
    QImage image = ReadWithMagick(file, &why);
    if (!image.isNull())
        return Finish(std::move(image), request.size);
    image = ScanForEmbeddedJpeg(file, request.size);
    if (!image.isNull())
        return Finish(std::move(image), request.size);
    *error = QStringLiteral("Formato de imagem não reconhecido: %1").arg(why);
    return {};
}

} // namespace vevez::platform

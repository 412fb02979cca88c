#include "imagereader.h"

#include "exifreader.h"
#include "imageutil.h"
#include "magickreader.h"
#include "platformlog.h"
#include "rawreader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace vevez::platform {
namespace {

enum class Content { Empty, Jpeg, Other };

// The first bytes tell JPEG apart: it always goes to Qt's plug-in (DCT-scaled), never
// to the RAW decoder or ImageMagick, whatever the extension says.
Content Sniff(QFile& in)
{
    std::array<char, 3> head{};
    const qint64 n = in.read(head.data(), qint64(head.size()));
    in.seek(0);
    if (n <= 0)
        return Content::Empty;
    if (n == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF)
        return Content::Jpeg;
    return Content::Other;
}

// Extensions LibRaw develops. Wider than the engine's RAW list of formats.h: the
// supported-extension table also names DNG, Kodak and Leaf files.
bool IsRawExtension(const QString& file)
{
    static const QStringList raw{
        QStringLiteral("CRW"), QStringLiteral("CR2"), QStringLiteral("CR3"), QStringLiteral("NEF"),
        QStringLiteral("NRW"), QStringLiteral("RAW"), QStringLiteral("PEF"), QStringLiteral("RAF"),
        QStringLiteral("X3F"), QStringLiteral("BAY"), QStringLiteral("ORF"), QStringLiteral("SRF"),
        QStringLiteral("SR2"), QStringLiteral("ARW"), QStringLiteral("MRW"), QStringLiteral("DCR"),
        QStringLiteral("KDC"), QStringLiteral("K25"), QStringLiteral("DNG"), QStringLiteral("MOS"),
        QStringLiteral("RW2"), QStringLiteral("3FR"), QStringLiteral("ERF"), QStringLiteral("MEF")};
    return raw.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}

// Qt's plug-ins. For JPEG, a scaled size below the stored one makes the plug-in decode
// with libjpeg's scaled IDCT (1/2, 1/4, 1/8) before its final smooth step, so a 24 MP
// photo never exists at full size in memory. `handled` tells whether Qt knew the format.
QImage ReadWithQt(QFile& in, Content content, int box, bool* handled, QString* error)
{
    QImageReader reader(&in, content == Content::Jpeg ? QByteArrayLiteral("jpeg") : QByteArray());
    reader.setDecideFormatFromContent(content != Content::Jpeg);
    reader.setAutoTransform(true);
    *handled = reader.canRead();
    // The content may correct a wrong extension (a PNG saved as ".jpg"), but a drawing
    // (SVG, which can pull in other files) must also be named as one.
    const QByteArray format = reader.format();
    if (*handled && format.startsWith("svg") &&
        !QFileInfo(in.fileName()).suffix().startsWith(QLatin1String("svg"), Qt::CaseInsensitive))
        *handled = false;
    if (!*handled)
        return {};
    const QSize stored = reader.size();
    if (box > 0 && stored.isValid()) {
        const QSize fitted = FittedSize(stored, box);
        if (fitted != stored) {
            // Below 50 Qt's JPEG plug-in takes the scaled, fast IDCT; the box is square, so
            // the fitted size is the same before and after the EXIF turn.
            reader.setQuality(49);
            reader.setScaledSize(fitted);
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

// A picture the file carries inside (EXIF thumbnail, RAW preview) decoded into the box
// and turned by the photo's orientation. Null when there is none that large.
QImage ReadEmbedded(const QString& file, int box, int minLongSide)
{
    QSize stated;
    int orientation = 0;
    QByteArray bytes = ReadEmbeddedPreview(file, minLongSide, &stated, &orientation);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false); // the photo's orientation applies, not the preview's own
    const QSize size = reader.size();
    if (box > 0 && size.isValid() && FittedSize(size, box) != size) {
        reader.setQuality(49);
        reader.setScaledSize(FittedSize(size, box));
    }
    QImage image = reader.read();
    if (image.isNull() || (minLongSide > 0 && std::max(size.width(), size.height()) < minLongSide))
        return {};
    return ApplyExifOrientation(image, orientation);
}

// EXIF thumbnails are at most 160 pixels wide by the camera file rules, so only boxes
// that small can take one; larger boxes skip the extra parse altogether.
constexpr int kLargestExifThumbnail = 160;

QImage Finish(QImage image, int box)
{
    return FitIntoBox(ToDisplayFormat(std::move(image)), box);
}

} // namespace

namespace {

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

    if (content != Content::Jpeg && IsRawExtension(file)) {
        RawReadOptions options;
        options.box = box;
        options.allowPreview = box > 0 && !request.quality;
        options.fastRaw = request.fastRaw;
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
        image = ReadWithQt(in, content, box, &qtKnows, &why);
        if (!image.isNull())
            return Finish(std::move(image), box);
        return fail(QStringLiteral("Não foi possível ler o ficheiro RAW: %1").arg(why));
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
    if (content == Content::Jpeg || qtKnows)
        return fail(QStringLiteral("A imagem está danificada ou incompleta: %1").arg(why));

    in.close();
    image = ReadWithMagick(file, &why);
    if (!image.isNull())
        return Finish(std::move(image), box);
    return fail(QStringLiteral("Formato de imagem não reconhecido: %1").arg(why));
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

#include "magickreader.h"

#include "platformlog.h"

#include <QFile>
#include <QFileInfo>

#include <Magick++.h>

#include <mutex>

namespace vevez::platform {
namespace {

void InitialiseMagickOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Pictures are read on several worker threads already; ImageMagick's own
        // threads on top of them would only compete for the same cores.
        Magick::ResourceLimits::thread(1);
    });
}

// Reads the picture from bytes, so that ImageMagick never sees the file name: it
// would take "[...]" in a name for a frame range and "name:" for a coder.
bool ReadBlob(Magick::Image& image, const Magick::Blob& blob, const std::string& coder)
{
    image.subImage(0);
    image.subRange(1);
    if (!coder.empty())
        image.magick(coder);
    image.read(blob);
    return image.isValid() && image.columns() > 0 && image.rows() > 0;
}

} // namespace

QImage ReadWithMagick(const QString& file, QString* error)
{
    InitialiseMagickOnce();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return {};
    }
    const QByteArray bytes = in.readAll();
    if (bytes.isEmpty()) {
        *error = QStringLiteral("ficheiro vazio");
        return {};
    }
    const Magick::Blob blob(bytes.constData(), std::size_t(bytes.size()));
    const std::string coder = QFileInfo(file).suffix().toUpper().toStdString();
    try {
        Magick::Image image;
        bool ok = false;
        // The content decides first; formats without a signature (SGI's relatives,
        // TGA, PCD ...) need the extension as a hint.
        try {
            ok = ReadBlob(image, blob, {});
        } catch (const Magick::Warning& warning) {
            qCDebug(lcPlatform) << "ImageMagick:" << warning.what();
            ok = image.isValid() && image.columns() > 0;
        } catch (const Magick::Exception&) {
            ok = false;
        }
        if (!ok && !coder.empty()) {
            image = Magick::Image();
            try {
                ok = ReadBlob(image, blob, coder);
            } catch (const Magick::Warning& warning) {
                qCDebug(lcPlatform) << "ImageMagick:" << warning.what();
                ok = image.isValid() && image.columns() > 0;
            }
        }
        if (!ok) {
            *error = QStringLiteral("formato não reconhecido");
            return {};
        }
        // JPEG content never gets here (see imagereader.cpp); a file that only turned
        // out to be one is declined as well, so the JPEG path stays Qt's alone.
        if (image.magick() == "JPEG") {
            *error = QStringLiteral("JPEG inválido");
            return {};
        }
        image.autoOrient();
        const bool alpha = image.matte();
        const int w = int(image.columns());
        const int h = int(image.rows());
        QImage result(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull()) {
            *error = QStringLiteral("imagem demasiado grande");
            return {};
        }
        // Format_(A)RGB32 is B, G, R, A in memory on the little-endian machines we run on.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        // 32-bit rows have no padding, so the pixels go in with one call.
        image.write(0, 0, std::size_t(w), std::size_t(h), "BGRA", Magick::CharPixel, result.bits());
        return result;
    } catch (const std::exception& e) {
        *error = QString::fromLocal8Bit(e.what());
        qCDebug(lcPlatform) << "ImageMagick could not read" << file << e.what();
        return {};
    }
}

} // namespace vevez::platform

#include "magickreader.h"

#include "platformlog.h"
#include "readerparts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <Magick++.h>

#include <cstdio>
#include <mutex>

#include <unistd.h>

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

// The ImageMagick reader for an extension of the table. The content never chooses it:
// ImageMagick would happily take a file that merely looks like a drawing script (MVG,
// MSL, SVG) and follow the file names inside it.
std::string CoderFor(const QString& suffix)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("PCT"), QStringLiteral("PICT")},
        {QStringLiteral("PICT2"), QStringLiteral("PICT")},
        {QStringLiteral("DIC"), QStringLiteral("DCM")},
        {QStringLiteral("DICOM"), QStringLiteral("DCM")},
        {QStringLiteral("ACR"), QStringLiteral("DCM")},
        {QStringLiteral("RGB"), QStringLiteral("SGI")},
        {QStringLiteral("RGBA"), QStringLiteral("SGI")},
        {QStringLiteral("BW"), QStringLiteral("SGI")},
        {QStringLiteral("INT"), QStringLiteral("SGI")},
        {QStringLiteral("INTA"), QStringLiteral("SGI")},
        {QStringLiteral("IRIS"), QStringLiteral("SGI")},
        {QStringLiteral("RAS"), QStringLiteral("SUN")},
        {QStringLiteral("RAST"), QStringLiteral("SUN")},
        {QStringLiteral("SR"), QStringLiteral("SUN")},
        {QStringLiteral("RS"), QStringLiteral("SUN")},
        {QStringLiteral("SCR"), QStringLiteral("SUN")},
        {QStringLiteral("SUNIFF"), QStringLiteral("SUN")},
        {QStringLiteral("TARGA"), QStringLiteral("TGA")},
        {QStringLiteral("MIF"), QStringLiteral("MIFF")},
        {QStringLiteral("PCC"), QStringLiteral("PCX")},
        {QStringLiteral("HDRI"), QStringLiteral("HDR")},
        {QStringLiteral("PPMA"), QStringLiteral("PNM")},
        {QStringLiteral("RPBM"), QStringLiteral("PNM")},
        {QStringLiteral("RPGM"), QStringLiteral("PNM")},
        {QStringLiteral("RPNM"), QStringLiteral("PNM")},
        {QStringLiteral("RPPM"), QStringLiteral("PNM")},
        {QStringLiteral("WBM"), QStringLiteral("WBMP")},
        {QStringLiteral("X11"), QStringLiteral("XWD")},
        {QStringLiteral("BM"), QStringLiteral("XBM")},
        {QStringLiteral("PM"), QStringLiteral("XPM")},
        {QStringLiteral("ICON"), QStringLiteral("ICO")},
        {QStringLiteral("CURSOR"), QStringLiteral("CUR")},
        {QStringLiteral("PIXAR"), QStringLiteral("PIX")},
    };
    // Coders that run scripts, fetch other files or start outside programs.
    static const QSet<QString> refused{
        QStringLiteral("MVG"), QStringLiteral("MSL"), QStringLiteral("SVG"), QStringLiteral("MSVG"),
        QStringLiteral("TEXT"), QStringLiteral("TXT"), QStringLiteral("PS"), QStringLiteral("PS2"),
        QStringLiteral("PS3"), QStringLiteral("EPS"), QStringLiteral("EPI"), QStringLiteral("EPT"),
        QStringLiteral("PDF"), QStringLiteral("XPS"), QStringLiteral("URL"), QStringLiteral("HTTP"),
        QStringLiteral("HTTPS"), QStringLiteral("FTP"), QStringLiteral("EPHEMERAL"),
        QStringLiteral("LABEL"), QStringLiteral("CAPTION"), QStringLiteral("INLINE"),
        QStringLiteral("SHOW"), QStringLiteral("WIN"), QStringLiteral("X"), QStringLiteral("HTML"),
        QStringLiteral("JPEG"), QStringLiteral("JPG"), QStringLiteral("JPE"), QStringLiteral("JIF"),
        QStringLiteral("JFIF"), QStringLiteral("J"),
        // ImageMagick's TIFF coders install process-wide libtiff handlers when they load;
        // TIFF belongs to Qt's plug-in.
        QStringLiteral("TIFF"), QStringLiteral("TIF"), QStringLiteral("TIFF64"),
        QStringLiteral("PTIF"), QStringLiteral("GROUP4")};
    const QString upper = suffix.toUpper();
    const QString coder = aliases.value(upper, upper);
    if (coder.isEmpty() || refused.contains(coder))
        return {};
    return coder.toStdString();
}

// ImageMagick's handlers are process-wide; they are set for each read and put back
// after it, so nothing else in the process ever reaches ours or ImageMagick's.
void LogMagickMessage(const MagickCore::ExceptionType, const char* reason, const char* description)
{
    qCDebug(lcPlatform) << "ImageMagick:" << reason << (description ? description : "");
}

[[noreturn]] void LeaveOnFatalError(const MagickCore::ExceptionType, const char* reason,
                                    const char* description)
{
    // The program sees its helper go and notes the file as one that cannot be read.
    std::fprintf(stderr, "vevez-decode: ImageMagick: %s %s\n", reason ? reason : "",
                 description ? description : "");
    ::_exit(3);
}

class MagickHandlers
{
public:
    MagickHandlers()
        : mError(MagickCore::SetErrorHandler(LogMagickMessage)),
          mWarning(MagickCore::SetWarningHandler(LogMagickMessage)),
          mFatal(MagickCore::SetFatalErrorHandler(LeaveOnFatalError))
    {
    }
    ~MagickHandlers()
    {
        MagickCore::SetErrorHandler(mError);
        MagickCore::SetWarningHandler(mWarning);
        MagickCore::SetFatalErrorHandler(mFatal);
    }
    MagickHandlers(const MagickHandlers&) = delete;
    MagickHandlers& operator=(const MagickHandlers&) = delete;

private:
    MagickCore::ErrorHandler mError;
    MagickCore::WarningHandler mWarning;
    MagickCore::FatalErrorHandler mFatal;
};

// Reads the picture from bytes, so that ImageMagick never sees the file name: it
// would take "[...]" in a name for a frame range and "name:" for a coder.
bool ReadBlob(Magick::Image& image, const Magick::Blob& blob, const std::string& coder)
{
    image.subImage(0);
    image.subRange(1);
    image.magick(coder); // explicit: ImageMagick does not guess from the content then
    image.read(blob);
    return image.isValid() && image.columns() > 0 && image.rows() > 0;
}

} // namespace

QImage ReadWithMagick(const QString& file, QString* error)
{
    // Formats that Qt or LibRaw read never reach ImageMagick, damaged or not.
    if (IsQtFormatExtension(file) || IsRawExtension(file)) {
        *error = QStringLiteral("formato não reconhecido");
        return {};
    }
    InitialiseMagickOnce();
    const MagickHandlers handlers;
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
    const std::string coder = CoderFor(QFileInfo(file).suffix());
    if (coder.empty()) {
        *error = QStringLiteral("formato não reconhecido");
        return {};
    }
    try {
        Magick::Image image;
        bool ok = false;
        try {
            ok = ReadBlob(image, blob, coder);
        } catch (const Magick::Warning& warning) {
            qCDebug(lcPlatform) << "ImageMagick:" << warning.what();
            ok = image.isValid() && image.columns() > 0 && image.rows() > 0;
        }
        if (!ok) {
            *error = QStringLiteral("formato não reconhecido");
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

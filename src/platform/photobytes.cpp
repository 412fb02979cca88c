#include "photobytes.h"

#include <QSaveFile>

namespace vevez::platform {

Exiv2::Image::AutoPtr OpenMemory(const QByteArray& bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                     static_cast<long>(bytes.size()));
}

QByteArray ContentsOf(Exiv2::Image& image)
{
    Exiv2::BasicIo& io = image.io();
    io.open();
    const long size = static_cast<long>(io.size());
    QByteArray bytes;
    if (size > 0) {
        const Exiv2::DataBuf buffer = io.read(size);
        bytes = QByteArray(reinterpret_cast<const char*>(buffer.pData_), buffer.size_);
    }
    io.close();
    return bytes;
}

bool ReplaceFileContents(const QString& file, const QByteArray& contents, QString* why)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("não foi possível escrever na pasta da foto (%1).")
                   .arg(out.errorString());
        return false;
    }
    if (out.write(contents) != contents.size()) {
        *why = out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

} // namespace vevez::platform

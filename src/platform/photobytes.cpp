/*
 * Small exiv2 helpers for rewriting photos in memory: open bytes as an exiv2 image, read the bytes
 * back after metadata is written, and pass the result to a durable file write.
 */
#include "photobytes.h"

#include "core/durablefile.h"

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
    // The image's own io holds the bytes produced by writeMetadata; a size of 0 gives an empty
    // array.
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
    return WriteFileDurably(file, contents, why);
}

} // namespace vevez::platform

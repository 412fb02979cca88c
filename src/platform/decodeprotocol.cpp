/*
 * Carries requests and replies between the program and its decoding helper over one stream
 * descriptor. WriteFrame and ReadFrame move length-prefixed frames, and the Encode/Decode pairs
 * turn a request or a decoded picture into a payload and back. Both sides stream with QDataStream
 * at one fixed version and begin each payload with kVersion, so a peer speaking another version is
 * refused rather than misread. A reply holds the picture's geometry and format, then its raw pixel
 * bytes, which DecodeReply copies only after checking they fit a QImage built the same way.
 */
#include "decodeprotocol.h"

#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vevez::platform::decodeprotocol {
namespace {

// Sent first in every payload; a change to the order or types of fields needs a new value so each
// side refuses the other's old frames.
constexpr quint8 kVersion = 1;

bool WriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as false
        // instead.
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, data, length); // a pipe, when run by hand
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= std::size_t(n);
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// Reads exactly length bytes before the deadline.
ReadResult ReadAll(int fd, char* data, std::size_t length, bool limited, Clock::time_point deadline)
{
    while (length > 0) {
        int wait = -1;
        if (limited) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return ReadResult::TimedOut;
            // Each poll waits at most a minute so the clock is checked again; for a 90 s deadline
            // that is a poll of 60 s, then one of 30 s.
            wait = int(std::min<qint64>(left.count(), 60'000));
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Closed;
        }
        if (ready == 0)
            continue; // the deadline check above decides
        const ssize_t n = ::read(fd, data, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return ReadResult::Closed;
        }
        // An end of file partway through a frame counts as a closed connection, not a short read.
        if (n == 0)
            return ReadResult::Closed;
        data += n;
        length -= std::size_t(n);
    }
    return ReadResult::Ok;
}

// Formats whose pixels can travel as raw bytes; EncodeReply converts any other format into one of
// these, so DecodeReply can refuse the rest as malformed.
bool Usable(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

} // namespace

bool WriteFrame(int fd, const QByteArray& payload)
{
    if (quint64(payload.size()) > kLargestFrame)
        return false;
    const quint32 length = quint32(payload.size());
    const char header[4] = {char(length & 0xFF), char((length >> 8) & 0xFF),
                            char((length >> 16) & 0xFF), char((length >> 24) & 0xFF)};
    return WriteAll(fd, header, sizeof header) &&
           WriteAll(fd, payload.constData(), std::size_t(payload.size()));
}

ReadResult ReadFrame(int fd, QByteArray* payload, int timeoutMs)
{
    const bool limited = timeoutMs >= 0;
    // One deadline covers header and payload together; with timeoutMs below 0 it is still
    // computed, but ReadAll ignores it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uchar header[4];
    ReadResult result = ReadAll(fd, reinterpret_cast<char*>(header), 4, limited, deadline);
    if (result != ReadResult::Ok)
        return result;
    const quint32 length = quint32(header[0]) | quint32(header[1]) << 8 | quint32(header[2]) << 16 |
                           quint32(header[3]) << 24;
    // Checked before resize, so a damaged header cannot make the reader allocate more than
    // kLargestFrame.
    if (length > kLargestFrame)
        return ReadResult::Malformed;
    payload->resize(qsizetype(length));
    return ReadAll(fd, payload->data(), length, limited, deadline);
}

QByteArray EncodeRequest(const QString& file, const ImageReadRequest& request)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kVersion << file << qint32(request.size) << request.quality << request.fastRaw;
    return payload;
}

bool DecodeRequest(const QByteArray& payload, QString* file, ImageReadRequest* request)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 version = 0;
    // Size goes through a qint32 so its width on the stream matches what EncodeRequest wrote.
    qint32 size = 0;
    in >> version >> *file >> size >> request->quality >> request->fastRaw;
    request->size = size;
    return in.status() == QDataStream::Ok && version == kVersion;
}

QByteArray EncodeReply(const QImage& picture, const QString& error)
{
    QImage image = picture;
    if (!image.isNull() && !Usable(image.format()))
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // A null image sends width and height of 0 and no pixels, which DecodeReply takes as a failure
    // that carries the message.
    out << kVersion << error << qint32(image.width()) << qint32(image.height())
        << qint32(image.format()) << qint32(image.bytesPerLine()) << image.colorTable();
    if (!image.isNull())
        out.writeRawData(reinterpret_cast<const char*>(image.constBits()),
                         int(image.sizeInBytes()));
    return payload;
}

bool DecodeReply(const QByteArray& payload, QImage* image, QString* error)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 version = 0;
    qint32 width = 0, height = 0, format = 0, bytesPerLine = 0;
    QList<QRgb> colours;
    in >> version >> *error >> width >> height >> format >> bytesPerLine >> colours;
    if (in.status() != QDataStream::Ok || version != kVersion)
        return false;
    *image = QImage();
    if (width <= 0 || height <= 0)
        return true;
    if (!Usable(QImage::Format(format)) || colours.size() > 256)
        return false;
    QImage decoded(width, height, QImage::Format(format));
    // Pixels are copied as one block, so the row stride must match the sender's; three RGB888
    // pixels are 9 bytes, yet QImage pads each row to 12.
    if (decoded.isNull() || decoded.bytesPerLine() != bytesPerLine)
        return false;
    const qsizetype bytes = decoded.sizeInBytes();
    const qsizetype offset = qsizetype(in.device()->pos());
    // The bytes left after the header must be exactly the pixels: a 10×2 RGB32 picture needs 80,
    // no more and no fewer.
    if (payload.size() - offset != bytes)
        return false;
    std::memcpy(decoded.bits(), payload.constData() + offset, std::size_t(bytes));
    if (!colours.isEmpty())
        decoded.setColorTable(colours);
    *image = std::move(decoded);
    return true;
}

} // namespace vevez::platform::decodeprotocol

/*
 * Splits a JPEG into the marker segments before its first scan and the bytes that follow, and
 * joins them back. ParseJpeg fills a JpegLayout and SerialiseJpeg writes it out, so callers edit
 * the segment list between the two calls. Fill bytes before markers are skipped and not kept.
 * Every other byte comes back as it was. The predicates recognise a segment by its marker and its
 * header.
 */
#include "jpegsegments.h"

#include <algorithm>

namespace vevez::platform {

namespace {

constexpr quint8 kSoi = 0xD8;
constexpr quint8 kEoi = 0xD9;
constexpr quint8 kSos = 0xDA;
// The length field tops out at 0xFFFF, and that count includes its own two bytes.
constexpr qsizetype kMaxPayload = 0xFFFF - 2;

// Returns false when the payload is shorter than the header, so std::equal never reads past its
// end.
bool StartsWithHeader(const QByteArray& payload, const char* header, qsizetype size)
{
    return payload.size() >= size && std::equal(header, header + size, payload.constData());
}

} // namespace

bool IsAppSegment(quint8 marker)
{
    return marker >= 0xE0 && marker <= 0xEF;
}

bool IsExifSegment(const JpegSegment& segment)
{
    return segment.marker == 0xE1 && StartsWithHeader(segment.payload, kExifHeader, 6);
}

bool IsXmpSegment(const JpegSegment& segment)
{
    // sizeof includes the terminating NUL, so the NUL must match too. The EXIF check compares six
    // bytes, covering its two NULs.
    return segment.marker == 0xE1 &&
           StartsWithHeader(segment.payload, kXmpHeader, sizeof(kXmpHeader));
}

bool IsPhotoshopSegment(const JpegSegment& segment)
{
    return segment.marker == 0xED &&
           StartsWithHeader(segment.payload, kPhotoshopHeader, sizeof(kPhotoshopHeader));
}

bool ParseJpeg(const QByteArray& bytes, JpegLayout* layout, QString* why)
{
    layout->segments.clear();
    layout->rest.clear();
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    const qsizetype size = bytes.size();
    // A file needs at least SOI and one more marker.
    if (size < 4 || data[0] != 0xFF || data[1] != kSoi) {
        *why = QStringLiteral("o ficheiro não é um JPEG.");
        return false;
    }
    qsizetype pos = 2;
    while (pos < size) {
        if (data[pos] != 0xFF) {
            *why = QStringLiteral("a estrutura do JPEG está danificada.");
            return false;
        }
        // Fill bytes may precede a marker.
        while (pos + 1 < size && data[pos + 1] == 0xFF)
            ++pos;
        if (pos + 1 >= size)
            break;
        const quint8 marker = data[pos + 1];
        // A stray second SOI (some cameras write one before EOI when there is no picture)
        // also ends the metadata part; it is kept with the rest as it is.
        if (marker == kSos || marker == kEoi || marker == kSoi) {
            layout->rest = bytes.mid(pos);
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            // Markers without a length do not belong before the scan.
            *why = QStringLiteral("a estrutura do JPEG está danificada.");
            return false;
        }
        // A marker with its length cut off ends the loop and is reported as incomplete.
        if (pos + 4 > size) {
            break;
        }
        // The length counts its own two bytes, so the payload is length − 2; a length of 2 means
        // an empty payload.
        const int length = (data[pos + 2] << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) {
            *why = QStringLiteral("a estrutura do JPEG está danificada.");
            return false;
        }
        layout->segments.append({marker, bytes.mid(pos + 4, length - 2)});
        pos += 2 + length;
    }
    *why = QStringLiteral("o JPEG está incompleto.");
    return false;
}

bool SerialiseJpeg(const JpegLayout& layout, QByteArray* out, QString* why)
{
    // The exact size is computed for reserve: SOI, the rest, and four header bytes plus the
    // payload for each segment.
    qsizetype total = 2 + layout.rest.size();
    for (const JpegSegment& segment : layout.segments) {
        if (segment.payload.size() > kMaxPayload) {
            *why = QStringLiteral("um bloco de metadados ficaria maior do que o JPEG permite.");
            return false;
        }
        total += 4 + segment.payload.size();
    }
    out->clear();
    out->reserve(total);
    out->append("\xFF\xD8", 2);
    for (const JpegSegment& segment : layout.segments) {
        // The check above keeps this value within 0xFFFF, so it fits the two length bytes.
        const int length = int(segment.payload.size()) + 2;
        const char head[4] = {'\xFF', char(segment.marker), char(length >> 8), char(length & 0xFF)};
        out->append(head, 4);
        out->append(segment.payload);
    }
    out->append(layout.rest);
    return true;
}

} // namespace vevez::platform

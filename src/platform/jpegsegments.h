#pragma once

// The marker segments of a JPEG file, for writes that change some metadata blocks and
// must leave every other byte as it was (maker notes hold offsets that a re-serialising
// library cannot always keep valid). Internal to the photo-writing files of this folder.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vevez::platform {

struct JpegSegment
{
    quint8 marker = 0;  // the second byte of the marker (0xE1 for APP1, ...)
    QByteArray payload; // without the marker and the two length bytes
};

struct JpegLayout
{
    // Every segment between SOI and the start of scan, in file order.
    QList<JpegSegment> segments;
    // From the SOS marker (or EOI, or a stray SOI, when there is no scan) to the end of the file:
    // the compressed picture, its end marker and whatever a camera put after it.
    QByteArray rest;
};

// Splits the file. False (with a Portuguese reason) when it is not a well-formed JPEG up
// to its first scan; every length is checked against the data.
bool ParseJpeg(const QByteArray& bytes, JpegLayout* layout, QString* why);

// The file again: SOI, the segments, the rest. False when a segment is too long for its
// two length bytes.
bool SerialiseJpeg(const JpegLayout& layout, QByteArray* out, QString* why);

bool IsAppSegment(quint8 marker);

// Headers that name what an APPn segment holds.
inline constexpr char kExifHeader[] = "Exif\0\0";                    // 6 bytes
inline constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/"; // plus a NUL
inline constexpr char kPhotoshopHeader[] = "Photoshop 3.0";          // plus a NUL

bool IsExifSegment(const JpegSegment& segment);
bool IsXmpSegment(const JpegSegment& segment);
bool IsPhotoshopSegment(const JpegSegment& segment);

} // namespace vevez::platform

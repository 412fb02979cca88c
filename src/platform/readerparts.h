#pragma once

#include <QFile>
#include <QImage>
#include <QString>

// Pieces of the picture reader shared by the program and its decoding helper process
// (vevez-decode): content sniffing, Qt's plug-ins, pictures embedded in a file.

namespace vevez::platform {

enum class Content { Empty, Jpeg, Other };

// The first bytes tell JPEG apart: it always goes to Qt's plug-in (DCT-scaled), never
// to the RAW decoder or ImageMagick, whatever the extension says.
Content Sniff(QFile& in);

// Extensions LibRaw develops.
bool IsRawExtension(const QString& file);

// Whether one of Qt's image plug-ins claims the file's extension (TIFF, PNG, GIF, ...).
// Such files are read by Qt alone, in the program's own process.
bool IsQtFormatExtension(const QString& file);

// Qt's plug-ins. For JPEG, a scaled size below the stored one makes the plug-in decode
// with libjpeg's scaled IDCT before its final smooth step. `handled` tells whether Qt
// knew the format.
QImage ReadWithQt(QFile& in, Content content, int box, bool* handled, QString* error);

// A picture the file carries inside (EXIF thumbnail, RAW preview) read through exiv2,
// decoded into the box and turned by the photo's orientation. Null when there is none
// at least minLongSide pixels long.
QImage ReadEmbedded(const QString& file, int box, int minLongSide);

// The last resort for a file no decoder can read: the largest JPEG picture found
// inside its bytes (cameras whose RAW format no decoder knows, and damaged JPEG files,
// still carry a readable preview or EXIF thumbnail). Null when there is none.
QImage ScanForEmbeddedJpeg(const QString& file, int box);

// Converted for display and fitted into the box.
QImage Finish(QImage image, int box);

} // namespace vevez::platform

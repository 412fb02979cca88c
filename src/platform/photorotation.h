#pragma once

#include <QByteArray>
#include <QString>

// Turns photo files a quarter turn on disk. JPEG files are turned without re-encoding
// (the DCT blocks are moved); their metadata segments are kept byte for byte, the EXIF
// one patched in place (orientation, pixel dimensions, thumbnail) so that maker notes
// keep valid offsets. TIFF files keep every byte but their picture data and the entries
// that describe it (see tiffturn.h); their pixels are moved without loss. Other pictures
// are read whole, turned and written again with their metadata copied. Either way the
// file's pixels end up the way the user saw them and its orientation tag says 1, so no
// reader turns them again.
// The file is only replaced once the new one is complete: a failure leaves it untouched.
// No exiv2 or libjpeg type crosses this header.

namespace vevez::platform {

enum class QuarterTurn { Left, Right };

// Rotates the file in place. Returns false with a Portuguese message on failure.
bool RotatePhotoFile(const QString& file, QuarterTurn turn, QString* error = nullptr);

// The same on JPEG bytes in memory, for the catalogue thumbnails and for callers that
// write the result themselves. The orientation tag (when present) is taken into account
// and set to 1. Returns an empty array with a message on failure.
QByteArray RotateJpegBytes(const QByteArray& jpeg, QuarterTurn turn, QString* error = nullptr);

} // namespace vevez::platform

#pragma once

// Changes a few values of a JPEG's EXIF segment where they stand, leaving every other
// byte as it was. Camera maker notes hold offsets (some relative to places only their
// maker knows), so a library that lays the EXIF block out again can leave them pointing
// into the wrong bytes; patching in place keeps them valid. Internal to the photo-writing
// files of this folder.

#include <QByteArray>

#include <functional>

namespace vevez::platform {

// The orientation tag of an EXIF segment payload ("Exif\0\0" + TIFF); 1 when missing or
// unreadable.
int ExifOrientation(const QByteArray& exifPayload);

// Brings the EXIF of a turned picture in line with its new pixels: orientation 1 (in
// IFD0, and in IFD1 once the thumbnail is turned), pixel dimensions swapped when the
// turn swaps the axes, and the embedded JPEG thumbnail replaced by turnThumbnail's
// result: over the old one when it fits, otherwise after the last byte of the block.
// A thumbnail that cannot be turned, or that would not fit in the segment, is left
// as it was. False when the payload is not a readable TIFF structure (then unchanged).
bool PatchTurnedExif(QByteArray* exifPayload, bool swapAxes,
                     const std::function<QByteArray(const QByteArray&)>& turnThumbnail);

} // namespace vevez::platform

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

// What an edit made untrue in the EXIF of the photo it came from.
struct EditedExif
{
    quint32 width = 0, height = 0; // the new pixel dimensions
    quint32 dpi = 0;               // 0 leaves the resolution
    QByteArray software;           // IFD0 Software, written or added
    QByteArray digitized;          // DateTimeDigitized, written or added
    QByteArray thumbnail;          // the new JPEG thumbnail; empty leaves it
};

// Brings the EXIF of an edited copy in line with it, keeping every other byte where it
// was (maker notes hold offsets into the block): orientation 1, pixel dimensions and
// resolution where they are stored, the thumbnail replaced as PatchTurnedExif does.
// Software and DateTimeDigitized are written in place when they fit, otherwise their
// text is appended; a directory that lacks one gets a copy of itself, with the entry
// added, after the last byte of the block. False when the payload is not a readable TIFF
// structure or would outgrow its segment (then unchanged).
bool PatchEditedExif(QByteArray* exifPayload, const EditedExif& edit);

} // namespace vevez::platform

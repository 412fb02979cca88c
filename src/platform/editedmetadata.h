#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Carries a photo's metadata into a new picture made from it (an edited copy): EXIF,
// IPTC, XMP, the comment and the colour profile are copied as they are, and only what
// the edit made untrue is changed: the orientation (the pixels are stored upright),
// the pixel dimensions, the resolution, the thumbnail, and the program and time of the
// edit. No exiv2 type or exception crosses this header.

namespace vevez::platform {

struct EditedPhotoTags
{
    QSize size;               // the new picture's pixels
    QByteArray thumbnailJpeg; // the new EXIF thumbnail; empty keeps none
    QString software;         // EXIF Software
    QString digitized;        // EXIF DateTimeDigitized, "yyyy:MM:dd hh:mm:ss"
    int dpi = 0;              // resolution written when the photo states one; 0 leaves it
};

// True when metadata can be written into pictures of this format ("jpeg", "png", ...).
bool FormatHoldsMetadata(const QByteArray& writerFormat);

// The encoded picture with the source photo's metadata put in. Returns an empty array
// with *why when the source cannot be read or the metadata cannot be written.
QByteArray CarryPhotoMetadata(const QByteArray& encoded, const QString& sourceFile,
                              const EditedPhotoTags& tags, QString* why);

} // namespace vevez::platform

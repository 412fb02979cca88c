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
    // The resolution the user asked for, written where the photo states one (and into an
    // EXIF block made from nothing); 0 leaves the photo's own resolution as it is.
    int dpi = 0;
};

// The resolution a photo states, as a whole number of dots per inch: the density of its
// JFIF block when that gives units (dots per inch, or per centimetre converted), else
// its EXIF XResolution in its ResolutionUnit (inches unless it says centimetres). 0 when
// the file states none.
int StatedResolutionDpi(const QString& file);

// True when metadata can be written into pictures of this format ("jpeg", "png", ...).
bool FormatHoldsMetadata(const QByteArray& writerFormat);

// The encoded picture with the source photo's metadata put in. Returns an empty array
// with *why when the source cannot be read or the metadata cannot be written.
QByteArray CarryPhotoMetadata(const QByteArray& encoded, const QString& sourceFile,
                              const EditedPhotoTags& tags, QString* why);

} // namespace vevez::platform

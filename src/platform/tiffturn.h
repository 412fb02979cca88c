#pragma once

// Quarter turns of TIFF files, and the turn arithmetic shared with the JPEG turns.
// Internal to the photo-writing files of this folder.

#include "photorotation.h"

#include <QByteArray>
#include <QString>

namespace vevez::platform {

// The eight turns and mirrors of a picture, numbered like libjpeg-turbo's TJXOP_* codes.
enum PixelOp {
    kOpNone,
    kOpHFlip,
    kOpVFlip,
    kOpTranspose,
    kOpTransverse,
    kOpRot90, // clockwise
    kOpRot180,
    kOpRot270,
};

// The single operation on the stored pixels that first shows a picture with this EXIF
// orientation upright and then turns it.
int ComposedTransform(int orientation, QuarterTurn turn);
bool SwapsAxes(int op);

// True for the first bytes of a TIFF file (either byte order, classic or BigTIFF).
bool LooksLikeTiff(const QByteArray& bytes);

// The file with the picture of every page turned and stored upright (orientation 1).
// Everything else stays where it is, byte for byte: every tag the turn does not make
// untrue (colour profile, sample format, XMP, IPTC, EXIF and maker notes, resolution...),
// the byte order, the compression and the page order. Only the picture data, its
// dimensions, its strip or tile layout, the orientation and the values that depend on
// the axes (pixel dimensions of the EXIF block, X/Y resolution) change. Pixels are
// moved without loss unless the file stores them as JPEG, which is encoded again.
// Empty with a Portuguese reason in *why when the file cannot be turned that way.
QByteArray TurnTiffBytes(const QByteArray& tiff, QuarterTurn turn, QString* why);

} // namespace vevez::platform

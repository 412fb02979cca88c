#pragma once

#include "imagereader.h"

#include <QImage>
#include <QString>

// The reads that run inside the decoding helper process (vevez-decode): camera RAW
// files through LibRaw and the long tail of the table through ImageMagick, each with
// the pictures embedded in the file as the fallback. Only the helper links these
// decoders, so whatever they do to the process (crash, abort, install process-wide
// handlers) stays in it.

namespace vevez::platform {

// The picture finished as LoadWithImageLibrary delivers it; null with *error set.
QImage DecodeLongTail(const QString& file, const ImageReadRequest& request, QString* error);

} // namespace vevez::platform

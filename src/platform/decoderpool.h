#pragma once

#include "imagereader.h"

#include <QImage>
#include <QString>

// The decoders of the long tail of formats (LibRaw for camera RAW files, ImageMagick)
// run in helper processes (vevez-decode), never in the program itself: a decoder that
// crashes on a damaged file then takes only its helper down. A few long-lived helpers
// serve every thread of the program; one that dies is replaced at the next request.
// A file that brought a helper down twice in a row is remembered (with its size and
// modification time) and shown as unreadable from then on, also after a restart.

namespace vevez::platform {

// Where the helper program is; by default vevez-decode beside the running program.
void SetDecoderHelperProgram(const QString& program);
// The file where files that crashed the helper are remembered across starts (in the
// home folder); without one they are remembered until the program ends.
void SetDecoderFailureList(const QString& file);
// How long one read may take before its helper is stopped (a decoder caught in a loop).
void SetDecoderTimeout(int milliseconds);

// Reads the file in a helper process; a null image with *error set when it cannot.
QImage DecodeInHelper(const QString& file, const ImageReadRequest& request, QString* error);

// Whether the file (as it is now on disk) is remembered as one that crashes decoders.
bool IsKnownDecoderCrasher(const QString& file);

// Helpers started since the program began (tests watch restarts).
int DecoderHelpersStarted();

} // namespace vevez::platform

#pragma once

#include "imagereader.h"

#include <QImage>
#include <QString>

#include <optional>

// The decoders of the long tail of formats (LibRaw for camera RAW files, ImageMagick)
// run in helper processes (vevez-decode), never in the program itself: a decoder that
// crashes on a damaged file then takes only its helper down. A few long-lived helpers
// serve every thread of the program; one that dies is replaced at the next request.
// A file that brought a helper down twice in a row is remembered (with its size,
// modification time and how the helper ended) and shown as unreadable, also after a
// restart, until it changes or the user asks for it to be read again.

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

// What the user is told of a photo whose reading made the decoder fail.
inline const QString kDecoderFailureSentence =
    QStringLiteral("A leitura desta foto fez falhar o descodificador.");

// The reason remembered for the file, as it is now on disk, having made the decoder fail
// (the helper's end in words: a crash in the decoder, or the system killing it, which
// happens when memory runs out); empty for files remembered by older versions. Nothing
// when the file is not remembered. A remembered file that has changed since (its size or
// modification time) is forgotten here: it is read again.
std::optional<QString> KnownDecoderFailure(const QString& file);
bool IsKnownDecoderCrasher(const QString& file);
// The sentence above and, when known, the reason.
QString DecoderFailureMessage(const QString& reason);
// Forgets the file, so that the next read tries it again ("Tentar ler de novo").
void ForgetDecoderFailure(const QString& file);

// Helpers started since the program began (tests watch restarts).
int DecoderHelpersStarted();

} // namespace vevez::platform

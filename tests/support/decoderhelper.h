#pragma once

#include <QString>

// Makes the decoding helper really crash on the file, twice, so that the file is
// remembered as one that made the decoder fail: the stand-in helper (which aborts on
// names holding "crash") reads it, then the real helper is put back.
void CrashDecoderOn(const QString& file);

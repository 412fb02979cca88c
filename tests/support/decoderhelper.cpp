// Linked into every test program: test programs live in their own folders, so they are
// told where the build put the decoding helper (the program finds it beside itself).

#include "decoderhelper.h"

#include "platform/decoderpool.h"

namespace {

const bool kHelperSet = [] {
    vevez::platform::SetDecoderHelperProgram(QStringLiteral(VEVEZ_DECODE_HELPER));
    return true;
}();

} // namespace

void CrashDecoderOn(const QString& file)
{
    vevez::platform::SetDecoderHelperProgram(QStringLiteral(VEVEZ_FAKE_DECODE_HELPER));
    QString ignored;
    vevez::platform::DecodeInHelper(file, {}, &ignored);
    vevez::platform::SetDecoderHelperProgram(QStringLiteral(VEVEZ_DECODE_HELPER));
}

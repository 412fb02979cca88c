// Linked into every test program: test programs live in their own folders, so they are
// told where the build put the decoding helper (the program finds it beside itself).

#include "platform/decoderpool.h"

namespace {

const bool kHelperSet = [] {
    vevez::platform::SetDecoderHelperProgram(QStringLiteral(VEVEZ_DECODE_HELPER));
    return true;
}();

} // namespace

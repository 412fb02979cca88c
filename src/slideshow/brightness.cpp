/*
 * Brightens a picture through a 256-entry lookup table built once per call, then rewrites each
 * RGB32 pixel through it, channel by channel.
 */
#include "brightness.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vevez::slideshow {

QImage Brightened(const QImage& picture, int amount)
{
    if (amount <= 0 || picture.isNull())
        return picture;
    amount = std::min(amount, 255);
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(std::min(255, i + amount));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const uint32_t p = row[x];
            // Alpha is forced opaque.
            row[x] = 0xff000000u | uint32_t(table[(p >> 16) & 0xff]) << 16 |
                     uint32_t(table[(p >> 8) & 0xff]) << 8 | table[p & 0xff];
        }
    }
    return out;
}

} // namespace vevez::slideshow

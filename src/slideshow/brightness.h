#pragma once

#include <QImage>

// The player's and the editor's luminosity: every colour channel raised by the amount
// (0 ... 255), clipped at white. Returns a 32-bit copy; 0 or less returns the picture.

namespace vevez::slideshow {

QImage Brightened(const QImage& picture, int amount);

} // namespace vevez::slideshow

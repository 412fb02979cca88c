#pragma once

#include "editor/selection.h"

#include <QImage>

// Red-eye removal: in the selected part of the picture, the red of every pixel where red
// clearly dominates is brought down towards the mean of its green and blue, the more the
// redder the pixel, so that the flash's red pupil turns dark and the skin and iris around
// it, whose red leads only a little, stay as they were.
//
// Pixels less red than kRedEyeFrom are never changed.

namespace vevez::editor {

// How red a pixel is, 0 (red no stronger than green or blue) to 1 (pure red).
double Redness(QRgb pixel);
inline constexpr double kRedEyeFrom = 0.45;

// Corrects the pixels of `image` (RGB32 or ARGB32) inside `selection`, weighted by its
// coverage. Returns how many pixels changed.
qint64 RemoveRedEyes(QImage& image, const Selection& selection);

} // namespace vevez::editor

#pragma once

#include <QIcon>

// The viewer toolbar's 32 x 32 pictures, drawn rather than shipped as files.
namespace vevez {

enum class ViewerGlyph {
    Wallpaper,
    ExternalEditor,
    Brighten,
    Grey,
    Favourite,
    ActualSize,
    Fit,
    RotateLeft,
    RotateRight,
    Previous,
    Next,
    Close,
};

QIcon ViewerIcon(ViewerGlyph glyph);

} // namespace vevez

#pragma once

#include <QIcon>
#include <QImage>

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

// What the viewer shows in place of a photo it cannot decode: a torn-picture mark, the
// words "Não é possível mostrar esta foto", the file's name and, when known, why, so
// that the previous photo never stays on screen under the new name.
QImage UnreadablePhotoPicture(const QString& fileName, const QString& why = {});

} // namespace vevez

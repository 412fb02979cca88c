#pragma once

#include <QString>

// The desktop wallpaper, set through the running desktop's own mechanism (GNOME and its
// relatives through gsettings, KDE Plasma, XFCE). External programs get argument lists.

namespace vevez::platform {

// Makes the picture file the wallpaper, centred and neither stretched nor tiled. False
// with a Portuguese message when the desktop cannot be told.
bool SetDesktopWallpaper(const QString& pictureFile, QString* error = nullptr);

} // namespace vevez::platform

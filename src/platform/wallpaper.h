#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

// The desktop wallpaper, set through the running desktop's own mechanism: gsettings for
// GNOME, Cinnamon, MATE and their relatives, Plasma's scripting interface over D-Bus for
// KDE, xfconf-query for XFCE. Programs get argument lists, never a shell line.

namespace vevez::platform {

struct WallpaperCommand
{
    QString program;
    QStringList arguments;
};

// The commands that make the picture the wallpaper, centred, on the desktop named by
// XDG_CURRENT_DESKTOP (or DESKTOP_SESSION) in the environment. Empty when the desktop is
// not a supported one. XFCE keeps one picture per monitor, found at run time: its list
// holds the query that lists them.
std::vector<WallpaperCommand> WallpaperCommands(const QString& pictureFile,
                                                const QProcessEnvironment& environment);

// Makes the picture file the wallpaper, centred and neither stretched nor tiled. False
// with a Portuguese message when no supported desktop is found or it refuses.
bool SetDesktopWallpaper(const QString& pictureFile, QString* error = nullptr);

} // namespace vevez::platform

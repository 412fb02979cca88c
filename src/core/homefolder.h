#pragma once

#include <QString>
#include <QStringList>

// Where Vevez keeps its own files: VEVEZ.INI, the catalogue, tmpdir, Shared,
// Slideshows and plugins. "--home DIR" wins, then VEVEZ_HOME, then the per-user data
// folder. The user's photos and music are never stored here.

namespace vevez {

inline constexpr char kSettingsFileName[] = "VEVEZ.INI";
inline constexpr char kCatalogueFileName[] = "vevez.db";
inline constexpr char kTempFolderName[] = "tmpdir";
inline constexpr char kSharedFolderName[] = "Shared";
inline constexpr char kSlideshowsFolderName[] = "Slideshows";
inline constexpr char kPluginsFolderName[] = "plugins";

// The home folder named by the arguments (--home DIR or --home=DIR), else by
// envHome (the value of VEVEZ_HOME), else the per-user data folder. Absolute, clean.
QString ResolveHomeFolder(const QStringList& arguments, const QString& envHome);

// Arguments left after removing the program name and the --home option: the files
// handed to the program to open.
QStringList FileArguments(const QStringList& arguments);

// Default folders that the Windows design gives as "C:\".
QString DefaultPhotoFolder();
QString DefaultMusicFolder();

} // namespace vevez

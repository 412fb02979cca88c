#pragma once

#include <QString>

// The desktop's recycle bin, as the freedesktop.org trash specification (1.0) lays it
// out, so that file managers list, restore and empty what Vevez recycles.
//
// A file on the disk of the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash, made with mode 0700 when missing) goes there; a file on another
// disk goes to that disk's own trash: $topdir/.Trash/$uid when the administrator
// provided a sticky, real .Trash folder, else $topdir/.Trash-$uid. The entry's
// info/NAME.trashinfo is written first (exclusively, so two programs never take one
// name), then the file is renamed into files/NAME.
//
// A trash is only ever used on the file's own disk: nothing is copied across disks, and
// when no trash can be had there the file stays where it was and the caller gets the
// reason. (Qt 6.4's QFile::moveToTrash falls back to the working folder instead, where
// nobody looks for the file again.)

namespace vevez::platform {

// Moves the file or folder (a symbolic link itself, not what it points to) to the trash
// of its disk. On success *trashedAs (when given) names where it now lies. On failure
// nothing was moved and *error holds a whole Portuguese sentence naming the file and
// the reason, ready to show.
bool MoveToTrash(const QString& path, QString* error = nullptr, QString* trashedAs = nullptr);

// The home trash folder this environment names ($XDG_DATA_HOME/Trash, or
// $HOME/.local/share/Trash when XDG_DATA_HOME is unset, empty or not absolute), whether
// or not it exists yet.
QString HomeTrashFolder();

} // namespace vevez::platform

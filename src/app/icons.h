#pragma once

#include <QIcon>
#include <QString>

// The program's own pictures, drawn at run time so nothing needs shipping.

namespace vevez {

// The program icon; frame > 0 gives the frames of the tray animation.
QIcon ProgramIcon(int frame = 0);
inline constexpr int kTrayFrames = 4;

// Toolbar and status pictures by name ("view", "presentation", "edit", "ps", "wallpaper",
// "export", "burn", "star", "musicstar", "findexif", "chart", "folders", "stop",
// "readmail", "sendmail", "sendmusic", "delete", "exit", "mailsend", "mailreceived",
// "mailsync"). An unknown name gives an empty icon.
QIcon ToolIcon(const QString& name);

} // namespace vevez

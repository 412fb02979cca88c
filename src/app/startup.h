#pragma once

#include <QStringList>

// Process start: home folder, single instance, the main window and the message loop.

namespace vevez {

// Options for unattended runs (screenshots, start-up timing); users never need them.
struct StartOptions
{
    // Print the milliseconds from process start until the main window is on screen,
    // then end.
    bool benchStartup = false;
    // Ask the window to close after this many milliseconds (0: never).
    int quitAfterMs = 0;
};
StartOptions ParseStartOptions(const QStringList& arguments);

int RunVevez(int& argc, char** argv);

} // namespace vevez

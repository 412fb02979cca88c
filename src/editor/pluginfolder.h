#pragma once

#include <QString>

#include <vector>

// The filter plug-ins placed in the "plugins" folder of the home folder. They are
// Windows modules: on this system none can be loaded, so they are only found and listed,
// never opened as code.

namespace vevez::editor {

struct PluginFile
{
    QString path;     // the file
    QString name;     // its base name, as the menu shows it
    QString category; // the subfolder it lies in, "/"-separated; empty at the top
};

// Files with the extension "8bf" (any letter case) in the folder, in name order, then
// those of each subfolder whose name does not begin with ".", depth first. Links to
// folders are not followed, so a link back up cannot make the walk endless.
std::vector<PluginFile> FindFilterPlugins(const QString& folder);

} // namespace vevez::editor

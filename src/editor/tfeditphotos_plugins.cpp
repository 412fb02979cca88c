// The "Plugins" menu. Filter plug-ins are Windows modules that cannot be loaded here; the
// menu says that no filter is installed and lists each plug-in file it finds as an entry
// that cannot be chosen, so the user knows why the file placed there does nothing. No
// file of that folder is ever opened as code.

#include "tfeditphotos.h"

#include "editor/pluginfolder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace vevez::editor {

void TFEditPhotos::buildPluginsMenu()
{
    if (mPluginsBuilt)
        return;
    mPluginsBuilt = true;
    PluginsMenu->clear();
    const QString folder =
        !mServices.pluginsFolder.isEmpty()
            ? mServices.pluginsFolder
            : QFileInfo(IniFileName).absoluteDir().filePath(QStringLiteral("plugins"));
    QAction* none = PluginsMenu->addAction(QStringLiteral("Nenhum filtro instalado"));
    none->setObjectName(QStringLiteral("mnuNoFilters"));
    none->setEnabled(false);
    if (IniFileName.isEmpty() && mServices.pluginsFolder.isEmpty())
        return;
    const std::vector<PluginFile> files = FindFilterPlugins(folder);
    if (files.empty())
        return;
    PluginsMenu->addSeparator();
    // One submenu per subfolder, found by its caption as the files come.
    QMenu* category = nullptr;
    int made = 0, index = 0;
    for (const PluginFile& file : files) {
        QMenu* into = PluginsMenu;
        if (!file.category.isEmpty()) {
            if (!category || category->title() != file.category) {
                category = nullptr;
                for (QMenu* existing :
                     PluginsMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
                    if (existing->title() == file.category)
                        category = existing;
                if (!category) {
                    category = PluginsMenu->addMenu(file.category);
                    category->setObjectName(QStringLiteral("CategoryItem%1").arg(made++));
                }
            }
            into = category;
        }
        QAction* entry = into->addAction(
            QStringLiteral("%1 (não pode ser carregado neste sistema)").arg(file.name));
        entry->setObjectName(QStringLiteral("PluginFileItem%1").arg(index++));
        entry->setToolTip(QDir::toNativeSeparators(file.path));
        entry->setEnabled(false);
    }
}

} // namespace vevez::editor

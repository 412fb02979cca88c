/*
 * Collects the filter plug-in files under a folder. FindFilterPlugins checks that the folder
 * exists and starts Walk at depth 0 with an empty category. Walk appends the matching files of one
 * folder in collator name order. It then recurses into each visible subfolder, extending the
 * category with that subfolder's name, so the result is depth first and comes out in the same
 * order on every run.
 */
#include "pluginfolder.h"

#include "core/nameorder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vevez::editor {

namespace {

// Folders below depth 32 are skipped without notice, so their plug-ins are simply absent from
// found.
void Walk(const QDir& dir, const QString& category, std::vector<PluginFile>& found, int depth)
{
    // Deep enough for any real plug-in collection; a bound all the same.
    if (depth > 32)
        return;
    const QCollator collator = NameCollator();
    const auto byName = [&](const QFileInfo& a, const QFileInfo& b) {
        return NameLess(collator, a.fileName(), b.fileName());
    };
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden);
    std::sort(files.begin(), files.end(), byName);
    for (const QFileInfo& file : files)
        if (file.suffix().compare(QLatin1String("8bf"), Qt::CaseInsensitive) == 0)
            found.push_back({file.filePath(), file.completeBaseName(), category});
    QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    std::sort(folders.begin(), folders.end(), byName);
    for (const QFileInfo& sub : folders) {
        if (sub.fileName().startsWith(u'.'))
            continue;
        // A top-level subfolder "Blur" gives category "Blur", and its child "Soft" gives
        // "Blur/Soft".
        Walk(QDir(sub.filePath()),
             category.isEmpty() ? sub.fileName() : category + u'/' + sub.fileName(), found,
             depth + 1);
    }
}

} // namespace

std::vector<PluginFile> FindFilterPlugins(const QString& folder)
{
    std::vector<PluginFile> found;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        Walk(QDir(folder), QString(), found, 0);
    return found;
}

} // namespace vevez::editor

#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace vevez {

// The folder tree of the "Pastas" tab (ShellTree): the folders of the file system from
// "/" down, without hidden ones, with the user's home folder open at start.
class FolderTree : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderTree(QWidget* parent = nullptr);

    // The folder of the current node, in native form; empty when none.
    QString selectedFolder() const;
    // Makes the folder current, opening its parents and scrolling it into view. Emits
    // folderChanged like a selection by the user.
    bool selectFolder(const QString& folder);

    QFileSystemModel* fileSystemModel() const { return mModel; }

signals:
    // A mouse click on a node, before the selection follows (the folder clicked).
    void folderClicked(const QString& folder);
    // The current folder changed, by the user or by selectFolder.
    void folderChanged(const QString& folder);
    // The current folder's node went away without the user doing anything in the tree
    // (the folder was renamed, moved or deleted); the neighbour that the view made
    // current is not reported as chosen.
    void currentFolderRemoved(const QString& folder);

private:
    QFileSystemModel* mModel;
    QString mRemovedCurrent;
};

} // namespace vevez

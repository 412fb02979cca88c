#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

namespace vevez {

class FolderModel;

// The folder tree of the "Pastas" tab (ShellTree): the folders of the file system from
// "/" down, without hidden ones, with the user's home folder open at start. A folder whose
// name cannot be read is listed with a mark; choosing it says why it cannot be opened and
// leaves the current folder as it was.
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

    FolderModel* folderModel() const { return mModel; }

signals:
    // A mouse click on a node, before the selection follows (the folder clicked).
    void folderClicked(const QString& folder);
    // The current folder changed, by the user or by selectFolder.
    void folderChanged(const QString& folder);
    // The user chose a folder whose name cannot be read (its path as shown).
    void unreadableFolderChosen(const QString& shownPath);
    // The current folder's node went away without the user doing anything in the tree
    // (the folder was renamed, moved or deleted); the neighbour that the view made
    // current is not reported as chosen.
    void currentFolderRemoved(const QString& folder);

private:
    void onCurrentChanged(const QModelIndex& current);

    FolderModel* mModel;
    QPersistentModelIndex mLastReadable;
    QString mRemovedCurrent;
};

} // namespace vevez

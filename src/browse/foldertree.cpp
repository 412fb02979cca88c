/*
 * Shows the folder model as a single-selection tree with the header hidden and editing off, and
 * opens the path to the home folder at start. Clicks, changes of the current index and removal of
 * the current node are turned into signals that carry normalized folder paths. When an unreadable
 * folder is chosen, the choice is reported and then undone on the next turn of the event loop,
 * returning to mLastReadable. mRemovedCurrent is set just before rows are removed, and while it is
 * set onCurrentChanged ignores the neighbour the view makes current.
 */
#include "foldertree.h"

#include "foldermodel.h"

#include "core/utils.h"

#include <QDir>
#include <QHeaderView>
#include <QTimer>

namespace vevez {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), mModel(new FolderModel(this))
{
    setObjectName(QStringLiteral("ShellTree"));
    // Connected before the view's own handlers: when the current folder's node goes
    // (renamed, moved or deleted by another program) the view makes a neighbour
    // current, which must not read as the user choosing it.
    connect(mModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Walks up from the current node, because removing any of its ancestors also takes
                // the current folder away.
                for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent()) {
                    if (i.parent() == parent && i.row() >= first && i.row() <= last) {
                        mRemovedCurrent = NormalFolderPath(mModel->filePath(currentIndex()));
                        return;
                    }
                }
            });
    // std::exchange clears the marker as the signal is sent, so the next current change is handled
    // normally.
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!mRemovedCurrent.isEmpty())
            emit currentFolderRemoved(std::exchange(mRemovedCurrent, QString()));
    });
    setModel(mModel);
    header()->hide();
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    setUniformRowHeights(true);

    // pressed fires on the mouse press, before currentChanged. Unreadable nodes are not reported
    // here because onCurrentChanged reports them.
    connect(this, &QTreeView::pressed, this, [this](const QModelIndex& index) {
        if (!mModel->isUnreadable(index))
            emit folderClicked(NormalFolderPath(mModel->filePath(index)));
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderTree::onCurrentChanged);

    // index() reads each level along the way. If the home folder cannot be found, the index is
    // invalid and nothing is expanded.
    const QModelIndex home = mModel->index(QDir::homePath());
    for (QModelIndex i = home; i.isValid(); i = i.parent())
        expand(i);
    scrollTo(home);
}

void FolderTree::onCurrentChanged(const QModelIndex& current)
{
    if (!current.isValid() || !mRemovedCurrent.isEmpty())
        return;
    if (mModel->isUnreadable(current)) {
        emit unreadableFolderChosen(QDir::toNativeSeparators(mModel->filePath(current)));
        // Back to the folder shown, once the selection model is done with this change.
        QTimer::singleShot(0, this, [this] {
            // Signals are blocked so that putting the old node back does not re-enter
            // onCurrentChanged or emit folderChanged again.
            const QSignalBlocker blocker(selectionModel());
            if (mLastReadable.isValid())
                setCurrentIndex(mLastReadable);
            else
                clearSelection();
            viewport()->update();
        });
        return;
    }
    mLastReadable = current;
    emit folderChanged(NormalFolderPath(mModel->filePath(current)));
}

QString FolderTree::selectedFolder() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || mModel->isUnreadable(current))
        return {};
    return NormalFolderPath(mModel->filePath(current));
}

bool FolderTree::selectFolder(const QString& folder)
{
    // Any level still unread on the way is read by index(), so a folder not yet shown can be
    // selected.
    const QModelIndex index = mModel->index(QDir::fromNativeSeparators(NormalFolderPath(folder)));
    if (!index.isValid())
        return false;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        expand(i);
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

} // namespace vevez

#include "foldertree.h"

#include "core/utils.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace vevez {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), mModel(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("ShellTree"));
    mModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    mModel->setReadOnly(true);
    mModel->setRootPath(QStringLiteral("/"));
    // Connected before the view's own handlers: when the current folder's node goes
    // (renamed, moved or deleted by another program) the view makes a neighbour
    // current, which must not read as the user choosing it.
    connect(mModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent()) {
                    if (i.parent() == parent && i.row() >= first && i.row() <= last) {
                        mRemovedCurrent = NormalFolderPath(mModel->filePath(currentIndex()));
                        return;
                    }
                }
            });
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!mRemovedCurrent.isEmpty())
            emit currentFolderRemoved(std::exchange(mRemovedCurrent, QString()));
    });
    setModel(mModel);
    for (int column = 1; column < mModel->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    setUniformRowHeights(true);

    connect(this, &QTreeView::pressed, this, [this](const QModelIndex& index) {
        emit folderClicked(NormalFolderPath(mModel->filePath(index)));
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && mRemovedCurrent.isEmpty())
                    emit folderChanged(NormalFolderPath(mModel->filePath(current)));
            });

    const QModelIndex home = mModel->index(QDir::homePath());
    for (QModelIndex i = home; i.isValid(); i = i.parent())
        expand(i);
    scrollTo(home);
}

QString FolderTree::selectedFolder() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? NormalFolderPath(mModel->filePath(current)) : QString();
}

bool FolderTree::selectFolder(const QString& folder)
{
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

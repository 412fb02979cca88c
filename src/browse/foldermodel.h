#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>

#include <memory>
#include <vector>

class QFileSystemWatcher;

namespace vevez {

// The folders of the file system from "/" down, without hidden ones, read a level at a
// time as nodes are opened. Names come from the directory as bytes: a folder whose name
// is not valid in the system's encoding is listed, marked "nome ilegível", rather than
// left out as the file system models of the toolkit do. Such a folder cannot be opened
// (its name cannot be given back to the system), so it has no children.
// Opened folders are watched, so folders made, renamed or removed elsewhere show up.
class FolderModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        UnreadableNameRole = Qt::UserRole + 1, // bool
        FolderPathRole,                        // QString, the absolute path
    };

    explicit FolderModel(QObject* parent = nullptr);
    ~FolderModel() override;

    // The node of an absolute folder path, reading the levels on the way as needed;
    // invalid when the folder is not there or is hidden.
    QModelIndex index(const QString& folder);
    using QAbstractItemModel::index;

    // The absolute path of the node ('/'-separated); for a folder whose name is unreadable,
    // the path with the unreadable bytes shown as replacement characters.
    QString filePath(const QModelIndex& index) const;
    bool isUnreadable(const QModelIndex& index) const;

    // Reads the folder's level again, keeping the nodes of folders still there.
    void refresh(const QModelIndex& index);

    // Renaming by editing a node (off by default).
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    bool isReadOnly() const { return mReadOnly; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A folder was renamed by editing its node (absolute paths, before and after).
    void folderRenamed(const QString& oldPath, const QString& newPath);
    // Editing a node could not rename the folder; the text says why.
    void renameFailed(const QString& message);

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    QByteArray encodedPath(const Node* node) const;
    void readLevel(Node* node);
    void onDirectoryChanged(const QString& path);

    std::unique_ptr<Node> mRoot; // holds the one top node, "/"
    QFileSystemWatcher* mWatcher = nullptr;
    QIcon mFolderIcon;
    QIcon mDriveIcon;
    QIcon mUnreadableIcon;
    bool mReadOnly = true;
};

// The message for a folder whose name cannot be read, for the name as shown.
QString UnreadableFolderMessage(const QString& shownName);

} // namespace vevez

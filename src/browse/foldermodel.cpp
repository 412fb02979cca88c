/*
 * Presents the directory tree under "/" as a single-column item model that loads one level at a
 * time. Each Node owns its children through unique_ptr and stores its own row, so index(),
 * parent() and rowCount() answer from memory without touching the disk. fetchMore and
 * index(QString) call readLevel, which lists a directory with ReadSubfolders and inserts, removes
 * or merges child nodes between the model's begin/end row signals. The first read of a level adds
 * its path to the watcher, and onDirectoryChanged walks the existing nodes to read that level
 * again. setData renames the folder on disk, drops the watches under the old path and reads the
 * parent again.
 */
#include "foldermodel.h"

#include "core/nameorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStyle>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace vevez {

struct FolderModel::Node
{
    // Null only for the invisible root. The "/" node's parent is the root, which encodedPath, data
    // and flags use to tell the top node apart.
    Node* parent = nullptr;
    // Position in parent->children, which createIndex and parent() use directly. It must be
    // renumbered after every insert or erase in the parent's list.
    int row = 0;
    QByteArray raw; // the name as the directory holds it
    QString name;   // as shown
    // Set when the name's bytes do not survive a decode/encode round trip. Such a node is never
    // read, edited or given children.
    bool unreadable = false;
    // True once readLevel has listed this folder. Only fetched folders are watched or read again
    // by refresh and onDirectoryChanged.
    bool fetched = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// One listed subfolder, carried from ReadSubfolders to readLevel until a Node is made from it.
struct Found
{
    QByteArray raw;
    QString name;
    bool unreadable = false;
};

// The visible subfolders of a folder, in the order names are shown. Links to folders
// count as folders, like in a file manager.
std::vector<Found> ReadSubfolders(const QByteArray& folder)
{
    std::vector<Found> found;
    DIR* dir = ::opendir(folder.constData());
    // A folder that cannot be opened yields an empty list, which readLevel treats like a folder
    // with no subfolders.
    if (!dir)
        return found;
    // fstatat resolves each name relative to the open directory, so no full path has to be rebuilt
    // for the check.
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.') // ".", ".." and hidden folders
            continue;
        bool isDir = entry->d_type == DT_DIR;
        // When d_type cannot tell, either for a link or on a file system that leaves it unknown,
        // stat follows the link. A broken link or a failed stat counts as not a folder.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(fd, raw, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isDir)
            continue;
        Found f;
        f.raw = QByteArray(raw);
        f.name = QFile::decodeName(f.raw);
        // If decoding and then encoding the name does not give back the same bytes, the shown name
        // cannot reach the system again. For example, a byte that is invalid in the locale decodes
        // to a replacement character, which encodes to different bytes.
        f.unreadable = QFile::encodeName(f.name) != f.raw;
        found.push_back(std::move(f));
    }
    ::closedir(dir);
    // readLevel's merge relies on the children being kept in this same order.
    SortByName(found, [](const Found& f) -> const QString& { return f.name; });
    return found;
}

// Rejects names that rename could not take as a single entry in the parent: empty names, the two
// dot entries, and names containing a separator or NUL.
bool ValidFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

// The invisible root gets a single child, "/", and is marked fetched, so fetchMore never lists the
// root itself. The "/" node stays unfetched until it is first opened.
FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent), mRoot(std::make_unique<Node>()),
      mWatcher(new QFileSystemWatcher(this))
{
    auto top = std::make_unique<Node>();
    top->parent = mRoot.get();
    top->raw = QByteArrayLiteral("/");
    top->name = QStringLiteral("/");
    mRoot->children.push_back(std::move(top));
    mRoot->fetched = true;

    QFileIconProvider icons;
    mFolderIcon = icons.icon(QFileIconProvider::Folder);
    mDriveIcon = icons.icon(QFileIconProvider::Drive);
    // standardIcon needs an application style; without one the unreadable icon stays null.
    if (QApplication::style())
        mUnreadableIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);

    connect(mWatcher, &QFileSystemWatcher::directoryChanged, this,
            &FolderModel::onDirectoryChanged);
}

FolderModel::~FolderModel() = default;

// An invalid index stands for the invisible root. Every valid index carries its Node in
// internalPointer.
FolderModel::Node* FolderModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : mRoot.get();
}

// The root maps back to the invalid index, which is the inverse of nodeOf.
QModelIndex FolderModel::indexOf(Node* node) const
{
    return node == mRoot.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

// Builds the byte path by recursing up to "/". For example, the nodes "/", "usr" and "lib" give
// "/", then "/usr", then "/usr/lib". A slash is added only when the part above does not already
// end in one, so "/" is never doubled.
QByteArray FolderModel::encodedPath(const Node* node) const
{
    if (!node->parent || node->parent == mRoot.get())
        return node->raw;
    QByteArray above = encodedPath(node->parent);
    if (!above.endsWith('/'))
        above += '/';
    return above + node->raw;
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // Only column 0 exists, and an out-of-range row gives an invalid index.
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (node->unreadable)
        return false;
    // Until a folder is read it may have subfolders; reading every visible folder ahead
    // to know would make opening a big folder slow.
    return !node->fetched || !node->children.empty();
}

// Each folder is fetched once. After readLevel sets fetched, later changes arrive through the
// watcher or refresh instead.
bool FolderModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    return !node->fetched && !node->unreadable;
}

void FolderModel::fetchMore(const QModelIndex& parent)
{
    Node* node = nodeOf(parent);
    if (!node->fetched && !node->unreadable)
        readLevel(node);
}

// Lists the folder and brings its children in line with the listing. fetched is set before any row
// is inserted, so hasChildren and canFetchMore already treat the folder as read while views react
// to the insert signals.
void FolderModel::readLevel(Node* node)
{
    const QByteArray path = encodedPath(node);
    const std::vector<Found> found = ReadSubfolders(path);
    const QModelIndex parentIndex = indexOf(node);
    // Remembers whether this is the first read, because only then is the path added to the
    // watcher.
    const bool first = !node->fetched;
    node->fetched = true;
    auto& children = node->children;

    const auto makeNode = [node](const Found& f) {
        auto made = std::make_unique<Node>();
        made->parent = node;
        made->raw = f.raw;
        made->name = f.name;
        made->unreadable = f.unreadable;
        return made;
    };
    // The first reading puts the whole level in at once: a folder with thousands of
    // subfolders is not inserted (and renumbered) one row at a time.
    if (children.empty()) {
        if (!found.empty()) {
            // Inserts rows 0 to n-1 in one step, setting each row number as its node is appended.
            // An empty listing inserts nothing, and hasChildren then reports false because fetched
            // is now true.
            beginInsertRows(parentIndex, 0, int(found.size()) - 1);
            for (size_t i = 0; i < found.size(); ++i) {
                children.push_back(makeNode(found[i]));
                children.back()->row = int(i);
            }
            endInsertRows();
        }
        if (first)
            mWatcher->addPath(QFile::decodeName(path));
        return;
    }

    // Folders gone first, then the new ones in their places: both lists are in the shown
    // order, so what remains of the old one is already in place.
    QSet<QByteArray> present;
    // Lookup set of the listed raw names, used to decide which existing children are gone.
    present.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        present.insert(f.raw);
    // Walking from the end keeps the indexes still to be checked unchanged as rows are erased.
    for (int row = int(children.size()) - 1; row >= 0; --row) {
        if (present.contains(children[size_t(row)]->raw))
            continue;
        beginRemoveRows(parentIndex, row, row);
        children.erase(children.begin() + row);
        endRemoveRows();
    }
    // After the removals, the kept children appear in found in the same order, so at each position
    // the child either already matches found[i] or a new node belongs there. Example: children [a,
    // c] and found [a, b, c] give a match at i=0, an insert of b before c at i=1, and a match with
    // c at i=2.
    for (size_t i = 0; i < found.size(); ++i) {
        if (i < children.size() && children[i]->raw == found[i].raw)
            continue;
        beginInsertRows(parentIndex, int(i), int(i));
        children.insert(children.begin() + qsizetype(i), makeNode(found[i]));
        // Renumbers from the insertion point onward, so the nodes after it carry correct rows
        // before endInsertRows.
        for (size_t r = i; r < children.size(); ++r)
            children[r]->row = int(r);
        endInsertRows();
    }
    // A final renumbering also covers the removals above, which left the rows unchanged.
    for (size_t r = 0; r < children.size(); ++r)
        children[r]->row = int(r);
    if (first)
        mWatcher->addPath(QFile::decodeName(path));
}

QModelIndex FolderModel::index(const QString& folder)
{
    // cleanPath resolves "." and ".." as text and drops doubled slashes, so "/usr//lib/../bin"
    // becomes "/usr/bin". A path that does not start with "/" is refused.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!clean.startsWith(u'/'))
        return {};
    Node* node = mRoot->children.front().get();
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (node->unreadable)
            return {};
        // Reading the level again is only worth it when the level was read before this call; a
        // level read just now is already current.
        const bool readBefore = node->fetched;
        if (!readBefore)
            readLevel(node);
        // Each component is compared as encoded bytes against the children's raw names. Hidden
        // folders are never listed, so a path through one is not found.
        const QByteArray raw = QFile::encodeName(part);
        auto find = [node, &raw]() -> Node* {
            for (const auto& child : node->children)
                if (child->raw == raw)
                    return child.get();
            return nullptr;
        };
        Node* next = find();
        if (!next && readBefore) {
            // Made a moment ago, before the watch reported it: read the level again.
            readLevel(node);
            next = find();
        }
        if (!next)
            return {};
        node = next;
    }
    return indexOf(node);
}

QString FolderModel::filePath(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return QFile::decodeName(encodedPath(nodeOf(index)));
}

bool FolderModel::isUnreadable(const QModelIndex& index) const
{
    return index.isValid() && nodeOf(index)->unreadable;
}

// The root and unread folders are skipped, because an unread folder is listed fresh when it is
// opened.
void FolderModel::refresh(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (node != mRoot.get() && node->fetched && !node->unreadable)
        readLevel(node);
}

void FolderModel::onDirectoryChanged(const QString& path)
{
    // Only folders already read are watched; find the node without reading anything.
    const QByteArray raw = QFile::encodeName(path);
    Node* node = mRoot->children.front().get();
    const QList<QByteArray> parts = raw.split('/');
    for (const QByteArray& part : parts) {
        // Splitting "/usr/lib" on '/' gives an empty first part. It is skipped like any doubled
        // slash, so the walk starts at the "/" node.
        if (part.isEmpty())
            continue;
        Node* next = nullptr;
        for (const auto& child : node->children)
            if (child->raw == part) {
                next = child.get();
                break;
            }
        if (!next) {
            mWatcher->removePath(path); // gone, or renamed with its watch left behind
            return;
        }
        node = next;
    }
    if (node->fetched)
        readLevel(node);
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        // The display text adds a mark to unreadable names, while EditRole gives the bare name for
        // an editor to start from.
        return node->unreadable ? node->name + QStringLiteral("  (nome ilegível)") : node->name;
    case Qt::EditRole:
        return node->name;
    case Qt::DecorationRole:
        if (node->unreadable)
            return mUnreadableIcon;
        // The only child of the root, "/", gets the drive icon.
        return node->parent == mRoot.get() ? mDriveIcon : mFolderIcon;
    case Qt::ToolTipRole:
        return node->unreadable ? QVariant(UnreadableFolderMessage(node->name)) : QVariant();
    case UnreadableNameRole:
        return node->unreadable;
    case FolderPathRole:
        return filePath(index);
    default:
        return {};
    }
}

// A node is editable only when renaming is allowed, its name is readable and it is not "/".
Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Node* node = nodeOf(index);
    if (!mReadOnly && !node->unreadable && node->parent != mRoot.get())
        f |= Qt::ItemIsEditable;
    return f;
}

// Renames on disk, then reads the parent level again instead of patching the node, since the new
// name may sort into a different row.
bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Going through flags makes the read-only, unreadable and "/" rules apply to edits made from
    // code as well.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Node* node = nodeOf(index);
    const QString name = value.toString().trimmed();
    // An unchanged name, after trimming, does nothing and shows no message.
    if (name == node->name)
        return false;
    if (!ValidFolderName(name)) {
        emit renameFailed(QStringLiteral("O nome \"%1\" não é válido para uma pasta.").arg(name));
        return false;
    }
    const QByteArray from = encodedPath(node);
    QByteArray to = encodedPath(node->parent);
    if (!to.endsWith('/'))
        to += '/';
    to += QFile::encodeName(name);
    struct stat st;
    // lstat finds an existing entry of any kind, even a broken link, so any such entry stops the
    // rename before it is tried.
    if (::lstat(to.constData(), &st) == 0) {
        emit renameFailed(QStringLiteral("Já existe \"%1\" em \"%2\".")
                              .arg(name, QFile::decodeName(encodedPath(node->parent))));
        return false;
    }
    // On failure the message gives the old path and the system's error text.
    if (::rename(from.constData(), to.constData()) != 0) {
        emit renameFailed(
            QStringLiteral("Não foi possível mudar o nome da pasta \"%1\": %2")
                .arg(QFile::decodeName(from), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // The watches below follow the folders, not their names: drop them, the renamed
    // folder is read afresh when opened.
    const QString oldPath = QFile::decodeName(from);
    const QString newPath = QFile::decodeName(to);
    const QStringList watched = mWatcher->directories();
    for (const QString& dir : watched)
        if (dir == oldPath || dir.startsWith(oldPath + u'/'))
            mWatcher->removePath(dir);
    // The old node is removed and the parent read again, so the renamed folder comes back as a
    // new, unread node in its sorted place.
    Node* parentNode = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOf(parentNode), row, row);
    parentNode->children.erase(parentNode->children.begin() + row);
    endRemoveRows();
    // Siblings after the removed row are renumbered before readLevel, so any index made for them
    // in between carries the right row.
    for (size_t r = 0; r < parentNode->children.size(); ++r)
        parentNode->children[r]->row = int(r);
    readLevel(parentNode);
    // Emitted after the model already shows the new name.
    emit folderRenamed(oldPath, newPath);
    return true;
}

QString UnreadableFolderMessage(const QString& shownName)
{
    return QStringLiteral("O nome da pasta \"%1\" não pode ser lido: foi escrito numa "
                          "codificação que este sistema não reconhece, por isso a pasta não "
                          "pode ser aberta.\n\nMude-lhe o nome num gestor de ficheiros.")
        .arg(shownName);
}

} // namespace vevez

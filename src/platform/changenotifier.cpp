/*
 * Watches folder trees with Linux inotify and turns the kernel's raw events into FileChange
 * batches. Two hashes map watch descriptors to folder paths and back. mRootPaths lists the
 * requested trees, and mParentUse counts how many trees need each parent watch. A socket notifier
 * calls processPending whenever the descriptor becomes readable; readEvents decodes the events,
 * pairs the two halves of each rename and keeps the watches in step as folders appear, move or
 * vanish. pause and resume nest: while paused, events still update the watches but are not
 * delivered, except that events read at the start of the first pause are held and handed on after
 * the last resume.
 */
#include "changenotifier.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vevez {

namespace {

// IN_ONLYDIR makes adding a watch fail for anything but a directory. IN_DONT_FOLLOW stops a
// symlink from being followed. IN_EXCL_UNLINK drops events from children that were already
// unlinked.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                           IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

QByteArray rawPath(const QString& folder)
{
    // Paths are normalised and kept as raw file-system bytes. The chop removes any trailing slash
    // but leaves "/" itself intact.
    QByteArray path = QFile::encodeName(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QString textPath(const QByteArray& path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path));
}

QByteArray parentOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    // A top-level folder such as "/home" has its slash at 0 and so gets "/" as its parent; a path
    // without any slash gets "/" too.
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray join(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    // Avoids a double slash: "/" joined with "x" gives "/x", not "//x".
    if (path != "/")
        path += '/';
    return path + name;
}

bool inside(const QByteArray& path, const QByteArray& folder)
{
    if (path == folder)
        return true;
    if (folder == "/")
        return path.startsWith('/');
    // The separator check stops a sibling with a shared prefix from matching: "/p/ab" is not
    // inside "/p/a".
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
}

} // namespace

ChangeNotifier::ChangeNotifier(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<FileChange>();
    qRegisterMetaType<QList<FileChange>>();
    mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the kernel refuses an instance, the descriptor stays negative and no socket notifier is
    // made; every method checks mFd and then does nothing.
    if (mFd < 0)
        return;
    mSocket = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
    connect(mSocket, &QSocketNotifier::activated, this, [this] { processPending(); });
}

ChangeNotifier::~ChangeNotifier()
{
    if (mFd >= 0)
        ::close(mFd);
}

QStringList ChangeNotifier::watchedTrees() const
{
    QStringList trees;
    for (const QByteArray& root : mRootPaths)
        trees << textPath(root);
    return trees;
}

bool ChangeNotifier::underRoot(const QByteArray& path) const
{
    for (const QByteArray& root : mRootPaths)
        if (inside(path, root))
            return true;
    return false;
}

bool ChangeNotifier::isWatched(const QString& folder) const
{
    return mPathWd.contains(rawPath(folder));
}

bool ChangeNotifier::addWatch(const QByteArray& path)
{
    if (mFd < 0)
        return false;
    // A folder that is already watched counts as a success, so walking overlapping trees is
    // harmless.
    if (mPathWd.contains(path))
        return true;
    const int wd = inotify_add_watch(mFd, path.constData(), kMask);
    if (wd < 0) {
        // ENOSPC means the user's watch limit has been reached. The signal fires once for the
        // notifier's whole lifetime.
        if (errno == ENOSPC && !mLimitReported) {
            mLimitReported = true;
            emit watchLimitReached();
        }
        return false;
    }
    // The same folder reached under another name (a bind mount) answers with a watch
    // we already hold: keep the first name.
    if (mWdPath.contains(wd))
        return true;
    mWdPath.insert(wd, path);
    mPathWd.insert(path, wd);
    return true;
}

void ChangeNotifier::addRecursive(const QByteArray& path)
{
    // Depth first with an explicit list: deep trees do not grow the stack.
    QList<QByteArray> pending{path};
    while (!pending.isEmpty()) {
        const QByteArray folder = pending.takeLast();
        // Once the limit has been reported, any failed watch ends the whole walk. Other failures,
        // such as a folder that has since vanished, skip only that folder.
        if (!addWatch(folder) && mLimitReported)
            return;
        DIR* dir = opendir(folder.constData());
        if (!dir)
            continue;
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            // Hidden folders (caches, configuration) hold no photos worth following.
            if (name[0] == '.')
                continue;
            bool isDir = entry->d_type == DT_DIR;
            const QByteArray child = join(folder, name);
            // Some file systems leave d_type unset. lstat does not follow links, so a symlink to a
            // folder is never descended into.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir)
                pending << child;
        }
        closedir(dir);
    }
}

void ChangeNotifier::watchTree(const QString& folder)
{
    const QByteArray path = rawPath(folder);
    // A folder that is already inside a watched tree is ignored, because its watches already
    // exist.
    if (path.isEmpty() || mFd < 0 || underRoot(path))
        return;
    struct stat st;
    if (stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // Trees inside the new one become part of it.
    for (qsizetype i = mRootPaths.size() - 1; i >= 0; --i)
        if (inside(mRootPaths[i], path))
            mRootPaths.removeAt(i);
    mRootPaths << path;
    addRecursive(path);
    if (path != "/") {
        const QByteArray parent = parentOf(path);
        // The parent watch is counted per tree, so several trees that share a parent need it only
        // once.
        if (addWatch(parent))
            ++mParentUse[parent];
    }
}

void ChangeNotifier::unwatchTree(const QString& folder)
{
    const QByteArray path = rawPath(folder);
    if (!mRootPaths.removeOne(path))
        return;
    const QByteArray parent = parentOf(path);
    // The count goes down first, so removeWatchesUnder below still keeps any parent that other
    // trees use.
    if (mParentUse.contains(parent) && --mParentUse[parent] <= 0)
        mParentUse.remove(parent);
    removeWatchesUnder(path, true);
    // The parent's own watch is dropped only when no tree counts on it and it does not lie inside
    // another tree. take yields 0 for a missing key, and inotify numbers watches from 1, hence the
    // check.
    if (path != "/" && !mParentUse.contains(parent) && !underRoot(parent)) {
        const int wd = mPathWd.take(parent);
        if (wd > 0) {
            mWdPath.remove(wd);
            inotify_rm_watch(mFd, wd);
        }
    }
}

void ChangeNotifier::removeWatchesUnder(const QByteArray& path, bool keepParents)
{
    for (auto it = mPathWd.begin(); it != mPathWd.end();) {
        // Trees never nest, so below the folder only the parent watches of other trees
        // can still be needed.
        const bool neededElsewhere = keepParents && mParentUse.contains(it.key());
        if (inside(it.key(), path) && !neededElsewhere) {
            inotify_rm_watch(mFd, it.value());
            mWdPath.remove(it.value());
            it = mPathWd.erase(it);
        } else {
            ++it;
        }
    }
}

// Re-keys every watch at or below the moved folder. For example, with "/p/a" renamed to "/p/b",
// "/p/a/x" becomes "/p/b" + "/x" = "/p/b/x", keeping the same descriptor. Roots inside the moved
// folder are renamed the same way.
void ChangeNotifier::renameWatches(const QByteArray& oldPath, const QByteArray& newPath)
{
    QList<QPair<QByteArray, int>> moved;
    for (auto it = mPathWd.begin(); it != mPathWd.end();) {
        if (inside(it.key(), oldPath)) {
            // Gathered first and inserted after the loop, because inserting into mPathWd while
            // iterating over it would break the iteration.
            moved.append({newPath + it.key().mid(oldPath.size()), it.value()});
            it = mPathWd.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [path, wd] : moved) {
        mPathWd.insert(path, wd);
        mWdPath.insert(wd, path);
    }
    for (QByteArray& root : mRootPaths)
        if (inside(root, oldPath))
            root = newPath + root.mid(oldPath.size());
}

QList<FileChange> ChangeNotifier::readEvents()
{
    QList<FileChange> changes;
    struct Move
    {
        quint32 cookie;
        qsizetype index; // of the delete standing in for it until its other half comes
        QByteArray path;
        bool folder;
    };
    QList<Move> moves;
    bool overflow = false;
    // Aligned for inotify_event so that the records inside the buffer can be read through that
    // type directly.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(mFd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so read returns -1 (EAGAIN) once the queue is empty,
        // which ends the loop.
        if (length <= 0)
            break;
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Each record is the fixed header followed by len bytes of name, so the pointer moves
            // on before the record is handled.
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // The folder went away (deleted, or its disk was removed).
                const QByteArray path = mWdPath.take(event->wd);
                // The reverse entry is removed only if it still points at this descriptor, in case
                // the path has since been given to another watch.
                if (!path.isEmpty() && mPathWd.value(path) == event->wd)
                    mPathWd.remove(path);
                continue;
            }
            const auto folderIt = mWdPath.constFind(event->wd);
            // Events with no name (len 0) are about the watched folder itself, and they are
            // skipped here.
            if (folderIt == mWdPath.constEnd() || event->len == 0)
                continue;
            const QByteArray path = join(folderIt.value(), event->name);
            const bool isDir = event->mask & IN_ISDIR;
            if (event->mask & IN_MOVED_FROM) {
                // A move out is recorded as a delete at once, and index remembers its position. If
                // the matching move in arrives, that same entry is overwritten, for example
                // FolderDeleted "/p/a" becomes FolderRenamed "/p/a" → "/p/b", so the batch keeps
                // its order.
                moves.append({event->cookie, changes.size(), path, isDir});
                changes.append({isDir ? FileChange::FolderDeleted : FileChange::ItemDeleted,
                                textPath(path), QString()});
            } else if (event->mask & IN_MOVED_TO) {
                qsizetype m = 0;
                while (m < moves.size() && moves[m].cookie != event->cookie)
                    ++m;
                if (m < moves.size()) {
                    const Move move = moves.takeAt(m);
                    changes[move.index] = {isDir ? FileChange::FolderRenamed
                                                 : FileChange::ItemRenamed,
                                           textPath(move.path), textPath(path)};
                    if (isDir) {
                        renameWatches(move.path, path);
                        // A folder renamed out of every tree loses its watches. One renamed in
                        // from a parent-only watch has none yet and gets them here.
                        if (!underRoot(path))
                            removeWatchesUnder(path, true);
                        else if (!mPathWd.contains(path))
                            addRecursive(path);
                    }
                } else {
                    // A move in with no matching move out came from outside the watched folders,
                    // so it is reported as newly created.
                    changes.append({FileChange::ItemCreated, textPath(path), QString()});
                    if (isDir && underRoot(path))
                        addRecursive(path);
                }
            } else if (event->mask & IN_CREATE) {
                changes.append({FileChange::ItemCreated, textPath(path), QString()});
                // Hidden folders are not followed, in line with addRecursive.
                if (isDir && underRoot(path) && event->name[0] != '.')
                    addRecursive(path);
            } else if (event->mask & IN_DELETE) {
                changes.append({isDir ? FileChange::FolderDeleted : FileChange::ItemDeleted,
                                textPath(path), QString()});
            } else if (event->mask & IN_CLOSE_WRITE) {
                changes.append({FileChange::ItemUpdated, textPath(path), QString()});
            }
        }
    }
    // Both halves of a rename are queued by the same system call, so a move out whose
    // move in has not come by now left the watched folders: it stays a delete.
    for (const Move& move : moves)
        if (move.folder)
            removeWatchesUnder(move.path, true);
    if (overflow)
        QTimer::singleShot(0, this, &ChangeNotifier::overflowed);
    return changes;
}

void ChangeNotifier::processPending()
{
    if (mFd < 0)
        return;
    const QList<FileChange> changes = readEvents();
    // While paused, the events are read only so the watches follow. The resulting changes are
    // dropped.
    if (mPauseDepth == 0)
        deliver(changes);
}

void ChangeNotifier::deliver(const QList<FileChange>& changes)
{
    if (!changes.isEmpty())
        emit changed(changes);
}

void ChangeNotifier::pause()
{
    // What happened before the pause belongs to others: it is kept for the resume.
    if (mPauseDepth++ == 0 && mFd >= 0)
        mHeld += readEvents();
}

void ChangeNotifier::resume()
{
    // Returns early on an unmatched resume, on any resume that is still nested, and when there is
    // no instance; the work below runs only on the last resume.
    if (mPauseDepth == 0 || --mPauseDepth > 0 || mFd < 0)
        return;
    // Our own changes are queued by now (the calls that made them have returned):
    // read them so that the watches follow, and drop them.
    readEvents();
    if (!mHeld.isEmpty()) {
        // Delivered on the next turn of the event loop. If a new pause has begun by then, the held
        // changes go back to the front of mHeld, ahead of anything held since.
        QTimer::singleShot(0, this, [this, held = std::exchange(mHeld, {})] {
            if (mPauseDepth == 0)
                deliver(held);
            else
                mHeld = held + mHeld;
        });
    }
}

} // namespace vevez

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// Changes to the folders Vevez cares about, over Linux inotify: no walking of whole
// trees, only the folders asked for (and the folders below them as they appear) are
// watched. Events are delivered in batches, in the order they happened, with full
// native paths.

namespace vevez {

struct FileChange
{
    enum Kind {
        FolderDeleted,
        FolderRenamed,
        ItemCreated,
        ItemDeleted,
        ItemRenamed,
        ItemUpdated,
    };
    Kind kind;
    QString path;
    QString newPath; // renames only

    bool operator==(const FileChange& o) const
    {
        return kind == o.kind && path == o.path && newPath == o.newPath;
    }
};

class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ChangeNotifier(QObject* parent = nullptr);
    ~ChangeNotifier() override;

    // Whether the kernel gave us an inotify instance at all.
    bool isValid() const { return mFd >= 0; }

    // Watches the folder and every folder below it (hidden ones included only when the
    // folder itself is hidden), plus its parent for renames and deletes of the folder
    // itself. Watching a folder already inside a watched tree costs nothing.
    void watchTree(const QString& folder);
    // Stops watching the folder's tree (the parent watch stays while other trees need
    // it).
    void unwatchTree(const QString& folder);
    bool isWatched(const QString& folder) const;
    QStringList watchedTrees() const;
    int watchCount() const { return int(mWdPath.size()); }

    // A paused notifier keeps its watches current but reports nothing of what happened
    // until resume(): Vevez's own file commands pause it around their work.
    void pause();
    void resume();
    bool isActive() const { return mPauseDepth == 0; }

    // Reads what the kernel has queued now, as the event loop would (tests, and callers
    // that must see their own changes before going on).
    void processPending();

signals:
    void changed(const QList<vevez::FileChange>& changes);
    // The kernel lost events (its queue overflowed): whatever is on screen should be
    // read again.
    void overflowed();
    // No more watches could be added (the user's inotify limit); emitted once.
    void watchLimitReached();

private:
    // Everything the kernel has queued, as changes; the watches follow in any case.
    QList<FileChange> readEvents();
    void deliver(const QList<FileChange>& changes);
    bool addWatch(const QByteArray& path);
    void addRecursive(const QByteArray& path);
    void removeWatchesUnder(const QByteArray& path, bool keepParents);
    void renameWatches(const QByteArray& oldPath, const QByteArray& newPath);
    bool underRoot(const QByteArray& path) const;

    // Folders are kept as the file system's own bytes, so that names that are not
    // valid UTF-8 can still be watched; they become text only in the changes reported.
    int mFd = -1;
    QSocketNotifier* mSocket = nullptr;
    QHash<int, QByteArray> mWdPath;    // watch -> folder
    QHash<QByteArray, int> mPathWd;    // folder -> watch
    QList<QByteArray> mRootPaths;      // the trees asked for
    QHash<QByteArray, int> mParentUse; // parent folders watched for the trees' own names
    QList<FileChange> mHeld;           // read when a pause began, delivered after it
    int mPauseDepth = 0;
    bool mLimitReported = false;
};

// Pauses a notifier for the length of a scope (null-safe).
class NotifierPause
{
public:
    explicit NotifierPause(ChangeNotifier* notifier) : mNotifier(notifier)
    {
        if (mNotifier)
            mNotifier->pause();
    }
    ~NotifierPause()
    {
        if (mNotifier)
            mNotifier->resume();
    }
    NotifierPause(const NotifierPause&) = delete;
    NotifierPause& operator=(const NotifierPause&) = delete;

private:
    ChangeNotifier* mNotifier;
};

} // namespace vevez

Q_DECLARE_METATYPE(vevez::FileChange)

#pragma once

#include "thumbcell.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vevez {

class Catalogue;
class IndexWriter;
struct IndexEntry;

// One directory entry taken by the listing rule.
struct ListedEntry
{
    QString name;
    QDateTime modified;
    qint64 size = 0;
    // The aux of the file's out-of-date index row; the fresh row takes its place.
    qint64 replaces = 0;
};

struct FolderScan
{
    QList<ListedEntry> entries; // in name order (NameCollator)
    qint64 totalBytes = 0;      // a 64-bit sum of every listed entry
    bool cancelled = false;
};

// A file's last modification in UTC, to the millisecond (the form AuxThumb.time keeps).
QDateTime ModificationTimeUtc(const QFileInfo& info);

// Reads the folder's entries and keeps the regular files that the listing rule takes
// (pictures Qt or the extension table knows, and ".MP3" names). Stops early once
// *cancel turns true.
FolderScan EnumerateFolder(const QString& folder, const std::atomic<bool>* cancel = nullptr);

// The title of the thumbnail area: three blanks, the count, " ficheiros (", the size ")".
QString ListingTitle(int fileCount, qint64 totalBytes);

struct ListingResult
{
    QString folder;
    int listed = 0;       // entries taken by the listing rule
    int fromIndex = 0;    // cells served from the index
    int generated = 0;    // files decoded during the generation pass
    int cells = 0;        // every cell delivered
    int rowsAdded = 0;    // index rows written by this listing for files that had none
    int rowsReplaced = 0; // out-of-date rows of changed files replaced by fresh ones
    int rowsRemoved = 0;  // rows of vanished files dropped
    bool cancelled = false;
    QString error; // Portuguese text when a pass failed
};

// Lists one folder into thumbnail cells, reusing and refreshing the photo index.
//
// The enumeration, the index pass and the clean-up pass run on a worker thread with its
// own catalogue connection; the generation pass decodes on a pool of worker threads
// (at most maxInFlight files at a time) while this object, on the thread that owns it,
// puts the results back in enumeration order and hands their index rows, in batched
// transactions, to one writer thread with a connection of its own.
//
// Signal order for every start() that returned true:
//   started (once, after the enumeration; not emitted when cancelled before it)
//   cellsReady / progress, any number of times: first the index-served cells, then the
//     new cells, each group in name order (NameCollator); ThumbModel::insertInNameOrder
//     puts them together into one name order
//   finished (exactly once, always last, also after a cancel or an error).
class FolderListing : public QObject
{
    Q_OBJECT

public:
    explicit FolderListing(Catalogue* catalogue, QObject* parent = nullptr);
    ~FolderListing() override;

    void setFastRaw(bool on) { mFastRaw = on; }
    // Files decoded at once; defaults to twice the number of cores.
    void setMaxInFlight(int count);
    // Rows per transaction of the index writer.
    void setWriteBatch(int rows) { mWriteBatch = rows; }
    // Called on a worker thread before each file is decoded (tests count decodes).
    void setDecodeObserver(std::function<void(const QString& path)> observer)
    {
        mDecodeObserver = std::move(observer);
    }

    // False when a listing is already running.
    bool start(const QString& folder);
    // The current pass stops at the next file; finished follows.
    void cancel();
    bool isRunning() const { return mRunning; }

    // What the worker half of a listing hands back (defined in the .cpp).
    struct IndexPassResult;

signals:
    void started(const QString& title, int listedCount);
    void progress(int position);
    void cellsReady(const QList<vevez::ThumbCell>& cells);
    void finished(const vevez::ListingResult& result);

private:
    void indexPassDone();
    void submitMore();
    void decoded(int sequence, const std::shared_ptr<IndexEntry>& entry);
    void flushCells();
    void writeBatch();
    void finish(const QString& error = {});
    void complete();

    Catalogue* mCatalogue;
    bool mFastRaw = false;
    int mMaxInFlight;
    int mWriteBatch = 32;
    std::function<void(const QString&)> mDecodeObserver;

    bool mRunning = false;
    std::shared_ptr<std::atomic<bool>> mCancel;
    QString mFolder;
    ListingResult mResult;
    int mProgress = 0;
    QFutureWatcher<std::shared_ptr<IndexPassResult>> mIndexPass;
    QList<ListedEntry> mToMake; // the generation pass's entries, enumeration order
    int mNextSubmit = 0;
    int mNextDeliver = 0;
    int mInFlight = 0;
    std::map<int, std::shared_ptr<IndexEntry>> mArrived;
    QList<ThumbCell> mOutCells;
    QTimer mCellTimer;
    QThreadPool mPool;
    // The index writer runs on a thread of its own with its own connection, so that no
    // commit ever holds up the window.
    struct WriterState;
    std::shared_ptr<WriterState> mWriterState;
    std::vector<IndexEntry> mBatch;
    QThreadPool mWriterPool;
    QFutureWatcher<void> mWriterDone;
};

} // namespace vevez

Q_DECLARE_METATYPE(vevez::ListingResult)

#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>

// "Actualizar base de dados": brings the photo index up to date for a whole folder tree.
//
// A scanner walks the tree on a low-priority thread of its own (hidden files and folders
// skipped, symbolic links to folders not followed) and, per folder, compares what it
// finds with the folder's index rows through its own catalogue connection, so that an
// unchanged tree costs one directory read and one query per folder. New and changed
// files are decoded on a pool of worker threads with the browser's MakeIndexEntry and
// written by the browser's IndexWriter on the thread that owns this object.
//
// The counters and the folder and file shown follow the decoding: a file counts as
// processed when its row is written (or, unchanged, when its turn comes), and
// folderEntered announces a folder when its first file's turn comes.
//
// Signal order after start() returned true: folderEntered / progress / rowAdded any
// number of times, in the order the scan found things; finished exactly once, last,
// also after a cancel.

namespace vevez {

class Catalogue;
class IndexWriter;
struct IndexEntry;

// The text of the "Pasta..." value: the folder below 51 characters, else "(...)" and
// its last 51 characters.
QString UpdateFolderText(const QString& folder);
// The disk space as the window shows it ("#,##0.#" and " Kb" / " Mb").
QString UpdateDiscSpaceText(qint64 bytes);
// The message shown when the scan has finished; files and folders whose names cannot be
// read (not valid in the system's encoding) are named apart, as they were not indexed.
QString UpdateDoneMessage(int files, qint64 seconds, qint64 totalBytes, int unreadableFiles = 0,
                          int unreadableFolders = 0);
// The scan mask: the file name ends with one of the extensions of the supported-
// extension table (any letter case).
bool MatchesScanMask(const QString& fileName);

struct UpdateCounters
{
    int filesFound = 0;     // "Ficheiros Processados."
    int rowsAdded = 0;      // "Novos ficheiros........."
    qint64 totalBytes = 0;  // "Ocupação no disco...."
    qint64 rowsInIndex = 0; // "Total na Base Dados.."
    QString lastFile;       // "Ficheiro."
    // Counted in filesFound but never indexed: no row can be written under a name that
    // does not read back as the file's own.
    int unreadableNames = 0;
    int unreadableFolders = 0; // folders whose names cannot be read, not entered
};

class IndexUpdate : public QObject
{
    Q_OBJECT

public:
    explicit IndexUpdate(Catalogue* catalogue, QObject* parent = nullptr);
    ~IndexUpdate() override;

    void setFastRaw(bool on) { mFastRaw = on; }
    // Files decoded at once; twice the number of cores by default.
    void setMaxInFlight(int count);

    // Counts the index rows and starts the scan. False (with error()) when the
    // catalogue cannot be read or an update is already running.
    bool start(const QString& folder);
    // Stops the scan; rows already written stay, and so do the old rows of changed files
    // not re-read yet. finished(cancelled = true) follows once the files being decoded
    // have come back.
    void cancel();
    bool isRunning() const { return mRunning; }
    const UpdateCounters& counters() const { return mCounters; }
    QString error() const { return mError; }
    // Whole seconds since start().
    qint64 elapsedSeconds() const { return mClock.isValid() ? mClock.elapsed() / 1000 : 0; }

    // One folder as the scanner hands it over (defined in the .cpp).
    struct FolderBatch;

signals:
    void folderEntered(const QString& folder);
    // The counters changed (after each folder's files and each written row).
    void progress();
    // The thumbnail of the last photo added to the index.
    void rowAdded(const QImage& thumbnail);
    void finished(bool cancelled);

private:
    struct Pending
    {
        QString folder;
        QString file;
        qint64 size = 0;
        QDateTime modified;
        bool decode = true;  // false: unchanged, unreadable, or not a picture the table takes
        qint64 replaces = 0; // the aux of the file's out-of-date row, if any
        bool unreadableName = false;
    };

    void takeBatch(int generation, const std::shared_ptr<FolderBatch>& batch);
    void scanDone(int generation);
    void submitMore();
    // The file's turn has come: it is the one shown, with its folder.
    void reach(const Pending& file);
    // The file is done: counted as processed.
    void count(const Pending& file);
    void decoded(const std::shared_ptr<IndexEntry>& entry, const Pending& file);
    void finishIfDone();
    void flushWriter();

    Catalogue* mCatalogue;
    bool mFastRaw = false;
    int mMaxInFlight;
    bool mRunning = false;
    bool mScanning = false;
    bool mCancelled = false;
    int mGeneration = 0; // tells this run's scanner events from a cancelled one's
    std::shared_ptr<std::atomic<bool>> mCancel;
    std::unique_ptr<QThread> mScanner;
    QElapsedTimer mClock;
    UpdateCounters mCounters;
    qint64 mRowsAtStart = 0;
    int mRowsDeleted = 0;
    int mHanded = 0;
    int mHandedNew = 0; // of which for files that had no row
    QString mError;
    QString mShownFolder;
    std::deque<Pending> mQueue;
    int mInFlight = 0;
    std::unique_ptr<IndexWriter> mWriter;
    QThreadPool mPool;
};

} // namespace vevez

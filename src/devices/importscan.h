#pragma once

#include "browse/thumbcell.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// The scan of an import source: its folders walked (sub-folders included, hidden files
// left out) for files of the scan mask, and a thumbnail made for each, the way the
// folder browser makes them (the same reader, decoding on a pool of workers, delivered
// in the order the files were found).
//
// Signal order for every start() that returned true: folderEntered / filesFound /
// thumbnailsReady any number of times, then finished exactly once.

namespace vevez::devices {

struct FoundFile
{
    QString path; // full path (or the camera's own path)
    QString name; // bare file name
    qint64 size = 0;
};

// How a source is walked and read. The default is a folder on disk; cameras bring their
// own. Both functions run on worker threads.
struct ScanSource
{
    // Calls `folder` for each folder entered and `file` for each file of the mask, until
    // `cancelled` says so. False with a Portuguese reason when the source failed.
    std::function<bool(const std::function<void(const QString&)>& folder,
                       const std::function<void(const FoundFile&)>& file,
                       const std::function<bool()>& cancelled, QString* error)>
        walk;
    // A picture of the file at most `side` pixels wide and high; null when unreadable.
    std::function<QImage(const FoundFile& file, int side)> thumbnail;
};

// A folder on disk.
ScanSource FolderSource(const QString& folder);

class ImportScan : public QObject
{
    Q_OBJECT

public:
    explicit ImportScan(QObject* parent = nullptr);
    ~ImportScan() override;

    void setThumbnailSide(int side) { mSide = side; }
    // False when a scan is already running.
    bool start(const ScanSource& source);
    void cancel();
    bool isRunning() const { return mRunning; }

signals:
    void folderEntered(const QString& folder);
    void filesFound(const QList<vevez::devices::FoundFile>& files);
    void thumbnailsReady(const QList<vevez::ThumbCell>& cells);
    void finished(bool cancelled, const QString& error);

private:
    void found(const QList<FoundFile>& files);
    void submitMore();
    void decoded(int sequence, const ThumbCell& cell);
    void walkDone(bool ok, const QString& error);
    void finishIfDone();

    int mSide = 100;
    bool mRunning = false;
    bool mWalking = false;
    QString mError;
    ScanSource mSource;
    std::shared_ptr<std::atomic<bool>> mCancel;
    QList<FoundFile> mFiles;
    int mNextSubmit = 0;
    int mNextDeliver = 0;
    int mInFlight = 0;
    int mMaxInFlight = 4;
    std::map<int, ThumbCell> mArrived;
    QThreadPool mPool;
    QThreadPool mWalker;
};

} // namespace vevez::devices

Q_DECLARE_METATYPE(vevez::devices::FoundFile)

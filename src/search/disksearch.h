#pragma once

#include "exifsearch.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// The disk EXIF search: walks a folder (and its sub-folders when asked) on a thread of
// lower priority, reads the EXIF data of every file whose name fits the mask, and
// reports the files that match the search values.
//
// Signal order: folderEntered and photoFound as the walk goes, in walk order; finished
// comes once, last, after the walk ended, was stopped or reached the maximum.

namespace vevez::search {

// The name patterns for the ticked file types ("JPEG", "TIFF", "ORF", "CRW", "NEF",
// "RAF" of the settings section "ParamsEXIF", read as flags).
QStringList DiskSearchPatterns(const QString& settingsFile);

// The folder as the status bar shows it while it is walked: whole up to 50 characters,
// else "(...)" and its last 51 characters.
QString ScanFolderText(const QString& folder);

struct DiskSearchRequest
{
    QString folder;
    QStringList patterns;
    bool subfolders = true;
    int maximum = -1; // hits after which the walk stops; -1 for no limit
    ExifCriteria criteria;
    int thumbnailSize = 260;
};

class DiskSearch : public QObject
{
    Q_OBJECT

public:
    explicit DiskSearch(QObject* parent = nullptr);
    ~DiskSearch() override;

    // Starts the walk; false when one is already running.
    bool start(const DiskSearchRequest& request);
    // Asks the walk to end after the file it is reading. Safe to call at any time.
    void stop();
    bool isRunning() const;
    // Waits for the walk to end (tests and shutdown).
    void wait();

signals:
    void folderEntered(const QString& folder);
    // The thumbnail, and the same as a JPEG file (both null when it could not be read).
    void photoFound(const QString& file, const QImage& thumbnail, const QByteArray& jpeg);
    void finished(int filesExamined, double seconds, bool stopped);

private:
    void walk(DiskSearchRequest request);

    QThread* mThread = nullptr;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mStopped{false};
    std::atomic<int> mExamined{0};
    QElapsedTimer mClock;
};

} // namespace vevez::search

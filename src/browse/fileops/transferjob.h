#pragma once

#include "fileops.h"

#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>

namespace vevez {

class Catalogue;

// A paste or an export run on a worker thread, so the window stays responsive and can
// show its progress. The worker has its own catalogue connection. The question about an
// existing destination is asked on the job's own thread (the window's), the worker
// waiting for the answer.
//
// Signal order for every start that returned true: progress any number of times, then
// finished exactly once (also after a cancel).
class TransferJob : public QObject
{
    Q_OBJECT

public:
    explicit TransferJob(Catalogue* catalogue, QObject* parent = nullptr);
    // Cancels and waits for the file under way.
    ~TransferJob() override;

    // Called on the job's thread for each destination that exists already.
    void setAsk(AskReplace ask) { mAsk = std::move(ask); }

    // False when a transfer is already running.
    bool startPaste(const MarkedFiles& marked, const QString& folder);
    bool startExport(const QStringList& files, const QString& folder);
    // The transfer stops before the next file; the file under way is completed.
    void cancel();
    bool isRunning() const { return mWatcher.isRunning(); }
    TransferReport report() const { return mReport; }

signals:
    void progress(int done, int total);
    void finished(const vevez::TransferReport& report);

private:
    bool start(const QStringList& files, const QString& folder, MarkMode mode, bool exporting);
    ReplaceAnswer askOnOwnThread(const QString& source, const QString& destination);

    Catalogue* mCatalogue;
    AskReplace mAsk;
    std::shared_ptr<std::atomic<bool>> mCancel;
    TransferReport mReport;
    QFutureWatcher<TransferReport> mWatcher;
};

} // namespace vevez

Q_DECLARE_METATYPE(vevez::TransferReport)

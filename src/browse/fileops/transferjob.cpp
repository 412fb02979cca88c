/*
 * Runs a paste or an export on a pool thread through QtConcurrent and reports back on the job's
 * own thread. The watcher's finished signal stores and emits the report, progress goes across as
 * queued calls, and replace questions are carried over with a blocking queued call. Each run gets
 * a fresh shared cancel flag, which cancel() sets.
 */
#include "transferjob.h"

#include "catalogue/catalogue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace vevez {

TransferJob::TransferJob(Catalogue* catalogue, QObject* parent)
    : QObject(parent), mCatalogue(catalogue)
{
    // The registration lets TransferReport travel through queued signal connections.
    qRegisterMetaType<TransferReport>();
    connect(&mWatcher, &QFutureWatcher<TransferReport>::finished, this, [this] {
        mReport = mWatcher.result();
        emit finished(mReport);
    });
}

TransferJob::~TransferJob()
{
    // Setting the flag makes later questions answer Cancel and stops the loop before the next
    // file; a question already waiting needs this thread's events, hence the loop below.
    cancel();
    // The worker may be waiting for a question on this thread: keep answering until it
    // has returned.
    while (mWatcher.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool TransferJob::startPaste(const MarkedFiles& marked, const QString& folder)
{
    return start(marked.files, folder, marked.mode, false);
}

bool TransferJob::startExport(const QStringList& files, const QString& folder)
{
    return start(files, folder, MarkMode::Copy, true);
}

void TransferJob::cancel()
{
    if (mCancel)
        mCancel->store(true);
}

ReplaceAnswer TransferJob::askOnOwnThread(const QString& source, const QString& destination)
{
    if (!mAsk)
        return ReplaceAnswer::Skip;
    // A blocking queued call from this object's own thread would wait on itself, so the question
    // is asked directly.
    if (QThread::currentThread() == thread())
        return mAsk(source, destination);
    // Cancel stays the answer if the queued call does not run.
    ReplaceAnswer answer = ReplaceAnswer::Cancel;
    QMetaObject::invokeMethod(
        this, [&] { answer = mAsk(source, destination); }, Qt::BlockingQueuedConnection);
    return answer;
}

bool TransferJob::start(const QStringList& files, const QString& folder, MarkMode mode,
                        bool exporting)
{
    if (mWatcher.isRunning())
        return false;
    mReport = {};
    // A new flag for each run, so a cancel left over from the last run cannot stop this one.
    mCancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = mCancel;
    Catalogue* catalogue = mCatalogue;
    // The worker reaches the job only through a QPointer, so once the job is deleted, progress
    // does nothing and questions answer Cancel.
    QPointer<TransferJob> self(this);
    mWatcher.setFuture(QtConcurrent::run([=] {
        TransferSteps steps;
        steps.cancelRequested = [cancel] { return cancel->load(); };
        steps.progress = [self](int done, int total) {
            if (self)
                QMetaObject::invokeMethod(self, [self, done, total] {
                    if (self)
                        emit self->progress(done, total);
                });
        };
        const AskReplace ask = [self, cancel](const QString& source, const QString& to) {
            if (!self || cancel->load())
                return ReplaceAnswer::Cancel;
            return self->askOnOwnThread(source, to);
        };
        const QSqlDatabase db =
            catalogue && catalogue->isOpen() ? catalogue->database() : QSqlDatabase();
        const TransferReport report =
            exporting ? ExportFiles(db, files, folder, ask, steps)
                      : PasteFiles(db, MarkedFiles{mode, files}, folder, ask, steps);
        // The catalogue's thread connection is closed on the worker thread before the worker
        // returns.
        if (catalogue && catalogue->isOpen())
            catalogue->closeThreadConnection();
        return report;
    }));
    return true;
}

} // namespace vevez

/*
 * Finds importable files under a source and makes their thumbnails without holding up the window.
 * start runs the source's walk on a one-thread pool, which batches the files it finds and posts
 * them to this object. found appends them to mFiles, and submitMore passes them to a thread pool,
 * at most mMaxInFlight at a time. Decoded cells come back in any order and wait in mArrived until
 * the next expected sequence number is there, so thumbnailsReady delivers them in the order found.
 * finishIfDone emits finished once the walk is over, no decode is outstanding, and either every
 * file was delivered or the scan was cancelled.
 */
#include "importscan.h"

#include "catalogue/photometadata.h"
#include "core/formats.h"
#include "importnaming.h"
#include "platform/imagereader.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vevez::devices {
namespace {

// The scan yields to the window, as the browser's decoding does.
void LowerThisThreadsPriority()
{
    // thread_local makes the change once per pool thread. setpriority with the gettid thread id
    // lowers only this thread on Linux, not the whole process.
    thread_local const bool lowered = [] {
        return ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 5) == 0;
    }();
    Q_UNUSED(lowered);
}

// Reports a folder's files before entering its subfolders, each level in collator order. Returns
// false only when cancelled.
bool WalkFolder(const QString& folder, const QStringList& extensions, const QCollator& order,
                const std::function<void(const QString&)>& entered,
                const std::function<void(const FoundFile&)>& file,
                const std::function<bool()>& cancelled)
{
    if (cancelled())
        return false;
    entered(folder);
    QDir dir(folder);
    // Hidden files and folders are not found, as on the card's own system.
    QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable);
    // The numeric, case-insensitive collator puts "img_2" before "IMG_10".
    std::sort(entries.begin(), entries.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return order.compare(a.fileName(), b.fileName()) < 0;
    });
    QList<QString> folders;
    for (const QFileInfo& entry : entries) {
        if (cancelled())
            return false;
        if (entry.isSymLink())
            continue; // a link could lead the walk in circles or out of the card
        if (entry.isDir()) {
            folders.append(entry.filePath());
            continue;
        }
        if (MatchesScanMask(entry.fileName(), extensions))
            file(FoundFile{entry.filePath(), entry.fileName(), entry.size()});
    }
    for (const QString& sub : folders) {
        if (!WalkFolder(sub, extensions, order, entered, file, cancelled))
            return false;
    }
    return true;
}

} // namespace

ScanSource FolderSource(const QString& folder)
{
    ScanSource source;
    const QString root = QDir::cleanPath(folder);
    source.walk = [root](const std::function<void(const QString&)>& entered,
                         const std::function<void(const FoundFile&)>& file,
                         const std::function<bool()>& cancelled, QString* error) {
        if (!QFileInfo(root).isDir() || !QDir(root).isReadable()) {
            *error = QStringLiteral("Não foi possível ler a pasta \"%1\".")
                         .arg(QDir::toNativeSeparators(root));
            return false;
        }
        QCollator order;
        order.setNumericMode(true);
        order.setCaseSensitivity(Qt::CaseInsensitive);
        // The walk's own result is not needed: cancellation is read back through cancelled(), and
        // a vanished root is detected just below.
        WalkFolder(root, ScanExtensions(), order, entered, file, cancelled);
        // A card pulled out during the walk leaves its folders unreadable: the files
        // found so far are shown, and the user is told why there are no more.
        if (!cancelled() && !QFileInfo(root).isDir()) {
            *error = QStringLiteral("A origem \"%1\" deixou de estar disponível durante a "
                                    "procura.")
                         .arg(QDir::toNativeSeparators(root));
            return false;
        }
        return true;
    };
    source.thumbnail = [](const FoundFile& file, int side) {
        platform::ImageReadRequest request;
        request.size = side;
        request.quality = false;
        return platform::LoadWithImageLibrary(file.path, request);
    };
    return source;
}

ImportScan::ImportScan(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<FoundFile>();
    qRegisterMetaType<QList<FoundFile>>();
    qRegisterMetaType<ThumbCell>();
    qRegisterMetaType<QList<ThumbCell>>();
    // In-flight decodes are capped at twice the thread count (at least 2), so the pool always has
    // work queued without taking every found file at once. The single walker thread keeps the walk
    // sequential.
    mMaxInFlight = std::max(2, QThread::idealThreadCount() * 2);
    mPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    mWalker.setMaxThreadCount(1);
}

ImportScan::~ImportScan()
{
    cancel();
    mWalker.waitForDone();
    mPool.waitForDone();
}

bool ImportScan::start(const ScanSource& source)
{
    if (mRunning)
        return false;
    // Resets all the ordering counters; finishIfDone emits finished once per start.
    mRunning = true;
    mWalking = true;
    mError.clear();
    mSource = source;
    mFiles.clear();
    mArrived.clear();
    mNextSubmit = mNextDeliver = mInFlight = 0;
    mCancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = mCancel;
    mWalker.start([this, source, cancel] {
        LowerThisThreadsPriority();
        QList<FoundFile> batch;
        bool sentAny = false;
        QElapsedTimer sinceSent;
        sinceSent.start();
        const auto send = [&] {
            if (batch.isEmpty())
                return;
            QMetaObject::invokeMethod(
                this, [this, files = batch] { found(files); }, Qt::QueuedConnection);
            batch.clear();
            sinceSent.restart();
        };
        QString error;
        const bool ok = source.walk(
            [&](const QString& folder) {
                // Pending files are sent before the folder notice, so the window receives both in
                // walk order.
                send();
                QMetaObject::invokeMethod(
                    this, [this, folder] { emit folderEntered(folder); }, Qt::QueuedConnection);
            },
            [&](const FoundFile& file) {
                batch.append(file);
                // A batch goes out after 64 files or 40 ms since the last send, and the very first
                // file goes out alone.
                const bool first = !sentAny;
                sentAny = true;
                // The first files go at once, so the first thumbnail comes quickly.
                if (batch.size() >= 64 || sinceSent.elapsed() > 40 || first)
                    send();
            },
            [cancel] { return cancel->load(); }, &error);
        send();
        // Queued after every batch, so the last files are already in mFiles by the time mWalking
        // is cleared.
        QMetaObject::invokeMethod(
            this, [this, ok, error] { walkDone(ok, error); }, Qt::QueuedConnection);
    });
    return true;
}

void ImportScan::cancel()
{
    if (mCancel)
        mCancel->store(true);
}

void ImportScan::found(const QList<FoundFile>& files)
{
    mFiles.append(files);
    emit filesFound(files);
    submitMore();
}

void ImportScan::submitMore()
{
    // Submits in sequence order and stops when cancelled, at the cap, or at the end of mFiles. It
    // is called on each new batch and on each returned decode, which refills the slot just freed.
    while (!mCancel->load() && mInFlight < mMaxInFlight && mNextSubmit < mFiles.size()) {
        const int sequence = mNextSubmit++;
        const FoundFile file = mFiles.at(sequence);
        ++mInFlight;
        // Copies the thumbnail function and side, so the worker reads no member that a later start
        // could replace.
        const auto thumbnail = mSource.thumbnail;
        const int side = mSide;
        mPool.start([this, sequence, file, thumbnail, side] {
            LowerThisThreadsPriority();
            ThumbCell cell;
            cell.fileName = file.path;
            cell.bottomText = file.name;
            if (IsSupportedImage(file.name)) {
                // A decoder that throws yields an empty picture; the cell still comes back, so no
                // sequence number is left missing.
                try {
                    cell.picture = thumbnail(file, side);
                } catch (...) {
                    cell.picture = QImage();
                }
                if (!cell.picture.isNull())
                    cell.jpeg = EncodeThumbnail(cell.picture);
            } else {
                // An empty fileName marks a placeholder: decoded consumes its sequence number but
                // never shows it.
                cell.fileName.clear(); // found by the mask, but not a picture: no cell
            }
            QMetaObject::invokeMethod(
                this, [this, sequence, cell] { decoded(sequence, cell); }, Qt::QueuedConnection);
        });
    }
}

void ImportScan::decoded(int sequence, const ThumbCell& cell)
{
    --mInFlight;
    mArrived.emplace(sequence, cell);
    QList<ThumbCell> ready;
    // Cells are held until every lower sequence number has arrived. With 0 and 2 back, only 0 is
    // delivered; when 1 arrives, 1 and 2 follow in one signal. After a cancel, cells are consumed
    // but not delivered.
    for (auto it = mArrived.find(mNextDeliver); it != mArrived.end();
         it = mArrived.find(mNextDeliver)) {
        if (!it->second.fileName.isEmpty() && !mCancel->load())
            ready.append(it->second);
        mArrived.erase(it);
        ++mNextDeliver;
    }
    if (!ready.isEmpty())
        emit thumbnailsReady(ready);
    submitMore();
    finishIfDone();
}

void ImportScan::walkDone(bool ok, const QString& error)
{
    mWalking = false;
    if (!ok)
        mError = error;
    finishIfDone();
}

void ImportScan::finishIfDone()
{
    // Waits for the walk and every outstanding decode; pool tasks still post back after a cancel,
    // so mInFlight reaches zero.
    if (!mRunning || mWalking || mInFlight > 0)
        return;
    // A scan that was not cancelled also waits until every found file has passed through delivery.
    // A cancelled one finishes without submitting the rest.
    if (!mCancel->load() && mNextDeliver < mFiles.size())
        return;
    mRunning = false;
    emit finished(mCancel->load(), mError);
}

} // namespace vevez::devices

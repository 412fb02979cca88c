#include "disksearch.h"

#include "catalogue/photometadata.h"
#include "core/formats.h"
#include "core/nameorder.h"
#include "core/settings.h"
#include "platform/imagereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace vevez::search {

QStringList DiskSearchPatterns(const QString& settingsFile)
{
    const QString section = QStringLiteral("ParamsEXIF");
    auto on = [&](const char* key) {
        return ReadSettingFlag(settingsFile, section, QLatin1String(key));
    };
    QStringList patterns;
    if (on("JPEG"))
        patterns << QStringLiteral("*.jpg");
    if (on("TIFF"))
        patterns << QStringLiteral("*.tif") << QStringLiteral("*.tiff");
    if (on("ORF"))
        patterns << QStringLiteral("*.orf");
    if (on("CRW"))
        patterns << QStringLiteral("*.crw") << QStringLiteral("*.cr2");
    if (on("NEF"))
        patterns << QStringLiteral("*.nef");
    // The box is offered, so its files are searched too.
    if (on("RAF"))
        patterns << QStringLiteral("*.raf");
    return patterns;
}

QString ScanFolderText(const QString& folder)
{
    if (folder.size() <= 50)
        return folder;
    return QStringLiteral("(...)") + folder.right(51);
}

DiskSearch::DiskSearch(QObject* parent) : QObject(parent) {}

DiskSearch::~DiskSearch()
{
    // Only the walk is waited for: the owner is going away, and delivering the queued
    // reports now would reach windows half torn down.
    if (mThread) {
        mStop = true;
        mThread->wait();
        delete mThread;
    }
}

bool DiskSearch::isRunning() const
{
    return mThread != nullptr;
}

void DiskSearch::stop()
{
    if (mThread)
        mStop = true;
}

void DiskSearch::wait()
{
    if (mThread)
        mThread->wait();
    // Deliver the reports now rather than from a later run of the event loop.
    QCoreApplication::sendPostedEvents();
}

bool DiskSearch::start(const DiskSearchRequest& request)
{
    if (mThread)
        return false;
    mStop = false;
    mStopped = false;
    mExamined = 0;
    mClock.start();
    mThread = QThread::create([this, request] { walk(request); });
    connect(mThread, &QThread::finished, this, [this] {
        QThread* thread = mThread;
        mThread = nullptr;
        thread->deleteLater();
        emit finished(mExamined, double(mClock.elapsed()) / 1000.0, mStopped);
    });
    mThread->start(QThread::LowPriority);
    return true;
}

namespace {

// What one file gave: whether it is a hit, and then its picture.
struct Examined
{
    bool hit = false;
    QImage thumbnail;
    QByteArray jpeg;
};

// The reading and decoding yield to the window, as the folder listing's do; Linux
// keeps a nice value per thread.
void LowerThisThreadsPriority()
{
    thread_local const bool lowered = [] {
        return ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 5) == 0;
    }();
    Q_UNUSED(lowered);
}

} // namespace

void DiskSearch::walk(DiskSearchRequest request)
{
    // The files of a folder are read a few at a time on every core, and reported in
    // walk order once each group is done: the comparison and the thumbnail of one file
    // take far longer than walking to the next. The next group is queued before one is
    // reported, so that no core waits meanwhile.
    std::atomic<bool> enough{false}; // the maximum was reached: what is queued is skipped
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    const int group = 4 * pool.maxThreadCount();
    const auto examine = [this, &request, &enough](const QFileInfo& info) {
        LowerThisThreadsPriority();
        Examined out;
        if (mStop || enough)
            return out;
        const QString file = info.absoluteFilePath();
        const PhotoMetadata metadata = ReadPhotoMetadata(file);
        if (!request.criteria.matches(metadata) || !info.exists() ||
            !IsSupportedImage(info.fileName()))
            return out;
        out.hit = true;
        out.thumbnail = platform::LoadWithImageLibrary(
            file, {request.thumbnailSize, /*quality*/ false, /*fastRaw*/ true});
        // The view keeps its cells as JPEG bytes and decodes them again when they come
        // back into sight; a picture alone would be dropped once scrolled past.
        if (!out.thumbnail.isNull())
            out.jpeg = EncodeThumbnail(out.thumbnail);
        return out;
    };

    int hits = 0;
    std::vector<QString> pending{QDir::cleanPath(request.folder)};
    while (!pending.empty()) {
        if (mStop) {
            mStopped = true;
            return;
        }
        const QString folder = pending.back();
        pending.pop_back();
        emit folderEntered(QDir::toNativeSeparators(folder));
        QDir dir(folder);
        QFileInfoList files =
            dir.entryInfoList(request.patterns, QDir::Files | QDir::Readable, QDir::Unsorted);
        SortByName(files, [](const QFileInfo& f) { return f.fileName(); });
        const qsizetype groups = (files.size() + group - 1) / group;
        const auto launch = [&](qsizetype g) {
            return QtConcurrent::mapped(&pool, files.mid(g * group, group), examine);
        };
        QFuture<Examined> next = groups > 0 ? launch(0) : QFuture<Examined>();
        for (qsizetype g = 0; g < groups; ++g) {
            QFuture<Examined> current = next;
            if (g + 1 < groups)
                next = launch(g + 1);
            current.waitForFinished();
            const QList<Examined> results = current.results();
            const QFileInfoList some = files.mid(g * group, group);
            for (qsizetype i = 0; i < some.size() && i < results.size(); ++i) {
                if (mStop) {
                    mStopped = true;
                    return;
                }
                ++mExamined;
                const Examined& result = results.at(i);
                if (!result.hit)
                    continue;
                emit photoFound(QDir::toNativeSeparators(some.at(i).absoluteFilePath()),
                                result.thumbnail, result.jpeg);
                if (request.maximum > 0 && ++hits >= request.maximum) {
                    enough = true;
                    return;
                }
            }
        }
        if (mStop) {
            mStopped = true;
            return;
        }
        if (!request.subfolders)
            continue;
        // Symbolic links are not followed: a link back up the tree would never end.
        QFileInfoList subfolders =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
        SortByName(subfolders, [](const QFileInfo& f) { return f.fileName(); });
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.push_back(it->absoluteFilePath());
    }
}

} // namespace vevez::search

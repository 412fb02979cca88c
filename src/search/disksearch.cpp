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

void DiskSearch::walk(DiskSearchRequest request)
{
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
        for (const QFileInfo& info : files) {
            if (mStop) {
                mStopped = true;
                return;
            }
            ++mExamined;
            const QString file = info.absoluteFilePath();
            const PhotoMetadata metadata = ReadPhotoMetadata(file);
            if (!request.criteria.matches(metadata) || !info.exists() ||
                !IsSupportedImage(info.fileName()))
                continue;
            const QImage thumbnail = platform::LoadWithImageLibrary(
                file, {request.thumbnailSize, /*quality*/ false, /*fastRaw*/ true});
            emit photoFound(QDir::toNativeSeparators(file), thumbnail);
            if (request.maximum > 0 && ++hits >= request.maximum)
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

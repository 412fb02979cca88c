#include "indexupdate.h"

#include "catalogue.h"
#include "core/formats.h"
#include "core/logging.h"
#include "core/utils.h"
#include "photoindex.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTimeZone>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vevez {

QString UpdateFolderText(const QString& folder)
{
    constexpr int kShown = 51;
    if (folder.size() < kShown)
        return folder;
    return QStringLiteral("(...)") + folder.right(kShown);
}

QString UpdateDiscSpaceText(qint64 bytes)
{
    return SizeText(bytes);
}

QString UpdateDoneMessage(int files, qint64 seconds, qint64 totalBytes)
{
    return QStringLiteral("Processamento concluído!\n\nTotal de ficheiros: ") +
           QString::number(files) + QStringLiteral("\nEspaço em disco: ") +
           UpdateDiscSpaceText(totalBytes) + QStringLiteral("\nProcessado em : ") +
           QString::number(seconds);
}

bool MatchesScanMask(const QString& fileName)
{
    static const QSet<QString> kExtensions = [] {
        QSet<QString> set;
        for (const QString& slot : SupportedExtensionTable()) {
            if (!slot.isEmpty())
                set.insert(slot.toUpper());
        }
        return set;
    }();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && kExtensions.contains(fileName.mid(dot).toUpper());
}

struct IndexUpdate::FolderBatch
{
    enum class State { Unchanged, Changed, New };
    struct File
    {
        QString name;
        qint64 size = 0;
        qint64 modifiedMs = 0; // UTC milliseconds since the epoch
        State state = State::New;
        qint64 aux = 0; // the stale row of a changed file
    };
    QString folder;
    std::vector<File> files;
};

namespace {

struct IndexRow
{
    qint64 aux = 0;
    QString time;
    qint64 size = 0;
};

// FileTimeText of a time given in UTC milliseconds, without a QDateTime: an unchanged
// tree compares one of these per file, and QDateTime's formatting would dominate the run.
QString TimeTextOfMs(qint64 ms)
{
    const time_t seconds = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int millis = int(ms - qint64(seconds) * 1000);
    tm parts{};
    if (!gmtime_r(&seconds, &parts))
        return FileTimeText(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  millis);
    return QString::fromLatin1(text);
}

QHash<QString, IndexRow> RowsOfFolder(const QSqlDatabase& db, const QString& folder)
{
    QHash<QString, IndexRow> rows;
    QSqlQuery query = RunQuery(
        db, QStringLiteral("SELECT file, time, size, aux FROM AuxThumb WHERE path = ?"), {folder});
    while (query.next()) {
        rows.insert(query.value(0).toString(),
                    {query.value(3).toLongLong(), query.value(1).toString(),
                     qint64(query.value(2).toDouble())});
    }
    return rows;
}

// Reads one folder: the files that match the mask with their size and time, and the
// sub-folders to visit. Plain readdir/fstatat: the walk over an unchanged tree is what
// the update costs, so it stays close to what a bare directory walk does.
void ReadFolder(const QString& folder, IndexUpdate::FolderBatch* batch, QStringList* subfolders)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // hidden, and "." / ".."
        unsigned char type = entry->d_type;
        struct stat info;
        bool haveInfo = false;
        if (type == DT_UNKNOWN || type == DT_LNK || type == DT_REG) {
            // stat() follows links: a link to a file counts as that file.
            if (::fstatat(fd, name, &info, 0) != 0)
                continue;
            haveInfo = true;
            if (S_ISDIR(info.st_mode))
                type = entry->d_type == DT_LNK ? DT_LNK : DT_DIR;
            else if (S_ISREG(info.st_mode))
                type = DT_REG;
            else
                continue;
        }
        if (type == DT_DIR) {
            subfolders->append(QDir(folder).filePath(QFile::decodeName(name)));
            continue;
        }
        if (type != DT_REG || !haveInfo)
            continue; // links to folders are not followed: no loops
        const QString fileName = QFile::decodeName(name);
        if (!MatchesScanMask(fileName))
            continue;
        IndexUpdate::FolderBatch::File file;
        file.name = fileName;
        file.size = qint64(info.st_size);
        file.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        batch->files.push_back(std::move(file));
    }
    ::closedir(dir);
}

} // namespace

IndexUpdate::IndexUpdate(Catalogue* catalogue, QObject* parent)
    : QObject(parent), mCatalogue(catalogue),
      mMaxInFlight(std::max(2, 2 * QThread::idealThreadCount()))
{
    mPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

IndexUpdate::~IndexUpdate()
{
    if (mCancel)
        mCancel->store(true);
    if (mScanner)
        mScanner->wait();
    mPool.waitForDone();
}

void IndexUpdate::setMaxInFlight(int count)
{
    mMaxInFlight = std::max(1, count);
}

bool IndexUpdate::start(const QString& folder)
{
    if (mRunning) {
        mError = QStringLiteral("A actualização já está em curso.");
        return false;
    }
    const QSqlDatabase db = mCatalogue->database();
    QSqlQuery count = RunQuery(db, QStringLiteral("select count(*) as tf from AuxThumb"));
    if (!count.next()) {
        mError = QStringLiteral("Não foi possível ler a base de dados.");
        return false;
    }
    mCounters = {};
    mCounters.rowsInIndex = count.value(0).toLongLong();
    mRowsAtStart = mCounters.rowsInIndex;
    mRowsDeleted = 0;
    mHanded = 0;
    mHandedNew = 0;
    mError.clear();
    mQueue.clear();
    mShownFolder.clear();
    mCancelled = false;
    mRunning = true;
    mScanning = true;
    mWriter = std::make_unique<IndexWriter>(db);
    mCancel = std::make_shared<std::atomic<bool>>(false);
    mClock.start();

    if (mScanner)
        mScanner->wait();
    const int generation = ++mGeneration;
    const QString root = NormalFolderPath(folder);
    Catalogue* catalogue = mCatalogue;
    const auto cancel = mCancel;
    mScanner.reset(QThread::create([this, root, catalogue, cancel, generation] {
        {
            const QSqlDatabase own = catalogue->database();
            QStringList stack{root};
            while (!stack.isEmpty() && !cancel->load()) {
                auto batch = std::make_shared<FolderBatch>();
                batch->folder = stack.takeLast();
                QStringList subfolders;
                ReadFolder(batch->folder, batch.get(), &subfolders);
                if (!batch->files.empty()) {
                    const QHash<QString, IndexRow> rows = RowsOfFolder(own, batch->folder);
                    for (FolderBatch::File& file : batch->files) {
                        const auto row = rows.constFind(file.name);
                        if (row == rows.constEnd())
                            continue;
                        const bool same =
                            row->size == file.size && row->time == TimeTextOfMs(file.modifiedMs);
                        file.state =
                            same ? FolderBatch::State::Unchanged : FolderBatch::State::Changed;
                        file.aux = row->aux;
                    }
                }
                // Visit the sub-folders in name order, the first one next.
                std::sort(subfolders.begin(), subfolders.end(),
                          [](const QString& a, const QString& b) { return a > b; });
                stack.append(subfolders);
                QMetaObject::invokeMethod(
                    this, [this, generation, batch] { takeBatch(generation, batch); },
                    Qt::QueuedConnection);
            }
        }
        catalogue->closeThreadConnection();
        QMetaObject::invokeMethod(
            this, [this, generation] { scanDone(generation); }, Qt::QueuedConnection);
    }));
    mScanner->start(QThread::LowPriority);
    return true;
}

void IndexUpdate::cancel()
{
    if (!mRunning || mCancelled)
        return;
    mCancelled = true;
    mCancel->store(true);
    mQueue.clear();
    finishIfDone();
}

void IndexUpdate::takeBatch(int generation, const std::shared_ptr<FolderBatch>& batch)
{
    if (generation != mGeneration || mCancelled || batch->files.empty())
        return;
    const QSqlDatabase db = mCatalogue->database();
    // Every file waits its turn behind the files being decoded, so that the counters
    // and the folder and file shown follow the decoding, not the walk running ahead.
    for (const FolderBatch::File& file : batch->files) {
        Pending pending;
        pending.folder = batch->folder;
        pending.file = file.name;
        pending.size = file.size;
        pending.modified = QDateTime::fromMSecsSinceEpoch(file.modifiedMs, Qt::UTC);
        const bool changed = file.state == FolderBatch::State::Changed;
        if (file.state == FolderBatch::State::Unchanged) {
            pending.decode = false;
            mQueue.push_back(std::move(pending));
            continue;
        }
        // Files the table test rejects are counted as found and otherwise left alone;
        // such a file gets no fresh row, so an out-of-date one of it goes now.
        if (!IsSupportedImage(file.name)) {
            if (changed) {
                QString error;
                if (Exec(db, QStringLiteral("DELETE FROM AuxThumb WHERE aux = ?"), {file.aux},
                         &error))
                    ++mRowsDeleted;
                else
                    qCWarning(lcCatalogue)
                        << "stale row not removed" << batch->folder << file.name << error;
            }
            pending.decode = false;
            mQueue.push_back(std::move(pending));
            continue;
        }
        // A changed file keeps its old row until the fresh one is written in its place:
        // a cancel or a file that cannot be read then costs no photo of the index.
        pending.replaces = changed ? file.aux : 0;
        mQueue.push_back(std::move(pending));
    }
    mCounters.rowsInIndex = mRowsAtStart - mRowsDeleted + mHandedNew;
    submitMore();
}

void IndexUpdate::reach(const Pending& file)
{
    mCounters.lastFile = file.file;
    if (file.folder != mShownFolder) {
        mShownFolder = file.folder;
        emit folderEntered(file.folder);
    }
}

void IndexUpdate::count(const Pending& file)
{
    ++mCounters.filesFound;
    mCounters.totalBytes += file.size;
}

void IndexUpdate::submitMore()
{
    bool counted = false;
    while (!mCancelled && !mQueue.empty()) {
        if (!mQueue.front().decode) {
            // An unchanged file is done the moment its turn comes.
            const Pending next = std::move(mQueue.front());
            mQueue.pop_front();
            reach(next);
            count(next);
            counted = true;
            continue;
        }
        if (mInFlight >= mMaxInFlight)
            break;
        Pending next = std::move(mQueue.front());
        mQueue.pop_front();
        reach(next); // a handler of the folder event may cancel
        if (mCancelled)
            break;
        ++mInFlight;
        IndexEntryOptions options;
        options.fastRaw = mFastRaw;
        QThreadPool* pool = &mPool;
        pool->start([this, next, options] {
            auto entry = std::make_shared<IndexEntry>(
                MakeIndexEntry(next.folder, next.file, next.size, next.modified, options));
            entry->replaces = next.replaces;
            QMetaObject::invokeMethod(
                this, [this, entry, next] { decoded(entry, next); }, Qt::QueuedConnection);
        });
    }
    if (counted)
        emit progress();
}

void IndexUpdate::decoded(const std::shared_ptr<IndexEntry>& entry, const Pending& file)
{
    --mInFlight;
    if (!mCancelled) {
        count(file);
        if (entry->exists) {
            const QImage thumbnail = entry->thumbnail;
            if (entry->replaces == 0)
                ++mHandedNew;
            mWriter->add(std::move(*entry));
            ++mHanded;
            mCounters.rowsAdded = mHanded - mWriter->alreadyThere() - mWriter->failed();
            mCounters.rowsInIndex = mRowsAtStart - mRowsDeleted + mHandedNew;
            emit rowAdded(thumbnail);
        }
        emit progress();
    }
    submitMore();
    finishIfDone();
}

void IndexUpdate::scanDone(int generation)
{
    if (generation != mGeneration)
        return;
    mScanning = false;
    finishIfDone();
}

void IndexUpdate::flushWriter()
{
    if (!mWriter)
        return;
    if (!mWriter->flush())
        mError = mWriter->error();
    mCounters.rowsAdded = mWriter->written() + mWriter->replaced();
    mCounters.rowsInIndex = mRowsAtStart - mRowsDeleted + mWriter->written();
}

void IndexUpdate::finishIfDone()
{
    if (!mRunning || mInFlight > 0 || !mQueue.empty())
        return;
    // A cancel does not wait for the walk: it stops at its next entry and its last
    // batches are dropped.
    if (mScanning && !mCancelled)
        return;
    flushWriter();
    mWriter.reset();
    mRunning = false;
    emit progress();
    emit finished(mCancelled);
}

} // namespace vevez

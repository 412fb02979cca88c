#include "folderlisting.h"

#include "catalogue/catalogue.h"
#include "catalogue/photoindex.h"
#include "core/formats.h"
#include "core/logging.h"
#include "core/nameorder.h"
#include "core/trace.h"
#include "core/utils.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent>

#include <cstring>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vevez {

QDateTime ModificationTimeUtc(const QFileInfo& info)
{
    // Straight from stat in UTC: converting Qt's local times back to UTC costs more than
    // the whole index pass of a large folder.
    struct stat st;
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0)
        return info.lastModified().toUTC();
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool NameRoundTrips(const QByteArray& onDisk, const QString& decoded)
{
    return QFile::encodeName(decoded) == onDisk;
}

QString UnreadableNameMessage(const QString& shownName)
{
    return QStringLiteral("O nome do ficheiro \"%1\" não pode ser lido: foi escrito numa "
                          "codificação que este sistema não reconhece, por isso o ficheiro não "
                          "pode ser aberto nem guardado no índice de fotos.\n\nMude-lhe o nome "
                          "num gestor de ficheiros e volte a abrir a pasta.")
        .arg(shownName);
}

FolderScan EnumerateFolder(const QString& folder, const std::atomic<bool>* cancel)
{
    FolderScan scan;
    // readdir rather than QDirIterator: the names come as bytes, so a name that is not
    // valid in the system's encoding is seen (and marked) instead of silently missed.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return scan;
    const int fd = ::dirfd(dir);
    while (const dirent* found = ::readdir(dir)) {
        if (cancel && cancel->load()) {
            scan.cancelled = true;
            break;
        }
        const char* raw = found->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        const QByteArray onDisk(raw);
        const QString name = QFile::decodeName(onDisk);
        if (!IsListedEntry(name))
            continue;
        // Regular files only, links to files followed: a directory, a FIFO or a device
        // that happens to be called "x.jpg" is not a photo, and opening a FIFO would hang.
        struct stat st;
        if (::fstatat(fd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        ListedEntry entry;
        entry.name = name;
        entry.unreadableName = !NameRoundTrips(onDisk, name);
        entry.modified = QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
        entry.size = qint64(st.st_size);
        scan.totalBytes += entry.size;
        scan.entries.append(std::move(entry));
    }
    ::closedir(dir);
    // The directory gives its entries in no useful order; people look for them by name.
    if (!scan.cancelled)
        SortByName(scan.entries, [](const ListedEntry& e) -> const QString& { return e.name; });
    return scan;
}

QString ListingTitle(int fileCount, qint64 totalBytes)
{
    return QStringLiteral("   ") + QString::number(fileCount) + QStringLiteral(" ficheiros (") +
           SizeText(totalBytes) + u')';
}

namespace {

// Decoding yields to the window: a listing may keep every core busy, and the window
// must still answer at once. Linux keeps a nice value per thread.
void LowerThisThreadsPriority()
{
    thread_local const bool lowered = [] {
        return ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 5) == 0;
    }();
    Q_UNUSED(lowered);
}

} // namespace

struct FolderListing::WriterState
{
    std::unique_ptr<IndexWriter> writer;
    int written = 0;
    int replaced = 0;
    QString error;
};

struct FolderListing::IndexPassResult
{
    FolderScan scan;
    QList<ThumbCell> served;
    QList<ListedEntry> toMake;
    int rowsRemoved = 0;
    QString error;
};

namespace {

QString catalogueError(const QString& detail)
{
    return QStringLiteral("Não foi possível ler o índice de fotos:\n") + detail;
}

// Enumeration, index pass and clean-up pass: everything that reads the disk and the
// catalogue but makes no picture. Runs on a worker thread with its own connection.
void runIndexPass(const Catalogue* catalogue, const QString& folder,
                  const std::atomic<bool>& cancel, FolderListing::IndexPassResult& out);

} // namespace

FolderListing::FolderListing(Catalogue* catalogue, QObject* parent)
    : QObject(parent), mCatalogue(catalogue),
      mMaxInFlight(2 * std::max(1, QThread::idealThreadCount()))
{
    qRegisterMetaType<vevez::ThumbCell>();
    qRegisterMetaType<QList<vevez::ThumbCell>>();
    qRegisterMetaType<vevez::ListingResult>();
    mPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    mWriterPool.setMaxThreadCount(1);
    mWriterPool.setExpiryTimeout(-1); // one thread, one connection, for good
    connect(&mWriterDone, &QFutureWatcher<void>::finished, this, &FolderListing::complete);
    mCellTimer.setSingleShot(true);
    mCellTimer.setInterval(40);
    connect(&mCellTimer, &QTimer::timeout, this, &FolderListing::flushCells);
    connect(&mIndexPass, &QFutureWatcher<std::shared_ptr<IndexPassResult>>::finished, this,
            &FolderListing::indexPassDone);
}

FolderListing::~FolderListing()
{
    if (mCancel)
        mCancel->store(true);
    mIndexPass.waitForFinished();
    mPool.waitForDone();
    if (mRunning && mWriterState && mCatalogue) {
        // Cut short by its owner: the rows already made are kept, and the writer thread
        // lets go of its connection as finish() would have done.
        writeBatch();
        const Catalogue* catalogue = mCatalogue;
        const std::shared_ptr<WriterState> state = mWriterState;
        mWriterPool.start([catalogue, state] {
            state->writer.reset();
            catalogue->closeThreadConnection();
        });
    }
    mWriterPool.waitForDone();
}

void FolderListing::setMaxInFlight(int count)
{
    mMaxInFlight = std::max(1, count);
}

bool FolderListing::start(const QString& given)
{
    // The index rows of a folder are found by its one spelling ("/fotos", never
    // "/fotos/"), whoever hands it over.
    const QString folder = NormalFolderPath(given);
    if (mRunning)
        return false;
    mRunning = true;
    mCancel = std::make_shared<std::atomic<bool>>(false);
    mFolder = folder;
    mResult = ListingResult{};
    mResult.folder = folder;
    mProgress = 0;
    mToMake.clear();
    mNextSubmit = mNextDeliver = mInFlight = 0;
    mArrived.clear();
    mOutCells.clear();
    mBatch.clear();
    mWriterState = std::make_shared<WriterState>();

    if (!mCatalogue || !mCatalogue->isOpen()) {
        QMetaObject::invokeMethod(
            this, [this] { finish(catalogueError(QStringLiteral("catálogo fechado"))); },
            Qt::QueuedConnection);
        return true;
    }
    const Catalogue* catalogue = mCatalogue;
    const std::shared_ptr<std::atomic<bool>> cancel = mCancel;
    mIndexPass.setFuture(QtConcurrent::run([catalogue, folder, cancel] {
        auto result = std::make_shared<IndexPassResult>();
        runIndexPass(catalogue, folder, *cancel, *result);
        return result;
    }));
    return true;
}

void FolderListing::cancel()
{
    if (mCancel)
        mCancel->store(true);
}

void FolderListing::indexPassDone()
{
    const std::shared_ptr<IndexPassResult> pass = mIndexPass.result();
    mResult.listed = int(pass->scan.entries.size());
    mResult.rowsRemoved = pass->rowsRemoved;
    if (pass->scan.cancelled) {
        finish();
        return;
    }
    emit started(ListingTitle(mResult.listed, pass->scan.totalBytes), mResult.listed);
    if (!pass->served.isEmpty()) {
        mResult.fromIndex = int(pass->served.size());
        mResult.cells += mResult.fromIndex;
        mProgress += mResult.fromIndex;
        emit cellsReady(pass->served);
        emit progress(mProgress);
    }
    if (!pass->error.isEmpty() || mCancel->load()) {
        finish(pass->error);
        return;
    }
    mToMake = pass->toMake;
    if (mToMake.isEmpty()) {
        finish();
        return;
    }
    submitMore();
}

void FolderListing::submitMore()
{
    while (!mCancel->load() && mInFlight < mMaxInFlight && mNextSubmit < mToMake.size()) {
        const int sequence = mNextSubmit++;
        const ListedEntry& listed = mToMake.at(sequence);
        if (!IsSupportedImage(listed.name) || listed.unreadableName) {
            // Counted in the title, advancing the bar when present, never a cell.
            auto entry = std::make_shared<IndexEntry>();
            entry->file = listed.name;
            // A name that cannot be read cannot be looked up either: the enumeration
            // has just seen the file.
            entry->exists =
                listed.unreadableName || QFileInfo::exists(IndexFilePath(mFolder, listed.name));
            mArrived.emplace(sequence, std::move(entry));
            continue;
        }
        ++mInFlight;
        const QString folder = mFolder;
        const IndexEntryOptions options{mFastRaw, true};
        const auto observer = mDecodeObserver;
        QThreadPool* pool = &mPool;
        pool->start([this, sequence, folder, listed, options, observer] {
            LowerThisThreadsPriority();
            auto entry = std::make_shared<IndexEntry>();
            try {
                if (observer)
                    observer(IndexFilePath(folder, listed.name));
                *entry = MakeIndexEntry(folder, listed.name, listed.size, listed.modified, options);
                entry->replaces = listed.replaces;
            } catch (...) {
                // A reader that throws must not take the listing down: an empty cell.
                entry->folder = folder;
                entry->file = listed.name;
                entry->size = listed.size;
                entry->modified = listed.modified;
                entry->replaces = listed.replaces;
                entry->exists = QFileInfo::exists(IndexFilePath(folder, listed.name));
            }
            QMetaObject::invokeMethod(
                this, [this, sequence, entry] { decoded(sequence, entry); }, Qt::QueuedConnection);
        });
    }
    decoded(-1, nullptr);
}

void FolderListing::decoded(int sequence, const std::shared_ptr<IndexEntry>& entry)
{
    if (entry) {
        --mInFlight;
        mArrived.emplace(sequence, entry);
        ++mResult.generated;
    }
    // Hand on, in enumeration order, everything that has arrived without a gap.
    for (auto it = mArrived.find(mNextDeliver); it != mArrived.end();
         it = mArrived.find(mNextDeliver)) {
        std::shared_ptr<IndexEntry> next = it->second;
        mArrived.erase(it);
        const bool unreadableName = mToMake.at(mNextDeliver).unreadableName;
        ++mNextDeliver;
        if (!next->exists)
            continue;
        ++mProgress;
        if (!IsSupportedImage(next->file))
            continue;
        if (unreadableName) {
            // Shown, marked, and never written to the index under a wrong name.
            if (!mCancel->load()) {
                ThumbCell cell;
                cell.fileName = IndexFilePath(mFolder, next->file);
                cell.bottomText = QStringLiteral("nome ilegível");
                cell.unreadableName = true;
                mOutCells.append(std::move(cell));
            }
            continue;
        }
        if (!mCancel->load()) {
            ThumbCell cell;
            cell.fileName = IndexFilePath(mFolder, next->file);
            cell.bottomText = next->file;
            cell.jpeg = next->thumbJpeg;
            cell.picture = next->thumbnail;
            mOutCells.append(std::move(cell));
        }
        // Rows of files already decoded are kept even after a cancel.
        next->thumbnail = QImage();
        mBatch.push_back(std::move(*next));
        if (int(mBatch.size()) >= mWriteBatch)
            writeBatch();
    }
    if (!mOutCells.isEmpty() && !mCellTimer.isActive())
        mCellTimer.start();

    const bool allDone = mNextDeliver >= mToMake.size();
    if (mCancel->load() && mInFlight == 0) {
        finish();
        return;
    }
    if (allDone) {
        finish();
        return;
    }
    if (entry)
        submitMore();
}

void FolderListing::flushCells()
{
    mCellTimer.stop();
    if (mOutCells.isEmpty())
        return;
    QList<ThumbCell> cells;
    cells.swap(mOutCells);
    mResult.cells += int(cells.size());
    emit cellsReady(cells);
    emit progress(mProgress);
}

void FolderListing::writeBatch()
{
    if (mBatch.empty())
        return;
    auto batch = std::make_shared<std::vector<IndexEntry>>(std::move(mBatch));
    mBatch.clear();
    const Catalogue* catalogue = mCatalogue;
    const std::shared_ptr<WriterState> state = mWriterState;
    const int batchSize = mWriteBatch;
    mWriterPool.start([catalogue, state, batch, batchSize] {
        if (!state->writer)
            state->writer = std::make_unique<IndexWriter>(catalogue->database(), batchSize);
        for (IndexEntry& entry : *batch)
            state->writer->add(std::move(entry));
        state->writer->flush();
        TraceEvent("index-commit", state->writer->written() + state->writer->replaced());
    });
}

void FolderListing::finish(const QString& error)
{
    if (!mRunning || mWriterDone.isRunning())
        return;
    flushCells();
    if (!error.isEmpty())
        mResult.error = error;
    writeBatch();
    // finished waits for the last rows, so whoever reads the index next sees them.
    const Catalogue* catalogue = mCatalogue;
    const std::shared_ptr<WriterState> state = mWriterState;
    mWriterDone.setFuture(QtConcurrent::run(&mWriterPool, [catalogue, state] {
        if (!state->writer)
            return;
        state->writer->flush();
        TraceEvent("index-commit", state->writer->written() + state->writer->replaced());
        state->written = state->writer->written();
        state->replaced = state->writer->replaced();
        if (state->writer->failed() > 0)
            state->error = state->writer->error();
        state->writer.reset();
        catalogue->closeThreadConnection();
    }));
}

void FolderListing::complete()
{
    if (!mRunning)
        return;
    mResult.rowsAdded = mWriterState->written;
    mResult.rowsReplaced = mWriterState->replaced;
    if (!mWriterState->error.isEmpty() && mResult.error.isEmpty())
        mResult.error =
            QStringLiteral("Não foi possível guardar o índice de fotos:\n") + mWriterState->error;
    mResult.cancelled = mCancel && mCancel->load();
    mRunning = false;
    emit finished(mResult);
}

namespace {

void runIndexPass(const Catalogue* catalogue, const QString& folder,
                  const std::atomic<bool>& cancel, FolderListing::IndexPassResult& out)
{
    out.scan = EnumerateFolder(folder, &cancel);
    if (out.scan.cancelled)
        return;

    QHash<QString, int> byName;
    byName.reserve(out.scan.entries.size());
    for (int i = 0; i < out.scan.entries.size(); ++i)
        byName.insert(out.scan.entries.at(i).name, i);
    QList<bool> blank(out.scan.entries.size(), false);

    {
        QSqlDatabase db = catalogue->database();
        QList<qint64> stale;
        {
            QSqlQuery rows(db);
            rows.setForwardOnly(true); // one pass; no copy of every thumbnail
            if (!rows.prepare(QStringLiteral("select path,file,time,size,aux,thumb "
                                             "from AuxThumb where path=?\n"
                                             "order by path,file"))) {
                out.error = catalogueError(DatabaseFailureText(rows.lastError()));
            } else {
                rows.addBindValue(folder);
                if (!rows.exec())
                    out.error = catalogueError(DatabaseFailureText(rows.lastError()));
            }
            while (rows.isActive() && rows.next()) {
                if (cancel.load())
                    break;
                const QString file = rows.value(1).toString();
                const QString time = rows.value(2).toString();
                const qint64 size = qint64(rows.value(3).toDouble());
                const qint64 aux = rows.value(4).toLongLong();
                QDateTime modified;
                qint64 currentSize = -1;
                const auto found = byName.constFind(file);
                if (found != byName.cend()) {
                    const ListedEntry& listed = out.scan.entries.at(found.value());
                    modified = listed.modified;
                    currentSize = listed.size;
                } else {
                    const QFileInfo info(IndexFilePath(folder, file));
                    if (info.isFile()) {
                        modified = ModificationTimeUtc(info);
                        currentSize = info.size();
                    }
                }
                if (currentSize >= 0 && currentSize == size && FileTimeText(modified) == time) {
                    ThumbCell cell;
                    cell.fileName = IndexFilePath(folder, file);
                    cell.bottomText = file;
                    cell.jpeg = rows.value(5).toByteArray();
                    out.served.append(std::move(cell));
                    if (found != byName.cend())
                        blank[found.value()] = true;
                } else if (found != byName.cend()) {
                    // Changed: the old row stays until the generation pass writes the
                    // fresh one in its place, so a cancel never loses the photo.
                    out.scan.entries[found.value()].replaces = aux;
                } else {
                    stale.append(aux);
                }
            }
        }
        if (!stale.isEmpty()) {
            Transaction transaction(db);
            for (const qint64 aux : std::as_const(stale)) {
                QString error;
                if (Exec(db, QStringLiteral("delete from AuxThumb\nwhere Aux=?"), {aux}, &error))
                    ++out.rowsRemoved;
                else if (out.error.isEmpty())
                    out.error = catalogueError(error);
            }
            transaction.commit();
        }
        // Clean-up pass: rows whose file has gone since the index pass looked.
        if (out.error.isEmpty() && !cancel.load()) {
            QList<qint64> vanished;
            {
                QSqlQuery rows =
                    RunQuery(db,
                             QStringLiteral("select aux,path,file from AuxThumb where path=? "
                                            "order by path,file"),
                             {folder});
                while (rows.isActive() && rows.next() && !cancel.load()) {
                    if (!QFileInfo::exists(
                            IndexFilePath(rows.value(1).toString(), rows.value(2).toString())))
                        vanished.append(rows.value(0).toLongLong());
                }
            }
            for (const qint64 aux : std::as_const(vanished)) {
                if (Exec(db, QStringLiteral("delete from AuxThumb\nwhere Aux=?"), {aux}))
                    ++out.rowsRemoved;
            }
        }
    }
    catalogue->closeThreadConnection();

    for (int i = 0; i < out.scan.entries.size(); ++i) {
        if (!blank.at(i))
            out.toMake.append(out.scan.entries.at(i));
    }
    // The index hands its rows in code-point order ("IMG_10" before "IMG_2").
    SortByName(out.served, [](const ThumbCell& c) -> const QString& { return c.bottomText; });
}

} // namespace

} // namespace vevez

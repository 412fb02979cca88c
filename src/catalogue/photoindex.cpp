/*
 * Builds photo-index entries from files and writes them into AuxThumb. MakeIndexEntry reads one
 * file's thumbnail and metadata. Entries then go to an IndexWriter, which queues them and writes
 * the whole queue in one transaction once batchSize are pending, on flush, or on destruction. In
 * that transaction each entry either replaces its file's stale row through a savepoint, is skipped
 * because a row is already there, or is inserted. The counters take each outcome only after the
 * commit succeeds. StoreIndexEntry looks up the file's current row first, so the entry replaces
 * that row instead of adding a second one.
 */
#include "photoindex.h"

#include "catalogue.h"
#include "core/logging.h"
#include "core/utils.h"
#include "platform/imagereader.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vevez {

// Joins without doubling a separator. "/fotos/" and "a.jpg" give "/fotos/a.jpg", while "/fotos"
// gets QDir::separator(), the native separator, put between the two.
QString IndexFilePath(const QString& folder, const QString& file)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + file;
    return folder + QDir::separator() + file;
}

IndexEntry MakeIndexEntry(const QString& folder, const QString& file, qint64 size,
                          const QDateTime& modified, const IndexEntryOptions& options)
{
    IndexEntry entry;
    // The stored folder is normalised, but the file on disk is opened from the folder as it was
    // given, through IndexFilePath.
    entry.folder = NormalFolderPath(folder);
    entry.file = file;
    entry.size = size;
    entry.modified = modified;
    const QString path = IndexFilePath(folder, file);
    // A file gone since the listing returns at once with exists false. No picture or metadata is
    // read, and IndexWriter::add drops the entry.
    entry.exists = QFileInfo::exists(path);
    if (!entry.exists)
        return entry;

    platform::ImageReadRequest request;
    request.size = kIndexThumbnailSize;
    request.quality = false;
    request.fastRaw = options.fastRaw;
    QString error;
    // A failed read leaves thumbnail null and thumbJpeg empty. The entry is still written, and
    // AddIndexRow stores a null thumb for it.
    entry.thumbnail = platform::LoadWithImageLibrary(path, request, &error);
    if (entry.thumbnail.isNull())
        qCDebug(lcCatalogue) << "no thumbnail for" << path << error;
    else
        entry.thumbJpeg = EncodeThumbnail(entry.thumbnail);
    if (options.readMetadata)
        entry.metadata = ReadPhotoMetadata(path);
    return entry;
}

bool IndexRowExists(const QSqlDatabase& db, const QString& folder, const QString& file)
{
    QSqlQuery query =
        RunQuery(db, QStringLiteral("select aux from AuxThumb where path=? and file=? limit 1"),
                 {NormalFolderPath(folder), file});
    // A query that failed to run counts as no row.
    return query.isActive() && query.next();
}

// A batch size of zero or less is raised to 1, so that every add then flushes at once.
IndexWriter::IndexWriter(QSqlDatabase db, int batchSize)
    : mDb(std::move(db)), mBatchSize(std::max(1, batchSize))
{
}

IndexWriter::~IndexWriter()
{
    // Pending entries are written on destruction. The result is dropped, but failures still reach
    // the counters.
    flush();
}

void IndexWriter::add(IndexEntry entry)
{
    if (!entry.exists)
        return;
    // The writer needs neither pixels nor a second copy of them.
    entry.thumbnail = QImage();
    mPending.push_back(std::move(entry));
    if (int(mPending.size()) >= mBatchSize)
        flush();
}

bool IndexWriter::flush()
{
    if (mPending.empty())
        return true;
    std::vector<IndexEntry> batch;
    // Swapping empties the queue before anything is written, so a batch that fails to commit is
    // not tried again by a later flush.
    batch.swap(mPending);

    Transaction transaction(mDb);
    int written = 0;
    int replaced = 0;
    int already = 0;
    for (const IndexEntry& entry : batch) {
        // A NotThere outcome falls through to the ordinary look-up and insert below.
        if (entry.replaces > 0) {
            QString error;
            const Replacement outcome = replace(entry, &error);
            if (outcome == Replacement::Done) {
                ++replaced;
                continue;
            }
            if (outcome == Replacement::Failed) {
                // The stale row stays: an old thumbnail beats a photo missing from
                // the search and the chronological view.
                ++mFailed;
                mError = error;
                qCWarning(lcCatalogue)
                    << "index row not replaced for" << entry.folder << entry.file << error;
                continue;
            }
            // The stale row is gone already (another writer replaced or removed it):
            // the entry is written as any other.
        }
        // The check runs inside the transaction. A row already present, from an earlier listing or
        // from another writer, is left untouched.
        if (IndexRowExists(mDb, entry.folder, entry.file)) {
            ++already;
            continue;
        }
        QString error;
        if (AddIndexRow(mDb, entry.folder, entry.file, entry.thumbJpeg, entry.metadata, entry.size,
                        entry.modified, &error)) {
            ++written;
        } else if (IndexRowExists(mDb, entry.folder, entry.file)) {
            // Another writer (the index update) got there between the look-up and the
            // insert; the unique index kept the catalogue right.
            ++already;
        } else {
            ++mFailed;
            mError = error;
            qCWarning(lcCatalogue)
                << "index row not added for" << entry.folder << entry.file << error;
        }
    }
    // The counters move only when the commit succeeds. On failure the rows counted as written or
    // replaced are added to the failures, and rows found already there are counted nowhere.
    if (!transaction.commit()) {
        mFailed += written + replaced;
        mError = transaction.failureText();
        qCWarning(lcCatalogue) << "index batch not committed" << mError;
        return false;
    }
    mWritten += written;
    mReplaced += replaced;
    mAlreadyThere += already;
    return true;
}

IndexWriter::Replacement IndexWriter::replace(const IndexEntry& entry, QString* error)
{
    // A savepoint inside the batch's transaction: the delete and the insert are kept or
    // undone together, whatever happens to the other rows of the batch.
    QSqlQuery savepoint(mDb);
    if (!savepoint.exec(QStringLiteral("SAVEPOINT replace_row"))) {
        *error = DatabaseFailureText(savepoint.lastError());
        return Replacement::Failed;
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE follows to take it off
    // the stack.
    const auto undo = [&] {
        QSqlQuery(mDb).exec(QStringLiteral("ROLLBACK TO replace_row"));
        QSqlQuery(mDb).exec(QStringLiteral("RELEASE replace_row"));
    };
    QSqlQuery remove(mDb);
    // The delete matches aux as well as path and file, so a row rewritten since the entry was made
    // (it has a new aux) is not removed. Zero rows affected gives NotThere.
    remove.prepare(QStringLiteral("DELETE FROM AuxThumb WHERE aux = ? AND path = ? AND file = ?"));
    BindAll(remove, {entry.replaces, entry.folder, entry.file});
    if (!Exec(remove, error)) {
        undo();
        return Replacement::Failed;
    }
    if (remove.numRowsAffected() != 1) {
        undo();
        return Replacement::NotThere;
    }
    // The insert comes after the delete because the unique index on (path, file) would reject a
    // second row for the same file.
    if (!AddIndexRow(mDb, entry.folder, entry.file, entry.thumbJpeg, entry.metadata, entry.size,
                     entry.modified, error)) {
        undo();
        return Replacement::Failed;
    }
    QSqlQuery release(mDb);
    if (!release.exec(QStringLiteral("RELEASE replace_row"))) {
        *error = DatabaseFailureText(release.lastError());
        undo();
        return Replacement::Failed;
    }
    return Replacement::Done;
}

bool StoreIndexEntry(const QSqlDatabase& db, IndexEntry entry, QString* error)
{
    QSqlQuery existing(db);
    existing.prepare(QStringLiteral("SELECT aux FROM AuxThumb WHERE path = ? AND file = ?"));
    existing.addBindValue(entry.folder);
    existing.addBindValue(entry.file);
    // When no current row is found, replaces keeps the value the entry came with.
    if (existing.exec() && existing.next())
        entry.replaces = existing.value(0).toLongLong();
    // Ends the select before the writer opens its transaction on the same connection.
    existing.finish();
    IndexWriter writer(db, 1);
    writer.add(std::move(entry));
    if (!writer.flush()) {
        if (error)
            *error = writer.error();
        return false;
    }
    return true;
}

} // namespace vevez

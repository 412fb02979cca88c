#include "photoindex.h"

#include "catalogue.h"
#include "core/logging.h"
#include "platform/imagereader.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vevez {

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
    entry.folder = folder;
    entry.file = file;
    entry.size = size;
    entry.modified = modified;
    const QString path = IndexFilePath(folder, file);
    entry.exists = QFileInfo::exists(path);
    if (!entry.exists)
        return entry;

    platform::ImageReadRequest request;
    request.size = kIndexThumbnailSize;
    request.quality = false;
    request.fastRaw = options.fastRaw;
    QString error;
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
                 {folder, file});
    return query.isActive() && query.next();
}

IndexWriter::IndexWriter(QSqlDatabase db, int batchSize)
    : mDb(std::move(db)), mBatchSize(std::max(1, batchSize))
{
}

IndexWriter::~IndexWriter()
{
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
    batch.swap(mPending);

    Transaction transaction(mDb);
    int written = 0;
    int already = 0;
    for (const IndexEntry& entry : batch) {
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
    if (!transaction.commit()) {
        mFailed += written;
        mError = mDb.lastError().text();
        qCWarning(lcCatalogue) << "index batch not committed" << mError;
        return false;
    }
    mWritten += written;
    mAlreadyThere += already;
    return true;
}

} // namespace vevez

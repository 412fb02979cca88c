#pragma once

#include "photometadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSqlDatabase>
#include <QString>

#include <vector>

// The per-file work behind the photo index, shared by the folder listing and the
// catalogue-wide index update: making one entry from a file (thumbnail + metadata), and
// writing entries into AuxThumb in batches without ever making two rows for one file.

namespace vevez {

// Side of the box the index thumbnails are read into.
inline constexpr int kIndexThumbnailSize = 260;

struct IndexEntry
{
    QString folder; // as the folder tree gives it, no trailing separator
    QString file;   // bare file name
    qint64 size = 0;
    QDateTime modified;
    // False when the file was gone by the time it was read: no cell, no row.
    bool exists = false;
    // The aux of the file's out-of-date row, which this entry takes the place of when it
    // is written (0: the file had no row). Until then the old row stays, so that a
    // cancelled or failed re-read never takes a photo out of the index.
    qint64 replaces = 0;
    // The 260 thumbnail; null when the picture could not be read.
    QImage thumbnail;
    // The thumbnail as stored in the index (a JPEG file); empty with a null thumbnail.
    QByteArray thumbJpeg;
    PhotoMetadata metadata;
};

struct IndexEntryOptions
{
    bool fastRaw = false;     // Sizes/ViewFastRAW
    bool readMetadata = true; // false when the caller knows a row already exists
};

// Reads one file: the 260 thumbnail through the picture reader (embedded thumbnails
// allowed), the EXIF/IPTC record, and the JPEG bytes of the thumbnail. Touches no
// catalogue and no widget, so it runs on any thread.
IndexEntry MakeIndexEntry(const QString& folder, const QString& file, qint64 size,
                          const QDateTime& modified, const IndexEntryOptions& options = {});

// The full path of a file of the index: folder, separator, name.
QString IndexFilePath(const QString& folder, const QString& file);

// True when AuxThumb holds a row for (folder, file).
bool IndexRowExists(const QSqlDatabase& db, const QString& folder, const QString& file);

// Writes one entry as its file's row, in place of the row the file had (if any): a file
// read again (after an edit, or on the user's asking) is shown from the index as it is
// now. False with *error when the catalogue refused it.
bool StoreIndexEntry(const QSqlDatabase& db, IndexEntry entry, QString* error);

// Writes entries into AuxThumb through one connection, grouping them into transactions
// of up to batchSize rows. An entry that replaces a stale row deletes that row and
// inserts its own in one step: both happen or neither. A row that is already there for
// (folder, file), whether found before the insert or rejected by the unique index, is
// left as it is and counted as "already there". Entries whose file had vanished are
// skipped.
class IndexWriter
{
public:
    explicit IndexWriter(QSqlDatabase db, int batchSize = 32);
    ~IndexWriter();
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    // Queues the entry; writes the batch once it is full.
    void add(IndexEntry entry);
    // Writes what is queued. Returns false when the batch could not be committed (its
    // rows are then lost to the index, never to the disk); error() says why.
    bool flush();

    // Rows added for files that had none.
    int written() const { return mWritten; }
    // Stale rows replaced by fresh ones.
    int replaced() const { return mReplaced; }
    int alreadyThere() const { return mAlreadyThere; }
    int failed() const { return mFailed; }
    QString error() const { return mError; }

private:
    enum class Replacement { Done, NotThere, Failed };
    Replacement replace(const IndexEntry& entry, QString* error);

    QSqlDatabase mDb;
    int mBatchSize;
    std::vector<IndexEntry> mPending;
    int mWritten = 0;
    int mReplaced = 0;
    int mAlreadyThere = 0;
    int mFailed = 0;
    QString mError;
};

} // namespace vevez

#pragma once

#include "musictags.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFutureWatcher>
#include <QIcon>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

// The music list: which files of a folder count as music, the rows that show them and
// the table model behind the grid sgMusic. Reading the tags of a large folder runs on a
// worker thread so the window keeps answering while it fills.

namespace vevez {

struct MusicRow
{
    QString name;     // the file name with its extension (what every command uses)
    QString folder;   // where the file is, without a trailing separator
    QString sizeText; // the size column, trimmed
    MusicTag tag;
    bool missing = false; // a favourite whose file is gone: shown in grey

    QString fullPath() const;
};

// Music is told by the name: ".MP3" or ".WAV" anywhere in it, in any case.
bool IsMusicFileName(const QString& name);

// The size column: "#,##0 Kb" below 1 024 Kb, else "#,##0.0 Mb" (thousands with ",").
QString MusicSizeText(qint64 bytes);

// The music files of a folder in name order (numbers compared as numbers), each with
// its tag and size. An unreadable folder gives an empty list. The stop flag, when given,
// is checked between files.
QList<MusicRow> ListMusicFolder(const QString& folder, const std::atomic_bool* stop = nullptr);

// Columns of sgMusic.
enum MusicColumn {
    kColTitle = 0,
    kColArtist,
    kColAlbum,
    kColYear,
    kColGenre,
    kColComment,
    kColSize,
    kMusicColumns
};
// The header texts and widths of the columns.
QString MusicColumnTitle(int column);
int MusicColumnWidth(int column);

class MusicListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(QList<MusicRow> rows);
    void clear() { setRows({}); }
    const MusicRow& row(int index) const { return mRows.at(index); }
    const QList<MusicRow>& rows() const { return mRows; }

    // The row that plays (red, with the playing picture); -1 for none.
    void setPlayingRow(int row);
    int playingRow() const { return mPlaying; }
    // The pictures of the first cell: a note, and the note that plays.
    void setIcons(const QIcon& normal, const QIcon& playing);

private:
    QList<MusicRow> mRows;
    int mPlaying = -1;
    QIcon mIcon, mPlayingIcon;
};

// Lists a folder on a worker thread and hands the rows over on the caller's thread. A
// new request makes the one still running stop and its rows are dropped, so only the
// folder asked for last is ever shown.
class MusicListing : public QObject
{
    Q_OBJECT

public:
    explicit MusicListing(QObject* parent = nullptr);
    ~MusicListing() override;

    void start(const QString& folder);
    void cancel();
    bool isRunning() const { return mWatcher.isRunning(); }
    QString folder() const { return mFolder; }
    // Waits for the running listing (tests, closing).
    void waitForFinished();

signals:
    void finished(const QString& folder, const QList<MusicRow>& rows);

private:
    QFutureWatcher<QList<MusicRow>> mWatcher;
    std::shared_ptr<std::atomic_bool> mStop;
    QString mFolder;
};

} // namespace vevez

/*
 * Builds the rows of the music grid from a disk folder and serves them through a table model.
 * ListMusicFolder filters and sorts the file names, fills in sizes on the calling thread, then
 * reads the tags in parallel while checking a shared stop flag. MusicListing runs that listing on
 * a worker, keeps one stop flag per request, and emits finished on its own thread only when the
 * request was not cancelled. MusicListModel holds the rows and a playing row index, which it
 * colours and decorates in data().
 */
#include "musiclist.h"

#include "core/nameorder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vevez {
namespace {

// One header entry: its text and its starting width in pixels.
struct ColumnSpec
{
    const char16_t* title;
    int width;
};

// Indexed by MusicColumn, so the order here must follow the enum and the array holds exactly
// kMusicColumns entries.
constexpr ColumnSpec kColumns[kMusicColumns] = {
    {u" Título", 298}, {u" Autor", 156},       {u" Album", 117},  {u" Ano", 50},
    {u" Género", 91},  {u" Comentários", 110}, {u" Tamanho", 66},
};

QString groupedNumber(double value, int decimals)
{
    static const QLocale c = [] {
        QLocale locale = QLocale::c();
        // The C locale omits group separators by default; resetting the options turns them back
        // on, so 12345 prints as "12,345".
        locale.setNumberOptions(QLocale::DefaultNumberOptions); // keeps "," between thousands
        return locale;
    }();
    return c.toString(value, 'f', decimals);
}

} // namespace

QString MusicRow::fullPath() const
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QDir::separator()) || folder.endsWith(u'/'))
        return folder + name;
    return folder + QDir::separator() + name;
}

bool IsMusicFileName(const QString& name)
{
    return name.contains(QLatin1String(".MP3"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String(".WAV"), Qt::CaseInsensitive);
}

QString MusicSizeText(qint64 bytes)
{
    // Example: 500 000 bytes is 488.28 Kb and shows "488 Kb"; 3 500 000 bytes is 3417.97 Kb, at
    // least 1024, so it shows 3.34 Mb as "3.3 Mb".
    const double kb = double(bytes) / 1024.0;
    if (kb < 1024.0)
        return groupedNumber(std::round(kb), 0) + QStringLiteral(" Kb");
    return groupedNumber(kb / 1024.0, 1) + QStringLiteral(" Mb");
}

QList<MusicRow> ListMusicFolder(const QString& folder, const std::atomic_bool* stop)
{
    QList<MusicRow> rows;
    const QDir dir(folder);
    // An empty string would otherwise make QDir name the current directory.
    if (folder.isEmpty() || !dir.exists())
        return rows;
    // cleanPath drops any trailing separator except on a root, which keeps row folders in the form
    // MusicRow expects.
    const QString base = QDir::toNativeSeparators(QDir::cleanPath(dir.absolutePath()));
    QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QFileInfo& e) { return !IsMusicFileName(e.fileName()); }),
                  entries.end());
    // Sorted before the rows are built, so the grid order is fixed before any tag is read.
    SortByName(entries, [](const QFileInfo& e) { return e.fileName(); });
    rows.reserve(entries.size());
    for (const QFileInfo& entry : entries) {
        MusicRow row;
        row.name = entry.fileName();
        row.folder = base;
        row.sizeText = MusicSizeText(entry.size());
        rows.append(std::move(row));
    }
    // Tags are read on every core: each file is opened on its own, and the files of a
    // large folder are mostly waiting on the disk or on TagLib's parsing.
    QtConcurrent::blockingMap(rows, [stop](MusicRow& row) {
        // Once the flag is set, the remaining rows skip their tag read, which is what lets a
        // stopped listing end quickly.
        if (!stop || !stop->load())
            row.tag = ReadMusicTag(row.fullPath());
    });
    // A listing stopped at any point returns nothing rather than a partly tagged list.
    if (stop && stop->load())
        return {};
    return rows;
}

QString MusicColumnTitle(int column)
{
    return column >= 0 && column < kMusicColumns ? QString::fromUtf16(kColumns[column].title)
                                                 : QString();
}

int MusicColumnWidth(int column)
{
    return column >= 0 && column < kMusicColumns ? kColumns[column].width : 0;
}

int MusicListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int MusicListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMusicColumns;
}

QVariant MusicListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return {};
    const MusicRow& r = mRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // Every cell text starts with one space, matching the leading space of the column titles.
        const auto space = [](const QString& text) -> QString { return u' ' + text; };
        switch (index.column()) {
        case kColTitle:
            return space(r.name);
        case kColArtist:
            return space(r.tag.artist);
        case kColAlbum:
            return space(r.tag.album);
        case kColYear:
            return space(r.tag.year);
        case kColGenre:
            return space(r.tag.genre);
        case kColComment:
            return space(r.tag.comment);
        case kColSize:
            return space(r.sizeText);
        }
        return {};
    }
    case Qt::DecorationRole:
        if (index.column() == kColTitle)
            return index.row() == mPlaying ? mPlayingIcon : mIcon;
        return {};
    case Qt::ForegroundRole:
        // The playing colour wins over the grey of a missing file.
        if (index.row() == mPlaying)
            return QColor(Qt::red);
        return r.missing ? QColor(128, 128, 128) : QColor(Qt::black);
    }
    return {};
}

QVariant MusicListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return MusicColumnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MusicListModel::setRows(QList<MusicRow> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    // A new list clears the playing mark; the panel restores it when needed.
    mPlaying = -1;
    endResetModel();
}

void MusicListModel::setPlayingRow(int row)
{
    const int old = mPlaying;
    // An index outside the rows means no row plays.
    mPlaying = row >= 0 && row < mRows.size() ? row : -1;
    // Both the row that lost the mark and the row that gained it are repainted; -1 is skipped by
    // the range check.
    for (int r : {old, mPlaying}) {
        if (r >= 0 && r < mRows.size())
            emit dataChanged(index(r, 0), index(r, kMusicColumns - 1));
    }
}

void MusicListModel::setIcons(const QIcon& normal, const QIcon& playing)
{
    mIcon = normal;
    mPlayingIcon = playing;
    // Only the first column is repainted, since only it shows a picture.
    if (!mRows.isEmpty())
        emit dataChanged(index(0, 0), index(int(mRows.size()) - 1, 0));
}

MusicListing::MusicListing(QObject* parent) : QObject(parent)
{
    // Rows of a cancelled request are dropped; the check reads the current flag, which start
    // replaces for each new request.
    connect(&mWatcher, &QFutureWatcher<QList<MusicRow>>::finished, this, [this] {
        if (mStop && mStop->load())
            return;
        emit finished(mFolder, mWatcher.result());
    });
}

MusicListing::~MusicListing()
{
    cancel();
    // Waiting keeps the watcher alive until the worker has finished with its future.
    mWatcher.waitForFinished();
}

void MusicListing::start(const QString& folder)
{
    cancel();
    // Waiting before the new flag is installed keeps two listings from running at once.
    mWatcher.waitForFinished(); // a stopped listing ends at its next file
    mFolder = folder;
    // The worker holds its own copy of the pointer, so its flag stays valid after mStop points at
    // a newer one.
    auto stop = std::make_shared<std::atomic_bool>(false);
    mStop = stop;
    mWatcher.setFuture(
        QtConcurrent::run([folder, stop] { return ListMusicFolder(folder, stop.get()); }));
}

void MusicListing::cancel()
{
    if (mStop)
        mStop->store(true);
}

void MusicListing::waitForFinished()
{
    mWatcher.waitForFinished();
}

} // namespace vevez

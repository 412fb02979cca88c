#include "thumbmodel.h"

#include "browse/resample/resample.h"
#include "core/nameorder.h"
#include "platform/decoderpool.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent>

namespace vevez {

namespace {

// Enough for several screens of large cells; far below one picture per photo.
constexpr qint64 kDefaultCacheBytes = 48ll * 1024 * 1024;
// Fresh pictures kept until first drawn; the rest are decoded again from JPEG.
constexpr int kMaxFresh = 64;

QImage smoothScale(const QImage& source, const QSize& box)
{
    if (source.width() <= box.width() && source.height() <= box.height())
        return source;
    return source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ThumbScaler ThumbScalerFor(const QString& filterName)
{
    // A blank or unknown name keeps the default look, Qt's smooth scaling.
    const std::optional<ResampleFilter> filter = ResampleFilterFromName(filterName);
    if (!filter)
        return smoothScale;
    return [kernel = *filter](const QImage& source, const QSize& box) {
        if (source.width() <= box.width() && source.height() <= box.height())
            return source;
        return Resample(source, source.size().scaled(box, Qt::KeepAspectRatio), kernel);
    };
}

// Why a cell shows the broken-picture mark, when its file made the decoder fail; asked
// when the tooltip is, so it costs nothing while the cells are drawn.
static QString DecoderFailureOf(const ThumbCell& cell)
{
    if (!cell.jpeg.isEmpty() || cell.sourceKey != 0 || cell.unreadableName)
        return {};
    const auto reason = platform::KnownDecoderFailure(cell.fileName);
    if (!reason)
        return {};
    return platform::DecoderFailureMessage(*reason) +
           QStringLiteral("\n«Tentar ler de novo» (no menu da miniatura) lê-a outra vez.");
}

static QString CellName(const ThumbCell& cell)
{
    return cell.fileName.mid(cell.fileName.lastIndexOf(u'/') + 1);
}

ThumbModel::ThumbModel(QObject* parent)
    : QAbstractListModel(parent), mScaler(smoothScale), mCollator(NameCollator())
{
    mCache.setMaxCost(kDefaultCacheBytes);
}

int ThumbModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mCells.size());
}

QVariant ThumbModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= mCells.size())
        return {};
    const ThumbCell& c = mCells.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case BottomTextRole:
        return c.bottomText;
    case Qt::ToolTipRole:
        if (c.unreadableName)
            return QStringLiteral("Nome ilegível: %1").arg(c.fileName);
        if (const QString why = DecoderFailureOf(c); !why.isEmpty())
            return QString(c.fileName + u'\n' + why);
        return c.fileName;
    case DecoderFailureRole:
        return DecoderFailureOf(c);
    case FileNameRole:
        return c.fileName;
    case UnreadableNameRole:
        return c.unreadableName;
    case ChangedMarkRole:
        return c.changedMark;
    case TopTextRole:
        return c.topText;
    case JpegRole:
        return jpeg(index.row());
    default:
        return {};
    }
}

quint64 ThumbModel::store(const ThumbCell& cell, ThumbCell* stored)
{
    const quint64 id = mNextId++;
    *stored = cell;
    if (!stored->picture.isNull() && mFresh.size() < kMaxFresh)
        mFresh.insert(id, stored->picture);
    stored->picture = QImage();
    return id;
}

void ThumbModel::append(const QList<ThumbCell>& cells)
{
    if (cells.isEmpty())
        return;
    const int first = int(mCells.size());
    beginInsertRows({}, first, first + int(cells.size()) - 1);
    for (const ThumbCell& c : cells) {
        ThumbCell stored;
        const quint64 id = store(c, &stored);
        mCells.append(std::move(stored));
        mIds.append(id);
    }
    endInsertRows();
}

void ThumbModel::insertInNameOrder(const QList<ThumbCell>& cells)
{
    // Listings deliver their cells mostly in order, so runs that belong at the end go
    // in as one block; only a cell that sorts before the last row is placed alone.
    QList<ThumbCell> tail;
    QString lastName = mCells.isEmpty() ? QString() : CellName(mCells.last());
    for (const ThumbCell& c : cells) {
        const QString name = CellName(c);
        if ((mCells.isEmpty() && tail.isEmpty()) || !NameLess(mCollator, name, lastName)) {
            tail.append(c);
            lastName = name;
            continue;
        }
        append(tail);
        tail.clear();
        int low = 0;
        int high = int(mCells.size());
        while (low < high) {
            const int middle = (low + high) / 2;
            if (NameLess(mCollator, name, CellName(mCells.at(middle))))
                high = middle;
            else
                low = middle + 1;
        }
        beginInsertRows({}, low, low);
        ThumbCell stored;
        const quint64 id = store(c, &stored);
        mCells.insert(low, std::move(stored));
        mIds.insert(low, id);
        endInsertRows();
    }
    append(tail);
}

void ThumbModel::clear()
{
    beginResetModel();
    mCells.clear();
    mIds.clear();
    mCache.clear();
    mFresh.clear();
    endResetModel();
}

void ThumbModel::removeRow(int row)
{
    if (row < 0 || row >= mCells.size())
        return;
    beginRemoveRows({}, row, row);
    mFresh.remove(mIds.at(row));
    mCells.removeAt(row);
    mIds.removeAt(row);
    endRemoveRows();
}

void ThumbModel::replaceJpeg(int row, const QByteArray& jpeg)
{
    if (row < 0 || row >= mCells.size())
        return;
    mFresh.remove(mIds.at(row));
    // A new id leaves the old pictures in the cache to age out unseen.
    mIds[row] = mNextId++;
    mCells[row].jpeg = jpeg;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

void ThumbModel::setChangedMark(int row, bool changed)
{
    if (row < 0 || row >= mCells.size() || mCells.at(row).changedMark == changed)
        return;
    mCells[row].changedMark = changed;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {ChangedMarkRole});
}

QList<ThumbCell> ThumbModel::cells() const
{
    return mCells;
}

void ThumbModel::setJpegSource(JpegSource source)
{
    mSource = std::move(source);
    mCache.clear();
}

QByteArray ThumbModel::jpeg(int row) const
{
    if (row < 0 || row >= mCells.size())
        return {};
    const ThumbCell& c = mCells.at(row);
    if (!c.jpeg.isEmpty() || c.sourceKey == 0 || !mSource)
        return c.jpeg;
    return mSource(c);
}

void ThumbModel::setScaler(ThumbScaler scaler)
{
    mScaler = scaler ? std::move(scaler) : ThumbScaler(smoothScale);
    mCache.clear();
}

void ThumbModel::setCacheBytes(qint64 bytes)
{
    mCache.setMaxCost(std::max<qint64>(bytes, 1));
}

QImage ThumbModel::decoded(const QByteArray& bytes, const QSize& box) const
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false); // stored thumbnails are already upright
    const QSize stored = reader.size();
    const bool smooth = mScaler.target<QImage (*)(const QImage&, const QSize&)>() &&
                        *mScaler.target<QImage (*)(const QImage&, const QSize&)>() == &smoothScale;
    if (smooth && stored.isValid() &&
        (stored.width() > box.width() || stored.height() > box.height())) {
        // The JPEG decoder reduces by halves while it decodes, then scales smoothly to
        // the box: the same picture as decoding whole and scaling, in a fraction of the
        // time, which a screen of cells pays on every scroll.
        reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio));
    }
    return reader.read();
}

QImage ThumbModel::fitted(const QImage& source, const QSize& box) const
{
    if (source.isNull())
        return {};
    QImage scaled = mScaler(source, box);
    if (scaled.format() != QImage::Format_RGB32 &&
        scaled.format() != QImage::Format_ARGB32_Premultiplied)
        scaled = scaled.convertToFormat(
            scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return scaled;
}

QImage ThumbModel::picture(int row, const QSize& box) const
{
    if (row < 0 || row >= mCells.size() || box.isEmpty())
        return {};
    const Key key{mIds.at(row), box.width(), box.height()};
    if (const QImage* hit = mCache.object(key))
        return *hit;
    QImage source = mFresh.take(key.id);
    if (source.isNull()) {
        const QByteArray bytes = jpeg(row);
        if (bytes.isEmpty())
            return {};
        ++mDecodes;
        source = decoded(bytes, box);
    }
    const QImage scaled = fitted(source, box);
    if (!scaled.isNull())
        mCache.insert(key, new QImage(scaled), std::max<qsizetype>(1, scaled.sizeInBytes()));
    return scaled;
}

void ThumbModel::prepare(const QList<std::pair<int, QSize>>& cells) const
{
    struct Job
    {
        Key key;
        QByteArray bytes;
        QImage picture;
    };
    std::vector<Job> jobs;
    for (const auto& [row, box] : cells) {
        if (row < 0 || row >= mCells.size() || box.isEmpty())
            continue;
        const Key key{mIds.at(row), box.width(), box.height()};
        if (mCache.contains(key) || mFresh.contains(key.id))
            continue;
        // The bytes are read here: the source may use this thread's connection.
        QByteArray bytes = jpeg(row);
        if (!bytes.isEmpty())
            jobs.push_back({key, std::move(bytes), {}});
    }
    if (jobs.size() < 2)
        return; // drawing decodes it as well
    // Only the decoding is shared out: a resampling filter spreads its own work.
    QtConcurrent::blockingMap(jobs, [this](Job& job) {
        job.picture = decoded(job.bytes, QSize(job.key.width, job.key.height));
    });
    for (Job& job : jobs) {
        ++mDecodes;
        QImage scaled = fitted(job.picture, QSize(job.key.width, job.key.height));
        if (scaled.isNull())
            continue;
        const qsizetype cost = std::max<qsizetype>(1, scaled.sizeInBytes());
        mCache.insert(job.key, new QImage(std::move(scaled)), cost);
    }
}

} // namespace vevez

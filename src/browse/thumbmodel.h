#pragma once

#include "thumbcell.h"

#include <QAbstractListModel>
#include <QCache>
#include <QCollator>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

namespace vevez {

// Resamples a decoded thumbnail into the box of a cell. The fourteen named filters of
// ZoomCompress/Thumb plug in here; ThumbScalerFor gives the one for a setting value.
using ThumbScaler = std::function<QImage(const QImage& source, const QSize& box)>;
ThumbScaler ThumbScalerFor(const QString& filterName);

// The cells of a thumbnail view. Cells keep their JPEG bytes only; the pictures drawn
// from them are decoded on demand and kept in a cache limited in bytes, so a folder of
// 20 000 photos never holds 20 000 decoded pictures.
class ThumbModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        FileNameRole = Qt::UserRole + 1,
        TopTextRole,
        BottomTextRole,
        JpegRole,
        UnreadableNameRole,
        ChangedMarkRole,
        // Why the cell's file could not be read when it made the decoder fail (the
        // sentence the user is told, with the reason); empty otherwise.
        DecoderFailureRole,
    };

    explicit ThumbModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void append(const QList<ThumbCell>& cells);
    // Inserts each cell at its place in name order (the file name of its path, by
    // NameCollator), the rows already held being in that order. A changed photo listed
    // after the index-served ones thus takes its place instead of going to the end.
    void insertInNameOrder(const QList<ThumbCell>& cells);
    void clear();
    void removeRow(int row);
    // A new thumbnail for the cell; its cached pictures are dropped.
    void replaceJpeg(int row, const QByteArray& jpeg);
    void setChangedMark(int row, bool changed);
    const ThumbCell& cell(int row) const { return mCells.at(row); }
    QList<ThumbCell> cells() const;

    // The cell's picture fitted into the box; null for an empty cell. Decodes on a
    // cache miss.
    QImage picture(int row, const QSize& box) const;
    // Decodes the pictures of these cells (row, box) that are not at hand yet, on all
    // cores, so that drawing a screen of them finds them ready.
    void prepare(const QList<std::pair<int, QSize>>& cells) const;

    // Where a cell with a sourceKey and no bytes gets its thumbnail when it is drawn;
    // the bytes are not kept in the cell. Cells of a long search thus cost their names
    // until they scroll into view.
    using JpegSource = std::function<QByteArray(const ThumbCell& cell)>;
    void setJpegSource(JpegSource source);
    // The cell's JPEG bytes, from its source when it keeps none.
    QByteArray jpeg(int row) const;

    void setScaler(ThumbScaler scaler);
    void setCacheBytes(qint64 bytes);
    qint64 cachedBytes() const { return mCache.totalCost(); }
    int decodes() const { return mDecodes; }

private:
    struct Stored
    {
        ThumbCell cell;
        quint64 id;
    };
    struct Key
    {
        quint64 id;
        int width;
        int height;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.id, key.width, key.height);
    }

    quint64 store(const ThumbCell& cell, ThumbCell* stored);
    // The JPEG bytes decoded for the box (reduced while decoding where the scaler allows);
    // safe on any thread.
    QImage decoded(const QByteArray& bytes, const QSize& box) const;
    // The picture scaled into the box by the scaler, in a format ready to draw.
    QImage fitted(const QImage& source, const QSize& box) const;

    QList<ThumbCell> mCells;
    QList<quint64> mIds;
    quint64 mNextId = 1;
    ThumbScaler mScaler;
    JpegSource mSource;
    mutable QCache<Key, QImage> mCache;
    // Pictures handed in with new cells, waiting for their first draw.
    mutable QHash<quint64, QImage> mFresh;
    mutable int mDecodes = 0;
    QCollator mCollator;
};

} // namespace vevez

#include "thumbview.h"

#include <QContextMenuEvent>
#include <QPainter>

namespace vevez {

namespace {

constexpr int kFrame = 3;   // selection frame
constexpr int kPadding = 4; // between frame and picture

} // namespace

ThumbDelegate::ThumbDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    mSelection = QColor(0, 255, 0); // lime
}

QRect ThumbDelegate::pictureRect(const QRect& cell, const QFontMetrics& metrics, bool topText) const
{
    const int text = metrics.height() + 2;
    QRect inner = cell.adjusted(kFrame + kPadding, kFrame + kPadding, -(kFrame + kPadding),
                                -(kFrame + kPadding));
    inner.setBottom(inner.bottom() - text * (mPathCaptions ? 2 : 1));
    if (topText)
        inner.setTop(inner.top() + text);
    return inner;
}

void ThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ThumbModel*>(index.model());
    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(cell, Qt::black);
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    painter->fillRect(inner, ThumbView::thumbnailBackground());

    const QString top = index.data(ThumbModel::TopTextRole).toString();
    const QRect box = pictureRect(cell, option.fontMetrics, !top.isEmpty());
    if (model) {
        const QImage picture = model->picture(index.row(), box.size());
        if (!picture.isNull()) {
            QRect target(QPoint(0, 0), picture.size());
            target.moveCenter(box.center());
            painter->drawImage(target.topLeft(), picture);
        }
    }

    painter->setPen(Qt::white);
    painter->setFont(option.font);
    const int textHeight = option.fontMetrics.height() + 2;
    const int textWidth = inner.width() - 2 * kFrame;
    const QStringList lines = captionLines(index.data(ThumbModel::BottomTextRole).toString(),
                                           option.fontMetrics, textWidth);
    for (int i = 0; i < lines.size(); ++i) {
        const int fromBottom = int(lines.size()) - i;
        const QRect textArea(inner.left() + kFrame,
                             inner.bottom() - kFrame - fromBottom * textHeight + 1, textWidth,
                             textHeight);
        painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
    }
    if (!top.isEmpty()) {
        const QRect topArea(inner.left() + kFrame, inner.top() + kFrame, inner.width() - 2 * kFrame,
                            textHeight);
        painter->drawText(topArea, Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(top, Qt::ElideMiddle, topArea.width()));
    }

    if (option.state & QStyle::State_Selected) {
        QPen pen(mSelection, kFrame);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(
            QRectF(cell).adjusted(kFrame / 2.0, kFrame / 2.0, -kFrame / 2.0, -kFrame / 2.0));
    }
    painter->restore();
}

QStringList ThumbDelegate::captionLines(const QString& text, const QFontMetrics& metrics,
                                        int width) const
{
    if (!mPathCaptions || metrics.horizontalAdvance(text) <= width)
        return {metrics.elidedText(text, Qt::ElideMiddle, width)};
    qsizetype cut = text.lastIndexOf(u'/');
    if (cut < 0)
        cut = text.lastIndexOf(u'\\');
    if (cut <= 0)
        return {metrics.elidedText(text, Qt::ElideMiddle, width)};
    // The folder keeps its end (the folders nearest the photo), the name stays whole
    // as far as it can.
    return {metrics.elidedText(text.left(cut + 1), Qt::ElideLeft, width),
            metrics.elidedText(text.mid(cut + 1), Qt::ElideMiddle, width)};
}

QSize ThumbDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {mSide, mSide};
}

ThumbView::ThumbView(QWidget* parent)
    : QListView(parent), mModel(new ThumbModel(this)), mDelegate(new ThumbDelegate(this))
{
    setModel(mModel);
    setItemDelegate(mDelegate);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(256);
    setSpacing(2);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    setThumbnailSize(40);
}

void ThumbView::setThumbnailSize(int thumbnails)
{
    const int side = std::clamp(thumbnails, 1, 2000) + kCellExtra;
    mDelegate->setCellSide(side);
    setGridSize(QSize(side + 2 * spacing(), side + 2 * spacing()));
    mModel->setCacheBytes(std::max<qint64>(48ll * 1024 * 1024, qint64(side) * side * 4 * 400));
    doItemsLayout();
}

void ThumbView::setSelectionColor(const QColor& color)
{
    mDelegate->setSelectionColor(color);
    viewport()->update();
}

void ThumbView::setResamplingFilter(const QString& filterName)
{
    mModel->setScaler(ThumbScalerFor(filterName));
    viewport()->update();
}

int ThumbView::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

QList<int> ThumbView::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && !selectionModel()->isSelected(index))
        setCurrentIndex(index);
    emit menuRequested(event->globalPos());
    event->accept();
}

} // namespace vevez

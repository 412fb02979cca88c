/*
 * Lays out and draws the thumbnail grid: a QListView in icon mode over a ThumbModel, with
 * ThumbDelegate painting each cell. A cell gets a one-pixel black border and a background. Its
 * picture is centred in the box left after the frame, padding and caption lines, or a drawn mark
 * replaces it for an unreadable name or a failed read. Captions and the selection frame are drawn
 * last. Before each paint the view collects the cells in the repainted area and has the model
 * decode them together, so the delegate's per-cell picture calls find them cached.
 * setThumbnailSize keeps the cell side, grid and cache budget in step.
 */
#include "thumbview.h"

#include "core/trace.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace vevez {

namespace {

// kFrame is both the selection pen width and the captions' inset. Together with kPadding it takes
// 7 pixels from each side before the picture box.
constexpr int kFrame = 3;   // selection frame
constexpr int kPadding = 4; // between frame and picture

// The mark of a file that could not be read: a picture frame torn in two.
void DrawBrokenPicture(QPainter* painter, const QRect& box)
{
    // Half the shorter side of the box, but at least 12: a 100 x 80 box gives 40.
    const int side = std::max(12, std::min(box.width(), box.height()) / 2);
    QRectF frame(0, 0, side, side * 0.8);
    frame.moveCenter(QRectF(box).center());
    const qreal crackX = frame.left() + frame.width() * 0.55;
    const QPolygonF crack{{crackX, frame.top()},
                          {crackX - frame.width() * 0.12, frame.top() + frame.height() * 0.35},
                          {crackX + frame.width() * 0.08, frame.top() + frame.height() * 0.6},
                          {crackX - frame.width() * 0.05, frame.bottom()}};
    QPen pen(QColor(235, 235, 235), std::max(2.0, side / 24.0));
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    // The left half and the right half, each a frame open along its edge of the crack.
    const QPolygonF otherCrack = crack.translated(pen.widthF() * 2, 0);
    painter->setPen(pen);
    // The left half runs from the crack's top to the top-left corner, down to the bottom-left
    // corner, and back to the crack's bottom; the crack itself then closes it.
    painter->drawPolyline(
        QPolygonF{crack.first(), frame.topLeft(), frame.bottomLeft(), crack.last()});
    painter->drawPolyline(crack);
    painter->drawPolyline(
        QPolygonF{otherCrack.first(), frame.topRight(), frame.bottomRight(), otherCrack.last()});
    painter->drawPolyline(otherCrack);
    // A mountain and a sun, the usual sign for a picture, on the left half.
    painter->drawLine(
        QPointF(frame.left() + frame.width() * 0.1, frame.bottom() - side * 0.1),
        QPointF(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.5));
    painter->drawEllipse(
        QPointF(frame.left() + frame.width() * 0.25, frame.top() + frame.height() * 0.28),
        side * 0.06, side * 0.06);
    // A red corner so that it reads as a fault, not as a drawing.
    painter->setPen(QPen(QColor(220, 40, 40), pen.widthF()));
    painter->drawLine(frame.bottomRight() + QPointF(-side * 0.25, 0), frame.bottomRight());
    painter->drawLine(frame.bottomRight() + QPointF(0, -side * 0.25), frame.bottomRight());
    painter->setRenderHint(QPainter::Antialiasing, false);
}

// The mark of a file whose name cannot be read: a question mark on an amber disc.
void DrawUnreadableName(QPainter* painter, const QRect& box)
{
    // Sized the same way as the broken-picture mark, so the two marks look alike in scale.
    const int side = std::max(12, std::min(box.width(), box.height()) / 2);
    QRectF disc(0, 0, side, side);
    disc.moveCenter(QRectF(box).center());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(240, 170, 30));
    painter->drawEllipse(disc);
    QFont font = painter->font();
    font.setBold(true);
    // The glyph is 0.7 of the disc but never below 8 pixels: a 12-pixel disc gets an 8-pixel font.
    font.setPixelSize(std::max(8, int(side * 0.7)));
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    painter->setRenderHint(QPainter::Antialiasing, false);
}

// The mark of an internet favourite whose page changed: 18 x 18 over the picture's
// top-left corner, 5 pixels in.
void DrawChangedMark(QPainter* painter, const QPoint& pictureTopLeft)
{
    // The mark has a fixed size, whatever the size of the cell.
    const QRect mark(pictureTopLeft + QPoint(5, 5), QSize(18, 18));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::white, 1.5));
    painter->setBrush(QColor(215, 30, 30));
    // The ellipse is inset by half the 1.5-pixel pen, so the stroke stays inside the 18-pixel
    // square.
    painter->drawEllipse(QRectF(mark).adjusted(0.75, 0.75, -0.75, -0.75));
    QFont font = painter->font();
    font.setBold(true);
    font.setPixelSize(13);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    painter->setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

ThumbDelegate::ThumbDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // This is the default colour until setSelectionColor replaces it.
    mSelection = QColor(0, 255, 0); // lime
}

// Worked example: a 100 x 100 cell at (0,0) with a font height of 14 gives text = 16. The inner
// rect is then 7..92 on both axes. One caption line lifts the bottom to 76, two path lines lift it
// to 60, and top text moves the top to 23. paint and prepareCellsIn both use this, so the model
// caches pictures under the box size that drawing will ask for.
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
    // With any other model only the background and captions are drawn.
    const auto* model = qobject_cast<const ThumbModel*>(index.model());
    painter->save();
    const QRect cell = option.rect;
    // The background is filled one pixel in from the black fill, which leaves a one-pixel black
    // border.
    painter->fillRect(cell, Qt::black);
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    painter->fillRect(inner, ThumbView::thumbnailBackground());

    const QString top = index.data(ThumbModel::TopTextRole).toString();
    const QRect box = pictureRect(cell, option.fontMetrics, !top.isEmpty());
    if (model) {
        // Cells with an unreadable name skip the model's picture call altogether.
        const QImage picture = index.data(ThumbModel::UnreadableNameRole).toBool()
                                   ? QImage()
                                   : model->picture(index.row(), box.size());
        if (!picture.isNull()) {
            // The scaler keeps the aspect ratio, so the picture can be smaller than the box on one
            // axis; it is centred on the box.
            QRect target(QPoint(0, 0), picture.size());
            target.moveCenter(box.center());
            painter->drawImage(target.topLeft(), picture);
            // The changed mark is drawn only over a real picture. It sits inside its own
            // save/restore because it changes the font and pen.
            if (index.data(ThumbModel::ChangedMarkRole).toBool()) {
                painter->save();
                DrawChangedMark(painter, target.topLeft());
                painter->restore();
            }
        } else if (index.data(ThumbModel::UnreadableNameRole).toBool()) {
            DrawUnreadableName(painter, box);
        } else {
            // Any other null picture, an empty JPEG included, shows the broken-picture mark.
            DrawBrokenPicture(painter, box);
        }
    }

    painter->setPen(Qt::white);
    painter->setFont(option.font);
    const int textHeight = option.fontMetrics.height() + 2;
    const int textWidth = inner.width() - 2 * kFrame;
    const QStringList lines = captionLines(index.data(ThumbModel::BottomTextRole).toString(),
                                           option.fontMetrics, textWidth);
    for (int i = 0; i < lines.size(); ++i) {
        // Lines are stacked upwards from the bottom. With inner.bottom 98, kFrame 3 and textHeight
        // 16, the last line's area starts at 80 and a first line above it starts at 64.
        const int fromBottom = int(lines.size()) - i;
        const QRect textArea(inner.left() + kFrame,
                             inner.bottom() - kFrame - fromBottom * textHeight + 1, textWidth,
                             textHeight);
        painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
    }
    if (!top.isEmpty()) {
        // Top text always gets a single line, elided in the middle.
        const QRect topArea(inner.left() + kFrame, inner.top() + kFrame, inner.width() - 2 * kFrame,
                            textHeight);
        painter->drawText(topArea, Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(top, Qt::ElideMiddle, topArea.width()));
    }

    // The selection frame is drawn last, on top of everything. It is inset by half of its 3-pixel
    // pen so the stroke lies inside the cell.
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
    // The caption stays on one line unless path captions are on and the text is wider than the
    // space.
    if (!mPathCaptions || metrics.horizontalAdvance(text) <= width)
        return {metrics.elidedText(text, Qt::ElideMiddle, width)};
    // The split is at the last slash, or at the last backslash when there is none. A cut at
    // position 0 or no separator at all keeps one elided line.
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
    // Every cell is the same square, which is what setUniformItemSizes relies on.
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
    // Uniform sizes let the view lay out from a single size hint, and batched layout places 256
    // items at a time on large folders.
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
    // The initial size goes through setThumbnailSize, so the delegate, grid and cache agree from
    // the start.
    setThumbnailSize(40);
}

void ThumbView::setThumbnailSize(int thumbnails)
{
    // The requested size is clamped to 1..2000 before kCellExtra is added. The grid adds the
    // spacing on both sides.
    const int side = std::clamp(thumbnails, 1, 2000) + kCellExtra;
    mDelegate->setCellSide(side);
    setGridSize(QSize(side + 2 * spacing(), side + 2 * spacing()));
    // The budget holds 400 cells at 4 bytes per pixel, never less than 48 MiB. Side 200 gives 64
    // 000 000 bytes; side 100 gives 16 000 000, so 48 MiB applies.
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
    mFilterName = filterName;
    // Setting the scaler clears the model's cache, so the update redraws every cell with the new
    // filter.
    mModel->setScaler(ThumbScalerFor(filterName));
    viewport()->update();
}

int ThumbView::currentRow() const
{
    const QModelIndex index = currentIndex();
    // Returns -1 when there is no current index.
    return index.isValid() ? index.row() : -1;
}

QList<int> ThumbView::selectedRows() const
{
    QList<int> rows;
    // The rows come back in ascending order, whatever order selectedIndexes gives.
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ThumbView::prepareCellsIn(const QRect& area)
{
    const int rows = mModel->rowCount();
    if (rows == 0 || area.isEmpty())
        return;
    // Cells run left to right, then down: the first one reaching into the area is found
    // by halves, the rest follow until one starts below it.
    int low = 0;
    int high = rows;
    // Finds the first row whose rect does not end above the area. An invalid rect counts as not
    // above, which pulls high down.
    while (low < high) {
        const int middle = (low + high) / 2;
        const QRect rect = visualRect(mModel->index(middle));
        if (rect.isValid() && rect.bottom() < area.top())
            low = middle + 1;
        else
            high = middle;
    }
    QList<std::pair<int, QSize>> cells;
    const QFontMetrics metrics = fontMetrics();
    for (int row = low; row < rows; ++row) {
        const QModelIndex index = mModel->index(row);
        const QRect rect = visualRect(index);
        // Walking stops at the first invalid cell or the first cell that starts below the area.
        if (!rect.isValid() || rect.top() > area.bottom())
            break;
        // Cells in the band but horizontally outside the area are skipped. Unreadable-name cells
        // are skipped too, since paint never asks for their picture.
        if (!rect.intersects(area) || index.data(ThumbModel::UnreadableNameRole).toBool())
            continue;
        const bool top = !index.data(ThumbModel::TopTextRole).toString().isEmpty();
        cells.append({row, mDelegate->pictureRect(rect, metrics, top).size()});
    }
    // The model skips pictures it already holds, and it leaves lone cells to be decoded when
    // drawn.
    mModel->prepare(cells);
}

void ThumbView::paintEvent(QPaintEvent* event)
{
    // A screen of new cells is decoded on both cores before they are drawn one by one.
    prepareCellsIn(event->rect());
    // The base class paints the cells through the delegate, which now finds the prepared pictures
    // cached.
    QListView::paintEvent(event);
    // The end-to-end timing counts a listing as shown at the first paint that holds all
    // its cells.
    TraceEvent("paint", mModel->rowCount(), objectName());
}

void ThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && !selectionModel()->isSelected(index))
        setCurrentIndex(index);
    // Right-clicking an unselected cell makes it current first, so the menu applies to it; a
    // selected cell keeps the wider selection. The signal is also emitted over empty space.
    emit menuRequested(event->globalPos());
    event->accept();
}

} // namespace vevez

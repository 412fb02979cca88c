#pragma once

#include "thumbmodel.h"

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

namespace vevez {

// Draws one cell: black border, the thumbnail on its background colour, the bottom
// text in white (and the top text above the picture when there is one), and a frame
// in the selection colour around a selected cell.
class ThumbDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ThumbDelegate(QObject* parent = nullptr);

    void setCellSide(int side) { mSide = side; }
    int cellSide() const { return mSide; }
    void setSelectionColor(const QColor& color) { mSelection = color; }
    QColor selectionColor() const { return mSelection; }
    // Bottom texts that are full paths (search results): a path too long for the cell
    // is drawn on two lines, the end of its folder above the whole file name, so that
    // hits in different folders can be told apart.
    void setPathCaptions(bool on) { mPathCaptions = on; }
    bool pathCaptions() const { return mPathCaptions; }
    // The lines the bottom text of a cell of that width is drawn on.
    QStringList captionLines(const QString& text, const QFontMetrics& metrics, int width) const;

    // The box the picture of a cell is drawn in.
    QRect pictureRect(const QRect& cell, const QFontMetrics& metrics, bool topText) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int mSide = 100;
    QColor mSelection{Qt::green};
    bool mPathCaptions = false;
};

// A thumbnail view (the folder view IVThumb, and the views of shared files and search
// results): a grid of square cells of Sizes/Thumbnails + 60 pixels on black, several
// cells selectable with Ctrl and Shift.
class ThumbView : public QListView
{
    Q_OBJECT

public:
    static constexpr int kCellExtra = 60;
    static QColor thumbnailBackground() { return QColor(94, 100, 157); }

    explicit ThumbView(QWidget* parent = nullptr);

    ThumbModel* thumbModel() const { return mModel; }
    ThumbDelegate* thumbDelegate() const { return mDelegate; }

    // The Sizes/Thumbnails value; cells are that plus 60 pixels square.
    void setThumbnailSize(int thumbnails);
    int cellSide() const { return mDelegate->cellSide(); }
    void setSelectionColor(const QColor& color);
    // The ZoomCompress/Thumb value; blank keeps the default scaling.
    void setResamplingFilter(const QString& filterName);
    QString resamplingFilter() const { return mFilterName; }

    int currentRow() const;
    QList<int> selectedRows() const;

signals:
    // Right click on the view, in global coordinates; the owner builds MnuThumb.
    void menuRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void prepareCellsIn(const QRect& area);

    ThumbModel* mModel;
    ThumbDelegate* mDelegate;
    QString mFilterName;
};

} // namespace vevez

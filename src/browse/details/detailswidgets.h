#pragma once

#include "photodetails.h"

#include <QImage>
#include <QTableWidget>
#include <QWidget>

// The drawing parts of the details panel: the histogram box, the preview view and the
// two metadata grids.

namespace vevez {

// "Histograma": the red, green and blue histograms over each other, with the levels
// 0 to 255 marked along the bottom.
class HistogramView : public QWidget
{
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);
    void setHistogram(const Histogram& histogram);
    void clear();
    const Histogram& histogram() const { return mHistogram; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Histogram mHistogram;
    bool mEmpty = true;
};

// "IEPreview": the picture fitted to the view on a gradient; the wheel zooms in and out
// around the pointer, dragging moves a zoomed picture, a double click fits it again.
class PreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    void clear() { setPicture({}); }
    const QImage& picture() const { return mPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double fitScale() const;
    QRectF pictureRect() const;

    QImage mPicture;
    double mZoom = 1.0; // relative to the fitted size
    QPointF mOffset;    // of the picture's centre from the view's centre
    QPoint mDragStart;
};

// A two-column grid with the title row "Propriedade" / "Valor" painted white on blue,
// property names read-only; values editable when asked.
QTableWidget* MakeMetadataGrid(const char* name, int rows, int nameWidth, int valueWidth,
                               bool editable, QWidget* parent);

} // namespace vevez

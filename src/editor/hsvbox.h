#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A colour chooser in hue, saturation and value: a square of saturation (left to right)
// by value (bottom to top) for the chosen hue, and a strip of hues beside it. Clicking or
// dragging in either picks the colour.

namespace vevez::editor {

class HSVBox : public QWidget
{
    Q_OBJECT

public:
    explicit HSVBox(QWidget* parent = nullptr);

    QColor colour() const { return QColor::fromHsv(mHue, mSaturation, mValue); }
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {150, 120}; }

signals:
    void colourChanged(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect squareRect() const;
    QRect stripRect() const;
    void pick(const QPoint& at, bool inStrip);

    int mHue = 0, mSaturation = 255, mValue = 255;
    bool mDraggingStrip = false;
    QImage mSquare; // remade when the hue or the size changes
    int mSquareHue = -1;
};

} // namespace vevez::editor

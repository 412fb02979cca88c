#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;
class QStatusBar;

namespace vevez {

// "Tamanho Miniaturas": a slider that sets the thumbnail cell size at once.
class TFSizeThumb : public QDialog
{
    Q_OBJECT

public:
    explicit TFSizeThumb(QWidget* parent = nullptr);

    // The size value (cell size minus 60) handed in; changed only by "&Ok".
    void setSizeValue(int value) { mValue = value; }
    int sizeValue() const { return mValue; }

    QSlider* tbSize = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

signals:
    // Every slider move, by the user or by the program: the new cell side in pixels.
    void cellSizeChanged(int pixels);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tbSizeChange(int position);
    int mValue = 40;
};

} // namespace vevez

#pragma once

#include <QDialog>
#include <QImage>
#include <QMessageBox>

#include <functional>

class QLineEdit;
class QPushButton;
class QStatusBar;

// "Nova ligação ...": the address and description of a new internet favourite and,
// when wanted, a picture of it taken from an area of the screen that the user drags
// out a few seconds later (time to bring the page into view).

namespace vevez {

// A full-screen layer over a still picture of the screen: the user drags a rectangle
// (Esc cancels). exec() returns Accepted with area() set.
class ScreenAreaOverlay : public QDialog
{
    Q_OBJECT
public:
    explicit ScreenAreaOverlay(const QImage& screen, QWidget* parent = nullptr);
    QRect area() const { return mArea.normalized(); }
    QImage picture() const { return mScreen.copy(area()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage mScreen;
    QRect mArea;
    bool mDragging = false;
};

class TFNewLink : public QDialog
{
    Q_OBJECT
public:
    // thumbFile: where the picture is written (JPEG, quality 80).
    TFNewLink(const QString& thumbFile, QWidget* parent = nullptr);

    QString url() const;
    QString description() const;

    // Tests replace the question, the wait and the area chosen.
    void setAsk(std::function<QMessageBox::StandardButton(const QString&)> ask)
    {
        mAsk = std::move(ask);
    }
    void setCaptureDelayMs(int ms) { mDelayMs = ms; }
    void setAreaChooser(std::function<QImage()> chooser) { mChooser = std::move(chooser); }
    void setMessageSink(std::function<void(const QString&)> sink) { mMessage = std::move(sink); }

    QLineEdit *edURL = nullptr, *edDesc = nullptr;
    QPushButton *btIniciar = nullptr, *btCancela = nullptr;
    QStatusBar* SB = nullptr;

    void btIniciarClick();

private:
    QImage captureArea();

    QString mThumbFile;
    int mDelayMs = 5000;
    std::function<QMessageBox::StandardButton(const QString&)> mAsk;
    std::function<QImage()> mChooser;
    std::function<void(const QString&)> mMessage;
};

// The captured area as stored: within 800 x 600 (CaptureStoredSize), resampled with
// the Mitchell filter, 24-bit.
QImage StoredCapture(const QImage& area);

} // namespace vevez

#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

// The picture view of the slideshow windows (the player's ITView, the editor's
// ImgPreview): a picture on black, either fitted to the view or reduced only when it
// is larger, and the transitions between one picture and the next. Frames are drawn by
// the normal paint path, one per refresh of the display; a frame that takes too long
// makes the next one skip ahead, so a transition always ends on time.

namespace vevez::slideshow {

class SlidePictureView : public QWidget
{
    Q_OBJECT
public:
    explicit SlidePictureView(QWidget* parent = nullptr);

    // Fit to the view (true) or only reduce pictures larger than the view.
    void setFitToView(bool fit);
    bool fitToView() const { return mFit; }

    // Shows the picture at once, ending a transition that runs.
    void setPicture(const QImage& picture);
    QImage picture() const { return mPicture; }

    // Changes from what is on screen now to the picture with the effect (0: at once).
    void runTransition(const QImage& picture, int effect, int durationMs);
    bool inTransition() const { return mActive; }
    // How far the running transition is, 0 ... 1 (1 when none runs).
    double transitionProgress() const { return mActive ? progress() : 1.0; }
    // The effect of the transition that runs or ran last.
    int lastEffect() const { return mEffect; }

    // What is on screen: the current frame of a transition, else the picture on black.
    QImage screenFrame() const;

    struct Stats
    {
        int transitions = 0;
        int frames = 0;         // frames drawn during transitions
        int expectedFrames = 0; // frames the display would have shown
    };
    Stats stats() const { return mStats; }

signals:
    void transitionFinished();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage canvasFor(const QImage& picture) const;
    void finishTransition();
    double progress() const;

    QImage mPicture;
    QImage mCanvas; // mPicture composed at the view's size
    bool mFit = false;

    bool mActive = false;
    int mEffect = 0;
    int mDurationMs = 1;
    QImage mFrom, mTo, mFrame;
    QElapsedTimer mClock;
    QTimer mTick;
    QTimer mEnd; // ends a transition that no paint reached (hidden window)
    Stats mStats;
};

} // namespace vevez::slideshow

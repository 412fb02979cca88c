#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// Hover zoom: resting the mouse on a thumbnail for the configured seconds shows an
// enlarged copy beside it. This class holds the rules and the zoom timer (TimerZoom)
// as plain state over an injected clock, so the window only has to call tick() when
// msUntilTick() says, and tests drive time without sleeping.

namespace vevez {

// The page of the main window's left page control, which decides the vertical offset.
enum class ZoomPage { Pastas, Favoritas, Partilha, Other };

class HoverZoom
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never decreasing
    using FileTest = std::function<bool(const QString&)>;
    using BusyTest = std::function<bool()>;

    HoverZoom(Clock clock, FileTest fileExists, BusyTest listingBusy);

    // Thumbnails/AutoZoom and Thumbnails/AutoZoomSec as stored. Always starts from off.
    void applySettings(const QString& autoZoom, const QString& autoZoomSec);

    // ZoomHover: the file under the mouse at (x, y) of the view that reports it. Returns
    // true when the zoom window must be hidden now (a new file starts waiting).
    bool report(const QString& file, const QPoint& mouse);

    // What a tick of the timer asks the window to do.
    struct Show
    {
        QString file;
        QPoint mouse;
    };
    // Call when msUntilTick() has run out. Shows the waiting file (and stops the timer),
    // or does nothing and keeps counting when the file is gone or a listing runs.
    std::optional<Show> tick();
    // Milliseconds until the next tick; -1 while the timer is stopped or can never tick
    // (an interval of 0).
    qint64 msUntilTick() const;

    // The mouse left the main thumbnail view: forget everything and hide the window.
    void mouseLeft();
    // A click on the toolbar outside its buttons: forget, the window stays.
    void toolbarClicked();
    // Pause (false) or resume (true) around long operations; nothing while off.
    void setActive(bool on);
    // The zoom window's own show stops the timer too.
    void windowShown() { mTimerEnabled = false; }

    int delay() const { return mDelay; }
    bool paused() const { return mPaused; }
    bool timerEnabled() const { return mTimerEnabled; }
    QString zoomFile() const { return mZoomFile; }
    QString hoveredFile() const { return mHoveredFile; }

private:
    void enableTimer(bool on);

    Clock mClock;
    FileTest mFileExists;
    BusyTest mListingBusy;
    int mDelay = -1;
    bool mPaused = false;
    QPoint mMouse;
    QString mHoveredFile;
    QString mZoomFile;
    bool mTimerEnabled = false;
    qint64 mNextTick = 0;
};

// Where the zoom window goes: beside the mouse, kept on the screen. mainTopLeft is the
// main window's position, mouse the position in the reporting view, leftColumn the width
// of the folder column when it is shown (else 0).
QPoint ZoomWindowPosition(const QPoint& mainTopLeft, const QPoint& mouse, int leftColumn,
                          ZoomPage page, const QPoint& currentPosition, const QSize& windowSize,
                          const QSize& screenSize);

// Landscape photos get a wide window, upright and square ones a tall one; a landscape
// picture stored a quarter turn from upright (orientation 6 or 8) is upright.
QSize ZoomWindowSize(const QSize& picture, int exifOrientation);

// lbProp: "3264x2448pixels / 72dpi / 1.9 Mb".
QString ZoomPropertiesText(const QSize& picture, int dpi, qint64 fileBytes);

} // namespace vevez

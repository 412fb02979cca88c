/*
 * Decides when the hover zoom window shows and where, keeping its timer as a next-tick time over
 * the injected clock. applySettings sets the delay and may start the timer. report records the
 * file and mouse under the pointer and switches the timer on for a new file. tick returns the
 * waiting file once its time is reached and stops the timer. A delay of -1 turns everything off,
 * and 0 accepts reports but never ticks.
 */
#include "hoverzoom.h"

#include "core/utils.h"

#include <algorithm>

namespace vevez {

HoverZoom::HoverZoom(Clock clock, FileTest fileExists, BusyTest listingBusy)
    : mClock(std::move(clock)), mFileExists(std::move(fileExists)),
      mListingBusy(std::move(listingBusy))
{
}

void HoverZoom::enableTimer(bool on)
{
    // Like a window timer: switching on a running timer does not restart its count.
    if (on && !mTimerEnabled)
        mNextTick = mClock() + static_cast<qint64>(std::max(mDelay, 0)) * 1000;
    mTimerEnabled = on;
}

void HoverZoom::applySettings(const QString& autoZoom, const QString& autoZoomSec)
{
    mDelay = -1;
    mTimerEnabled = false;
    if (autoZoom.toUpper() != QLatin1String("TRUE"))
        return;
    bool ok = false;
    const int seconds = autoZoomSec.trimmed().toInt(&ok);
    // A value that is not a whole number leaves the zoom off at -1; 0 keeps it on but never starts
    // the timer.
    mDelay = ok ? seconds : -1;
    if (mDelay > 0)
        enableTimer(true);
}

bool HoverZoom::report(const QString& file, const QPoint& mouse)
{
    if (mPaused || mDelay < 0 || mListingBusy() || file.isEmpty() || !mFileExists(file))
        return false;
    mMouse = mouse;
    mHoveredFile = file;
    // Moving within the same file only updates the mouse. Only a different file asks for the
    // window to be hidden and switches the timer on.
    if (mHoveredFile == mZoomFile)
        return false;
    mZoomFile = file;
    enableTimer(true);
    return true;
}

qint64 HoverZoom::msUntilTick() const
{
    if (!mTimerEnabled || mDelay <= 0)
        return -1;
    return std::max<qint64>(0, mNextTick - mClock());
}

std::optional<HoverZoom::Show> HoverZoom::tick()
{
    if (!mTimerEnabled || mDelay <= 0)
        return std::nullopt;
    const qint64 now = mClock();
    if (now < mNextTick)
        return std::nullopt;
    // Ticks fall on whole intervals since the timer was switched on.
    const qint64 interval = static_cast<qint64>(mDelay) * 1000;
    // Missed intervals are skipped in one go: with the next tick at 5000, an interval of 2000 and
    // now at 9100, the next tick becomes 11000.
    while (mNextTick <= now)
        mNextTick += interval;
    // A missing file or a running listing keeps the timer on for the next interval instead of
    // showing.
    if (mListingBusy() || mZoomFile.isEmpty() || !mFileExists(mZoomFile))
        return std::nullopt;
    mTimerEnabled = false;
    return Show{mZoomFile, mMouse};
}

void HoverZoom::mouseLeft()
{
    mHoveredFile.clear();
    mZoomFile.clear();
}

void HoverZoom::toolbarClicked()
{
    mHoveredFile.clear();
    mZoomFile.clear();
}

void HoverZoom::setActive(bool on)
{
    // While off (-1), pausing and resuming do nothing, so resuming cannot switch the timer on.
    if (mDelay < 0)
        return;
    enableTimer(on);
    mPaused = !on;
}

QPoint ZoomWindowPosition(const QPoint& mainTopLeft, const QPoint& mouse, int leftColumn,
                          ZoomPage page, const QPoint& currentPosition, const QSize& windowSize,
                          const QSize& screenSize)
{
    int left = mainTopLeft.x() + mouse.x() + leftColumn + 15;
    int top = currentPosition.y();
    switch (page) {
    case ZoomPage::Pastas:
        top = mainTopLeft.y() + mouse.y() + 130;
        break;
    case ZoomPage::Partilha:
        top = mainTopLeft.y() + mouse.y() + 145;
        break;
    case ZoomPage::Favoritas:
        top = mainTopLeft.y() + mouse.y() + 115;
        break;
    case ZoomPage::Other:
        break;
    }
    // Past the right edge, the window is pulled back inside: screen 1920, left 1700 and window 385
    // give 1530.
    if (screenSize.width() - left < windowSize.width())
        left = screenSize.width() - windowSize.width() - 5;
    // If the window is too low for the screen, the three named pages place it from above the mouse
    // position; Other keeps its current height.
    if (screenSize.height() - top < windowSize.height()) {
        const int above = mainTopLeft.y() + mouse.y() - windowSize.height();
        switch (page) {
        case ZoomPage::Pastas:
            top = above + 90;
            break;
        case ZoomPage::Favoritas:
            top = above + 75;
            break;
        case ZoomPage::Partilha:
            top = above + 105;
            break;
        case ZoomPage::Other:
            break;
        }
    }
    return {left, top};
}

QSize ZoomWindowSize(const QSize& picture, int exifOrientation)
{
    const bool landscape = picture.height() < picture.width();
    // Orientations 6 and 8 swap the sides, so 4000 x 3000 gives 385 x 320 unless it is stored
    // turned. Square pictures get the tall window.
    if (landscape && exifOrientation != 6 && exifOrientation != 8)
        return {385, 320};
    return {320, 385};
}

QString ZoomPropertiesText(const QSize& picture, int dpi, qint64 fileBytes)
{
    return QString::number(picture.width()) + u'x' + QString::number(picture.height()) +
           QStringLiteral("pixels / ") + QString::number(dpi) + QStringLiteral("dpi / ") +
           SizeText(fileBytes);
}

} // namespace vevez

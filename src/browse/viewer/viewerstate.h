#pragma once

#include "browse/resample/resample.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The full-size viewer's rules, without a window: the photo list and the position in
// it, stepping with wrap-around, the zoom chosen when a photo opens, fit versus actual
// size, and the texts the window shows. TFView wires its controls to this.

namespace vevez {

enum class ViewerStep { Previous, Next };

// "ViewActualSize": "NO" in any letter case means fit; anything else, also nothing,
// means actual size.
bool ViewActualSizeMeansFit(const QString& settingValue);

// The zoom that shows the whole picture in the view (may be above 1 for small pictures).
double FitZoom(const QSize& picture, const QSize& view);

struct OpeningZoom
{
    double zoom = 1.0;    // 1.0 = 100%
    bool fitMode = false; // the window's fit mode after the opening
};

class ViewerState
{
public:
    ViewerState(QStringList files, int index);

    const QStringList& files() const { return mFiles; }
    int index() const { return mIndex; }
    // Empty when the list is empty.
    QString currentFile() const;
    bool isEmpty() const { return mFiles.isEmpty(); }

    // Moves to the previous or next photo; the list wraps around both ways. Returns the
    // new position.
    int step(ViewerStep direction);
    // The position a step would reach, without moving (the photo to decode ahead).
    int peek(ViewerStep direction) const;

    bool fitMode() const { return mFitMode; }
    void setFitMode(bool fit) { mFitMode = fit; }

    // The zoom for a photo being opened. The first opening shows 100% unless the photo
    // is larger than the panel, which fits it (fit mode unchanged); later openings follow
    // ViewActualSize and set fit mode from it. Never above 100%: opening never enlarges.
    OpeningZoom openingZoom(bool firstOpening, const QSize& picture, const QSize& panel,
                            const QString& viewActualSize);

private:
    QStringList mFiles;
    int mIndex = 0;
    bool mFitMode = false;
};

// The check made once, shortly after the window shows: true (actual size, write "Yes")
// when the view is at least as large as the photo's stored size both ways; false (fit,
// write "No") otherwise and when the photo is missing (an invalid size).
bool FirstPhotoFitsView(const QSize& view, const QSize& storedSize);

// Status panel 2: fewer than 66 characters whole, else "(...)" and the last 66.
QString ViewerPathText(const QString& path);
// Status panel 1: the zoom (1.0 = 100%) as a whole number and "%".
QString ZoomText(double zoom);
// The caption of mnuFull_RAW names the mode a click would switch to.
QString FastRawCaption(bool fastRawOn);
// The viewer's filter from ZoomCompress/Viewer: blank or unknown names give none.
ResampleFilter ViewerFilter(const QString& settingValue);

// Wallpaper bitmap name: the photo's name up to its first "." followed by ".bmp"
// (IMG_0001.JPG gives "IMG_0001.bmp"), the name the file operations give it too.
QString ViewerWallpaperName(const QString& photoPath);

// The displayed copy's adjustments. None of them is ever written to the photo file.
// Brightness -255..255 added to every channel, contrast -100..100 around mid-grey,
// saturation -100..100 away from or towards the pixel's grey.
QImage AdjustBrightnessContrastSaturation(const QImage& image, int brightness, int contrast,
                                          int saturation);
QImage ConvertToGray(const QImage& image);
// A quarter turn: counter-clockwise for +90, clockwise for -90.
QImage RotateQuarter(const QImage& image, int degrees);

} // namespace vevez

/*
 * Holds the full-size viewer's position in a photo list and its fit mode, and works out zooms,
 * status texts, the filter and the wallpaper name from settings and sizes. step moves to whatever
 * peek computes, so both wrap alike. openingZoom and setFitMode are the only writers of the fit
 * flag. The picture adjustments work on a 32-bit copy and return it, leaving the input unchanged.
 */
#include "viewerstate.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vevez {

bool ViewActualSizeMeansFit(const QString& settingValue)
{
    return settingValue.toUpper() == QLatin1String("NO");
}

double FitZoom(const QSize& picture, const QSize& view)
{
    // An empty size on either side returns 1.0 rather than dividing by zero. Otherwise the smaller
    // ratio wins, so 1000 x 500 in 800 x 600 gives min(0.8, 1.2) = 0.8.
    if (picture.isEmpty() || view.isEmpty())
        return 1.0;
    return std::min(static_cast<double>(view.width()) / picture.width(),
                    static_cast<double>(view.height()) / picture.height());
}

ViewerState::ViewerState(QStringList files, int index) : mFiles(std::move(files))
{
    // An index of 7 in a list of 5 becomes 4; an empty list keeps 0.
    mIndex = mFiles.isEmpty() ? 0 : std::clamp(index, 0, static_cast<int>(mFiles.size()) - 1);
}

QString ViewerState::currentFile() const
{
    return mFiles.isEmpty() ? QString() : mFiles[mIndex];
}

int ViewerState::peek(ViewerStep direction) const
{
    const int count = static_cast<int>(mFiles.size());
    if (count == 0)
        return 0;
    // With 5 files, Previous from 0 gives 4 and Next from 4 gives 0.
    if (direction == ViewerStep::Previous)
        return mIndex == 0 ? count - 1 : mIndex - 1;
    return mIndex >= count - 1 ? 0 : mIndex + 1;
}

int ViewerState::step(ViewerStep direction)
{
    mIndex = peek(direction);
    return mIndex;
}

OpeningZoom ViewerState::openingZoom(bool firstOpening, const QSize& picture, const QSize& panel,
                                     const QString& viewActualSize)
{
    double zoom = 1.0;
    if (firstOpening) {
        if (picture.width() > panel.width() || picture.height() > panel.height())
            zoom = FitZoom(picture, panel);
    } else if (ViewActualSizeMeansFit(viewActualSize)) {
        mFitMode = true;
        zoom = FitZoom(picture, panel);
    } else {
        mFitMode = false;
    }
    // The cap means 400 x 300 in an 800 x 600 panel fits at 2.0 but opens at 1.0.
    return {std::min(zoom, 1.0), mFitMode};
}

bool FirstPhotoFitsView(const QSize& view, const QSize& storedSize)
{
    // An invalid or empty stored size counts as not fitting.
    if (!storedSize.isValid() || storedSize.isEmpty())
        return false;
    return view.height() >= storedSize.height() && view.width() >= storedSize.width();
}

QString ViewerPathText(const QString& path)
{
    if (path.size() < 66)
        return path;
    return QStringLiteral("(...)") + path.right(66);
}

QString ZoomText(double zoom)
{
    // 0.125 gives 12.5, which lround rounds away from zero, giving "13%".
    return QString::number(std::lround(zoom * 100.0)) + u'%';
}

QString FastRawCaption(bool fastRawOn)
{
    return fastRawOn ? QStringLiteral("Ler formatos RAW originais (mais lento)")
                     : QStringLiteral("Ler formatos RAW optimizados (mais rápido)");
}

ResampleFilter ViewerFilter(const QString& settingValue)
{
    QString compact = settingValue;
    compact.remove(u' ');
    if (compact.isEmpty())
        return ResampleFilter::None;
    return ResampleFilterFromName(settingValue).value_or(ResampleFilter::None);
}

QString ViewerWallpaperName(const QString& photoPath)
{
    const QString name = QFileInfo(photoPath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    // Cut at the first dot, not the last: "trip.raw.jpg" gives "trip.bmp".
    const QString base = dot < 0 ? name : name.left(dot);
    return base + QStringLiteral(".bmp");
}

namespace {

inline int clampByte(double v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

} // namespace

QImage AdjustBrightnessContrastSaturation(const QImage& image, int brightness, int contrast,
                                          int saturation)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                               : QImage::Format_RGB32);
    const double c = 1.0 + std::clamp(contrast, -100, 100) / 100.0;
    const double s = 1.0 + std::clamp(saturation, -100, 100) / 100.0;
    const int b = std::clamp(brightness, -255, 255);
    int table[256];
    // The table does brightness and contrast once per channel value. With b = 10 and contrast 50
    // (c = 1.5), 100 maps to (100 + 10 - 128) * 1.5 + 128 = 101.
    for (int v = 0; v < 256; ++v)
        table[v] = clampByte((v + b - 128.0) * c + 128.0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            double r = table[qRed(p)], g = table[qGreen(p)], bl = table[qBlue(p)];
            // Saturation works after the table, around the adjusted pixel's weighted grey; s = 0
            // sets all three channels to that grey.
            if (s != 1.0) {
                const double grey = 0.299 * r + 0.587 * g + 0.114 * bl;
                r = grey + (r - grey) * s;
                g = grey + (g - grey) * s;
                bl = grey + (bl - grey) * s;
            }
            line[x] = qRgba(clampByte(r), clampByte(g), clampByte(bl), qAlpha(p));
        }
    }
    return out;
}

QImage ConvertToGray(const QImage& image)
{
    return AdjustBrightnessContrastSaturation(image, 0, 0, -100);
}

QImage RotateQuarter(const QImage& image, int degrees)
{
    // Screen coordinates grow downwards, so Qt's positive angle turns clockwise.
    return image.transformed(QTransform().rotate(-degrees));
}

} // namespace vevez

#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// Colour curves: a composite curve and one curve per colour channel, each a list of
// control points over 0..255 joined by a smooth spline, or three ready-made channel
// functions instead of the point curves. They act on a picture through lookup tables, so
// showing them over the working view costs one table look-up per shown pixel, whatever
// the size of the photo. The curve files (".fcc") keep the four point curves as text.

namespace vevez::editor {

enum class CurveChannel { Composite = 0, Red = 1, Green = 2, Blue = 3 };
inline constexpr int kCurveCount = 4;

// A curve holds at least two points and at most one per whole x value.
inline constexpr int kMinCurvePoints = 2;
inline constexpr int kMaxCurvePoints = 256;

using CurvePoints = std::vector<QPointF>;
using CurveTable = std::array<quint8, 256>;

// The straight line from (0, 0) to (255, 255).
CurvePoints StraightCurve();

// A monotone cubic (Fritsch-Carlson) through points sorted by x: it passes through every
// point, is smooth, and never goes above or below its neighbouring points between them,
// so a curve of points inside 0..255 stays inside. Before the first point and after the
// last it keeps their heights. Points sharing an x count once (the later one).
class CurveSpline
{
public:
    explicit CurveSpline(const CurvePoints& points);
    double at(double x) const;

private:
    std::vector<double> mX, mY, mSlope;
};

// The 256 values of a spline, rounded (halves to even) and limited to 0..255.
CurveTable SplineTable(const CurvePoints& points);
// The 256 values of a function of x, rounded (halves to even) and limited to 0..255.
CurveTable FunctionTable(const std::function<double(double)>& f);

// The three functions of a ready-made set, red, green and blue.
using ChannelFunctions = std::array<std::function<double(double)>, 3>;
// "Gamma": 255 * (x / 255) raised to 1.2, 0.9 and 0.7.
ChannelFunctions GammaFunctions();
// "Linear": 2x, 0.5x and 0.3x.
ChannelFunctions LinearFunctions();

// What a pixel's red, green and blue become: composite[channel[value]] each.
struct CurveLookups
{
    CurveTable red, green, blue;
    bool isIdentity() const;
};

class ColourCurves
{
public:
    enum class Mode { Points, Functions };

    ColourCurves();

    // Points mode, every curve straight.
    void reset();

    Mode mode() const { return mMode; }
    const CurvePoints& points(CurveChannel channel) const;
    // Sorted by x and limited to 0..255; fewer than two points leaves the curve as it is.
    void setPoints(CurveChannel channel, CurvePoints points);
    // Functions mode with these red, green and blue functions; the composite stays straight
    // and the point curves are kept for when points mode comes back.
    void setFunctions(const ChannelFunctions& functions);
    void setMode(Mode mode) { mMode = mode; }

    // The table of one curve in the mode in force (the composite is the identity in
    // functions mode).
    CurveTable table(CurveChannel channel) const;
    CurveLookups lookups() const;
    // The same curves in points mode: functions become point curves through their values
    // at every fourth x and at 255, which the spline follows to within a step or two.
    ColourCurves asPoints() const;

    bool operator==(const ColourCurves& other) const;

private:
    Mode mMode = Mode::Points;
    std::array<CurvePoints, kCurveCount> mPoints;
    std::array<CurveTable, 3> mFunctionTables{};
};

// Passes the pixels inside `area` (all of them when it is empty) through the tables in
// place; alpha is kept. The picture must be 32-bit (RGB32 or ARGB32, not premultiplied).
void ApplyCurvesInPlace(QImage& image, const CurveLookups& lookups, const QRect& area = {});
// A copy of the picture with the curves applied (converted to RGB32 or ARGB32 first).
QImage ApplyCurves(const QImage& image, const CurveLookups& lookups, const QRect& area = {});

// The part `source` of a picture point-sampled to `size`: the pixels the resampler gives
// with no filter (ResampleFilter::None), in the picture's own format, made directly. The
// editor's views draw without a filter, and the preview takes what they show again after
// every change of zoom or scroll.
QImage PointSampledPart(const QImage& picture, const QRectF& source, const QSize& size);

// Counts of red, green and blue values of a picture, for drawing behind the curves.
// Large pictures are sampled on a grid of about a million pixels: the drawing only needs
// the shape.
using ChannelHistograms = std::array<std::array<quint32, 256>, 3>;
ChannelHistograms HistogramsOf(const QImage& image);

// The curve file's text: the point curves, or the functions as point curves (asPoints).
// Numbers are written in their shortest exact form with "." as decimal separator whatever
// the desktop's language, so a file reads the same everywhere.
QByteArray CurveFileText(const ColourCurves& curves);
// Reads a curve file's text: the four point curves, or nothing with a Portuguese reason
// in *error. `notCurveFile` tells a file of another kind (wrong first or second line)
// from a damaged curve file. Numbers may use "." or ",".
std::optional<std::array<CurvePoints, kCurveCount>>
ParseCurveFile(const QByteArray& text, QString* error, bool* notCurveFile = nullptr);

// The curve file on disk: written whole or not at all; read into a copy, so a bad file
// changes nothing. Errors name the file.
bool WriteCurveFile(const QString& path, const ColourCurves& curves, QString* error);
bool ReadCurveFile(const QString& path, ColourCurves& curves, QString* error);

} // namespace vevez::editor

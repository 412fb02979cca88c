/*
 * Builds 256-entry lookup tables from colour curves, applies them to 32-bit pictures, and reads
 * and writes the curves as text files. A CurveSpline turns control points into a monotone cubic.
 * SplineTable or FunctionTable sample it at each whole x, and ColourCurves picks point or function
 * tables by its mode. lookups() chains each channel table through the composite one, and
 * ApplyCurvesInPlace maps the pixels in parallel row bands. CurveFileText writes the asPoints()
 * form that ParseCurveFile reads back line by line, and ReadCurveFile only replaces the caller's
 * curves once a whole file has parsed.
 */
#include "curves.h"

#include "core/durablefile.h"
#include "editor/opsutil.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vevez::editor {

namespace {

// Comparisons with NaN are false, so `!(v > 0)` sends NaN and negatives to 0. Halves go to the
// even neighbour, so 127.5 gives 128 and 128.5 also gives 128.
quint8 RoundToByte(double v)
{
    if (!(v > 0)) // also NaN
        return 0;
    if (v >= 255)
        return 255;
    // The default rounding mode takes halves to the even neighbour.
    return quint8(std::nearbyint(v));
}

// setPoints uses this on both coordinates, so a point (-3, 300) becomes (0, 255).
double Limit255(double v)
{
    return std::clamp(v, 0.0, 255.0);
}

const char* const kHeader = "Dodar Izurizidazi curves";
const char* const kVersion = "v.1.0";
// The order follows CurveChannel, so index c labels the curve of CurveChannel(c). kCurveNames uses
// the same order for the Portuguese error messages.
const char* const kLabels[kCurveCount] = {"RGB Points", "RED Points", "GREEN Points",
                                          "BLUE Points"};
const char* const kCurveNames[kCurveCount] = {"RGB", "vermelha", "verde", "azul"};

// A curve file holds at most 4 * (2 + 2 * 256) short lines; anything much larger is not one.
constexpr qint64 kMaxCurveFileBytes = 1024 * 1024;

} // namespace

// With its two points the spline's slopes are both 1 and the Hermite sum reduces to y = x, so
// SplineTable of this curve maps every value to itself.
CurvePoints StraightCurve()
{
    return {QPointF(0, 0), QPointF(255, 255)};
}

// Stable sorting keeps equal x in input order, so the merge below keeps the later point: (10, 20)
// then (10, 40) leave one point (10, 40). With fewer than two distinct x no slopes are made, and
// at() answers from mX and mY alone.
CurveSpline::CurveSpline(const CurvePoints& points)
{
    CurvePoints sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    for (const QPointF& p : sorted) {
        if (!mX.empty() && p.x() == mX.back()) {
            mY.back() = p.y();
            continue;
        }
        mX.push_back(p.x());
        mY.push_back(p.y());
    }
    const size_t n = mX.size();
    if (n < 2)
        return;
    // No division by zero: x values are distinct after the merge.
    std::vector<double> secant(n - 1);
    for (size_t k = 0; k + 1 < n; ++k)
        secant[k] = (mY[k + 1] - mY[k]) / (mX[k + 1] - mX[k]);
    mSlope.assign(n, 0.0);
    mSlope[0] = secant[0];
    mSlope[n - 1] = secant[n - 2];
    // An interior slope is the mean of its two secants, or 0 at a peak or dip. Secants 2 and 4
    // give 3, while 2 and -1 give 0.
    for (size_t k = 1; k + 1 < n; ++k)
        mSlope[k] = secant[k - 1] * secant[k] <= 0 ? 0.0 : (secant[k - 1] + secant[k]) / 2;
    // Fritsch-Carlson: flat where the data is flat, and slopes shortened where they would
    // carry the curve past the next point.
    for (size_t k = 0; k + 1 < n; ++k) {
        if (secant[k] == 0) {
            mSlope[k] = mSlope[k + 1] = 0;
            continue;
        }
        // a and b compare each end slope with the segment's secant. Keeping (a, b) within the
        // circle of radius 3 keeps the segment monotone. Secant 1 with slopes 3 and 3 gives r =
        // 18, t ≈ 0.707 and both slopes ≈ 2.12.
        const double a = mSlope[k] / secant[k], b = mSlope[k + 1] / secant[k];
        if (a < 0)
            mSlope[k] = 0;
        if (b < 0)
            mSlope[k + 1] = 0;
        const double r = a * a + b * b;
        if (r > 9) {
            const double t = 3 / std::sqrt(r);
            mSlope[k] = t * a * secant[k];
            mSlope[k + 1] = t * b * secant[k];
        }
    }
}

// Cubic Hermite interpolation on the segment holding x. For (0,0),(255,255) and x = 100: k = 0, h
// = 255, t ≈ 0.392, and the sum gives 100.
double CurveSpline::at(double x) const
{
    if (mX.empty())
        return x;
    if (mX.size() == 1 || x <= mX.front())
        return mY.front();
    if (x >= mX.back())
        return mY.back();
    // Here x lies strictly between the first and last x, so upper_bound finds an element after the
    // first and k + 1 is a valid index.
    const size_t k =
        size_t(std::upper_bound(mX.begin(), mX.end(), x) - mX.begin()) - 1; // mX[k] <= x
    const double h = mX[k + 1] - mX[k];
    const double t = (x - mX[k]) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * mY[k] + (t3 - 2 * t2 + t) * h * mSlope[k] +
           (-2 * t3 + 3 * t2) * mY[k + 1] + (t3 - t2) * h * mSlope[k + 1];
}

// Builds the spline once and samples it at x = 0..255.
CurveTable SplineTable(const CurvePoints& points)
{
    const CurveSpline spline(points);
    CurveTable table{};
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] = RoundToByte(spline.at(x));
    return table;
}

CurveTable FunctionTable(const std::function<double(double)>& f)
{
    CurveTable table{};
    // An empty function gives the identity table; table() uses this for the composite in functions
    // mode.
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] = f ? RoundToByte(f(x)) : quint8(x);
    return table;
}

ChannelFunctions GammaFunctions()
{
    auto power = [](double exponent) {
        // Gamma 0.7 at x = 64: 255 * 0.251^0.7 ≈ 96.9, stored as 97.
        return [exponent](double x) { return 255 * std::pow(x / 255, exponent); };
    };
    return {power(1.2), power(0.9), power(0.7)};
}

ChannelFunctions LinearFunctions()
{
    auto times = [](double factor) { return [factor](double x) { return factor * x; }; };
    // Values past 255 are cut by RoundToByte: times(2) sends 200 to 400, stored as 255.
    return {times(2), times(0.5), times(0.3)};
}

// True only when all three tables send every value to itself.
bool CurveLookups::isIdentity() const
{
    for (int v = 0; v < 256; ++v)
        if (red[size_t(v)] != v || green[size_t(v)] != v || blue[size_t(v)] != v)
            return false;
    return true;
}

ColourCurves::ColourCurves()
{
    reset();
}

// The function tables are left as they are: they are only read in functions mode, and setFunctions
// refills them.
void ColourCurves::reset()
{
    mMode = Mode::Points;
    for (CurvePoints& points : mPoints)
        points = StraightCurve();
}

const CurvePoints& ColourCurves::points(CurveChannel channel) const
{
    return mPoints[size_t(channel)];
}

// Too few points are ignored without notice. Clamping comes before sorting, so x = -5 and x = 0
// both become 0 and keep their input order. Duplicate x are left for CurveSpline to merge.
void ColourCurves::setPoints(CurveChannel channel, CurvePoints points)
{
    if (points.size() < size_t(kMinCurvePoints))
        return;
    for (QPointF& p : points)
        p = QPointF(Limit255(p.x()), Limit255(p.y()));
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    mPoints[size_t(channel)] = std::move(points);
}

void ColourCurves::setFunctions(const ChannelFunctions& functions)
{
    // Red, green and blue go to indexes 0..2. table() reads channel - 1 because Composite is 0.
    for (size_t c = 0; c < 3; ++c)
        mFunctionTables[c] = FunctionTable(functions[c]);
    mMode = Mode::Functions;
}

CurveTable ColourCurves::table(CurveChannel channel) const
{
    if (mMode == Mode::Functions) {
        if (channel == CurveChannel::Composite)
            return FunctionTable({});
        // Functions mode has no composite table, so it is taken as the identity.
        return mFunctionTables[size_t(channel) - 1];
    }
    return SplineTable(points(channel));
}

// Each value goes through its channel table first, then the composite. If red maps 100 to 120 and
// the composite maps 120 to 140, a red of 100 becomes 140.
CurveLookups ColourCurves::lookups() const
{
    const CurveTable composite = table(CurveChannel::Composite);
    const CurveTable channels[3] = {table(CurveChannel::Red), table(CurveChannel::Green),
                                    table(CurveChannel::Blue)};
    CurveLookups out;
    CurveTable* targets[3] = {&out.red, &out.green, &out.blue};
    for (size_t c = 0; c < 3; ++c)
        for (size_t v = 0; v < 256; ++v)
            (*targets[c])[v] = composite[channels[c][v]];
    return out;
}

// The x sequence is 0, 4, ..., 252, then 255: 65 points, within kMaxCurvePoints. The composite
// becomes straight to match its identity role in functions mode.
ColourCurves ColourCurves::asPoints() const
{
    ColourCurves out = *this;
    out.mMode = Mode::Points;
    if (mMode == Mode::Points)
        return out;
    out.mPoints[0] = StraightCurve();
    for (size_t c = 0; c < 3; ++c) {
        CurvePoints points;
        for (int x = 0; x < 256; x = x == 252 ? 255 : x + 4)
            points.emplace_back(x, mFunctionTables[c][size_t(x)]);
        out.mPoints[c + 1] = std::move(points);
    }
    return out;
}

// Points are compared in both modes because setFunctions keeps them. Function tables count only in
// functions mode, since points mode never reads them.
bool ColourCurves::operator==(const ColourCurves& other) const
{
    return mMode == other.mMode && mPoints == other.mPoints &&
           (mMode == Mode::Points || mFunctionTables == other.mFunctionTables);
}

void ApplyCurvesInPlace(QImage& image, const CurveLookups& lookups, const QRect& area)
{
    if (image.isNull())
        return;
    // Other formats are converted rather than refused; a picture with alpha becomes ARGB32, any
    // other RGB32.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    // An area wholly outside the picture clips to empty, and nothing changes.
    const QRect rect = area.isEmpty() ? image.rect() : (area & image.rect());
    if (rect.isEmpty())
        return;
    image.detach(); // once, before the bands write in several threads
    const int x0 = rect.left(), x1 = rect.right() + 1, top = rect.top();
    const quint8 *r = lookups.red.data(), *g = lookups.green.data(), *b = lookups.blue.data();
    // Band bounds count rows from the clipped rectangle's top, so `top` is added. Each band writes
    // its own rows only.
    detail::ForRowBands(rect.height(), [&](int y0, int y1) {
        for (int y = top + y0; y < top + y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = x0; x < x1; ++x) {
                const QRgb p = line[x];
                // The alpha byte is copied unchanged. Red, green and blue each index their own
                // table at bits 16..23, 8..15 and 0..7.
                line[x] = (p & 0xff000000u) | (QRgb(r[(p >> 16) & 0xff]) << 16) |
                          (QRgb(g[(p >> 8) & 0xff]) << 8) | QRgb(b[p & 0xff]);
            }
        }
    });
}

QImage ApplyCurves(const QImage& image, const CurveLookups& lookups, const QRect& area)
{
    QImage out = image;
    ApplyCurvesInPlace(out, lookups, area);
    return out;
}

QImage PointSampledPart(const QImage& picture, const QRectF& source, const QSize& size)
{
    if (picture.isNull() || size.isEmpty() || source.isEmpty())
        return {};
    // Premultiplied pixels are kept as they are: copying them needs no arithmetic on the channels.
    const QImage src =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32 ||
                picture.format() == QImage::Format_ARGB32_Premultiplied
            ? picture
            : picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    // The nearest source pixel to each target pixel's centre, clamped to the picture.
    auto nearest = [](double origin, double length, int count, int limit) {
        std::vector<int> index(static_cast<size_t>(count));
        // Source x 10 and width 4 sampled to 2 pixels: step 2, so the centres give floor(11) = 11
        // and floor(13) = 13.
        const double step = length / count;
        for (int i = 0; i < count; ++i)
            index[size_t(i)] = std::clamp(int(std::floor(origin + (i + 0.5) * step)), 0, limit - 1);
        return index;
    };
    const std::vector<int> xs = nearest(source.x(), source.width(), size.width(), src.width());
    const std::vector<int> ys = nearest(source.y(), source.height(), size.height(), src.height());
    QImage out(size, src.format());
    // A null image here means the allocation failed, and an empty image is returned instead.
    if (out.isNull())
        return {};
    detail::ForRowBands(size.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(ys[size_t(y)]));
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = in[xs[size_t(x)]];
        }
    });
    return out;
}

ChannelHistograms HistogramsOf(const QImage& image)
{
    ChannelHistograms counts{};
    if (image.isNull())
        return counts;
    const QImage rgb =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    const qint64 pixels = qint64(rgb.width()) * rgb.height();
    // A 4000 x 3000 picture has 12e6 pixels: sqrt(12) ≈ 3.46 gives step 3, so every third row and
    // column is read, about 1.33 million pixels.
    const int step = std::max(1, int(std::sqrt(double(pixels) / 1e6)));
    for (int y = 0; y < rgb.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += step) {
            ++counts[0][size_t(qRed(line[x]))];
            ++counts[1][size_t(qGreen(line[x]))];
            ++counts[2][size_t(qBlue(line[x]))];
        }
    }
    return counts;
}

// Layout: the header line and the version line, then for each curve its label, its point count,
// and each point's x and y on lines of their own. A straight curve writes 2, 0, 0, 255, 255.
QByteArray CurveFileText(const ColourCurves& shown)
{
    const ColourCurves curves = shown.asPoints();
    QByteArray text;
    text += kHeader;
    text += "\n";
    text += kVersion;
    text += "\n";
    for (int c = 0; c < kCurveCount; ++c) {
        const CurvePoints& points = curves.points(CurveChannel(c));
        text += kLabels[c];
        text += "\n" + QByteArray::number(qsizetype(points.size())) + "\n";
        for (const QPointF& p : points)
            for (double v : {p.x(), p.y()})
                text += QByteArray::number(v, 'g', QLocale::FloatingPointShortest) + "\n";
    }
    return text;
}

std::optional<std::array<CurvePoints, kCurveCount>>
ParseCurveFile(const QByteArray& text, QString* error, bool* notCurveFile)
{
    if (notCurveFile)
        *notCurveFile = false;
    QList<QByteArray> lines = text.split('\n');
    // Trimming makes lines with stray spaces or Windows line ends compare equal to the expected
    // labels.
    for (QByteArray& line : lines)
        line = line.trimmed(); // also the carriage return of files written elsewhere
    if (!lines.isEmpty() && lines[0].startsWith("\xEF\xBB\xBF"))
        lines[0] = lines[0].mid(3).trimmed();
    // Dropping trailing blank lines lets a final newline pass the extra-lines check at the end.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only a wrong header or version sets notCurveFile; every later failure is reported as a
    // damaged curve file.
    if (lines.size() < 2 || lines[0] != kHeader || lines[1] != kVersion) {
        if (notCurveFile)
            *notCurveFile = true;
        if (error)
            *error = QStringLiteral("não é um ficheiro de curvas (a primeira linha deve ser "
                                    "\"%1\" e a segunda \"%2\").")
                         .arg(QLatin1String(kHeader), QLatin1String(kVersion));
        return std::nullopt;
    }
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Quoted lines are cut to 40 bytes, with an ellipsis added when longer, to keep messages
    // short.
    auto shown = [](const QByteArray& line) {
        return QString::fromUtf8(line.left(40)) + (line.size() > 40 ? QStringLiteral("…") : "");
    };
    std::array<CurvePoints, kCurveCount> curves;
    // Messages print at + 1, the 1-based line number.
    qsizetype at = 2; // the next line, counted from 0
    for (int c = 0; c < kCurveCount; ++c) {
        const QString name = QLatin1String(kCurveNames[c]);
        if (at >= lines.size())
            return fail(QStringLiteral("o ficheiro acaba antes da curva %1.").arg(name));
        // The labels are checked so that a count that does not match its points is caught
        // where it goes wrong rather than read as the next curve.
        if (lines[at] != kLabels[c])
            return fail(QStringLiteral("a linha %1 devia ser \"%2\" e é \"%3\".")
                            .arg(at + 1)
                            .arg(QLatin1String(kLabels[c]), shown(lines[at])));
        ++at;
        if (at >= lines.size())
            return fail(QStringLiteral("o ficheiro acaba antes do número de pontos da curva %1.")
                            .arg(name));
        bool ok = false;
        const int count = lines[at].toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("a linha %1 devia ter o número de pontos da curva %2 e "
                                       "tem \"%3\".")
                            .arg(at + 1)
                            .arg(name, shown(lines[at])));
        // The count is checked before reading, so a huge count fails here instead of reading far
        // past the curve.
        if (count < kMinCurvePoints || count > kMaxCurvePoints)
            return fail(QStringLiteral("a curva %1 tem %2; uma curva tem de ter entre %3 e "
                                       "%4 pontos.")
                            .arg(name, count == 1 ? QStringLiteral("1 ponto")
                                                  : QStringLiteral("%1 pontos").arg(count))
                            .arg(kMinCurvePoints)
                            .arg(kMaxCurvePoints));
        ++at;
        CurvePoints points;
        // A curve takes 2 * count lines, x and y alternating.
        for (int i = 0; i < 2 * count; ++i, ++at) {
            if (at >= lines.size())
                return fail(QStringLiteral("o ficheiro acaba na linha %1, antes do fim dos %2 "
                                           "pontos da curva %3.")
                                .arg(lines.size())
                                .arg(count)
                                .arg(name));
            QByteArray number = lines[at];
            // Parsing uses the C locale after the comma swap, so "127,5" and "127.5" both read as
            // 127.5 on any desktop.
            number.replace(',', '.'); // files written with a comma as decimal separator
            const double value = QLocale::c().toDouble(QString::fromLatin1(number), &ok);
            if (!ok || !std::isfinite(value))
                return fail(QStringLiteral("a linha %1 devia ter um número e tem \"%2\".")
                                .arg(at + 1)
                                .arg(shown(lines[at])));
            if (value < 0 || value > 255)
                return fail(QStringLiteral("o valor %1 da linha %2 está fora do intervalo de 0 "
                                           "a 255.")
                                .arg(QString::fromLatin1(lines[at]))
                                .arg(at + 1));
            // An even line starts a new point; the odd line after it sets that point's y. x values
            // need not be sorted; setPoints sorts them later.
            if (i % 2 == 0)
                points.emplace_back(value, 0);
            else
                points.back().setY(value);
        }
        curves[size_t(c)] = std::move(points);
    }
    // Any non-blank line after the blue curve makes the whole file fail.
    if (at < lines.size())
        return fail(QStringLiteral("há linhas a mais a partir da linha %1, depois da curva azul.")
                        .arg(at + 1));
    return curves;
}

bool WriteCurveFile(const QString& path, const ColourCurves& curves, QString* error)
{
    QString why;
    // CurveFileText writes the asPoints() form, so a file read back always comes in points mode.
    if (WriteFileDurably(path, CurveFileText(curves), &why))
        return true;
    if (error)
        *error = QStringLiteral("Não foi possível gravar o ficheiro de curvas \"%1\": %2")
                     .arg(QFileInfo(path).fileName(), why);
    return false;
}

bool ReadCurveFile(const QString& path, ColourCurves& curves, QString* error)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o ficheiro \"%1\": %2")
                         .arg(name, file.errorString());
        return false;
    }
    // Reading at most one byte past the limit shows an oversized file without reading it all.
    const QByteArray text = file.read(kMaxCurveFileBytes + 1);
    QString why;
    bool notCurveFile = false;
    std::optional<std::array<CurvePoints, kCurveCount>> read;
    if (text.size() > kMaxCurveFileBytes) {
        // Only the header tells a large curve file from a file of another kind.
        ParseCurveFile(text.left(256), &why, &notCurveFile);
        if (!notCurveFile)
            why = QStringLiteral("é demasiado grande para um ficheiro de curvas.");
    } else {
        read = ParseCurveFile(text, &why, &notCurveFile);
    }
    if (!read) {
        if (error)
            *error = (notCurveFile ? QStringLiteral("O ficheiro \"%1\" %2")
                                   : QStringLiteral("O ficheiro de curvas \"%1\" não pode ser "
                                                    "lido: %2"))
                         .arg(name, why) +
                     QStringLiteral("\nAs curvas ficam como estavam.");
        return false;
    }
    // `loaded` starts in points mode with straight curves. setPoints clamps and sorts each curve,
    // and every parsed curve has at least two points, so each one is accepted. The caller's curves
    // are only replaced here.
    ColourCurves loaded;
    for (int c = 0; c < kCurveCount; ++c)
        loaded.setPoints(CurveChannel(c), std::move((*read)[size_t(c)]));
    curves = loaded;
    return true;
}

} // namespace vevez::editor

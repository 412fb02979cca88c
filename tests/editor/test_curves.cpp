// Colour curves as logic: the spline, the lookup tables and the two function sets, and
// the curve files, good and damaged.

#include "browse/resample/resample.h"
#include "editor/curves.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vevez::editor;

namespace {

// Fractional coordinates such as 100.25, 1/3 and 64.5 test the number precision of the curve
// files, and blue starts above 0 and ends below 255. Green keeps its default. The damaged-file
// test also uses this as a known state that a failed read must leave untouched.
ColourCurves Sample()
{
    ColourCurves curves;
    curves.setPoints(CurveChannel::Composite, {{0, 10}, {100.25, 140}, {255, 250}});
    curves.setPoints(CurveChannel::Red, {{0, 0}, {1.0 / 3, 2.0 / 3}, {200, 64.5}, {255, 255}});
    curves.setPoints(CurveChannel::Blue, {{20, 0}, {235, 255}});
    return curves;
}

} // namespace

TEST(CurveTables, CompositeActsOnTheChannelResult)
{
    ColourCurves curves;
    // Fresh curves give lookups that change nothing.
    EXPECT_TRUE(curves.lookups().isIdentity());

    // An inverted red curve: red[v] becomes 255 - v, while green keeps v.
    curves.setPoints(CurveChannel::Red, {{0, 255}, {255, 0}});
    CurveLookups l = curves.lookups();
    for (int v : {0, 1, 100, 127, 128, 254, 255}) {
        EXPECT_EQ(l.red[size_t(v)], 255 - v) << v;
        EXPECT_EQ(l.green[size_t(v)], v) << v;
    }

    // composite[red[v]], not red[composite[v]]: at 0 the first gives 128, the second 255.
    curves.setPoints(CurveChannel::Composite, {{0, 0}, {255, 128}});
    // Red takes 0 to 255 and the composite then takes 255 to 128, giving 128; red 255 goes to 0,
    // which the composite keeps at 0. Blue, straight on its own, gets only the composite: 100
    // times 128/255 is 50.2, giving 50.
    l = curves.lookups();
    EXPECT_EQ(l.red[0], 128);
    EXPECT_EQ(l.red[255], 0);
    EXPECT_EQ(l.green[255], 128);
    EXPECT_EQ(l.blue[100], 50);
}

TEST(CurveTables, FunctionSetsGiveTheirNumbers)
{
    const struct
    {
        const char* set;
        ChannelFunctions functions;
        int in;
        int red, green, blue;
    } cases[] = {
        {"Gamma", GammaFunctions(), 64, 49, 73, 97},
        {"Gamma", GammaFunctions(), 128, 112, 137, 157},
        {"Gamma", GammaFunctions(), 192, 181, 198, 209},
        {"Gamma", GammaFunctions(), 0, 0, 0, 0},
        {"Gamma", GammaFunctions(), 255, 255, 255, 255},
        {"Linear", LinearFunctions(), 200, 255, 100, 60},
        {"Linear", LinearFunctions(), 127, 254, 64, 38},
        // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, 1.5 -> 2.
        {"Linear", LinearFunctions(), 5, 10, 2, 2},
        {"Linear", LinearFunctions(), 7, 14, 4, 2},
    };
    for (const auto& c : cases) {
        ColourCurves curves;
        // The inverted composite would turn 0 into 255, so the Gamma rows mapping 0 to 0 and 255
        // to 255 show that functions replace the point curves entirely.
        curves.setPoints(CurveChannel::Composite, {{0, 255}, {255, 0}}); // ignored by functions
        curves.setFunctions(c.functions);
        // setFunctions switches the mode to Functions.
        EXPECT_EQ(curves.mode(), ColourCurves::Mode::Functions);
        const CurveLookups l = curves.lookups();
        const size_t v = size_t(c.in);
        // The Linear rows fit red doubled and capped at 255, green halved and blue times 0.3. For
        // instance 200 gives 400, capped to 255, then 100 and 60; 127 gives 254, 63.5 to 64 and
        // 38.1 to 38.
        EXPECT_EQ(l.red[v], c.red) << c.set << " " << c.in;
        EXPECT_EQ(l.green[v], c.green) << c.set << " " << c.in;
        EXPECT_EQ(l.blue[v], c.blue) << c.set << " " << c.in;
    }
}

TEST(CurveSpline, PassesThroughItsPointsAndStaysBetweenThem)
{
    const CurvePoints shapes[] = {
        StraightCurve(),
        {{0, 0}, {64, 100}, {128, 110}, {255, 255}},
        // Sharp turns, where a natural spline would swing far past 0 and 255.
        {{0, 0}, {10, 255}, {20, 0}, {30, 255}, {40, 0}, {255, 255}},
        {{30, 200}, {31, 0}, {220, 255}},
    };
    for (const CurvePoints& points : shapes) {
        // Each shape is built into a spline and sampled directly, not through a table.
        const CurveSpline spline(points);
        for (const QPointF& p : points)
            EXPECT_NEAR(spline.at(p.x()), p.y(), 1e-9);
        // Between each pair of neighbouring points the spline must stay inside their y range,
        // sampled every 0.25, so it never overshoots; the last shape drops from 200 to 0 within
        // one unit of x.
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const double low = std::min(points[k].y(), points[k + 1].y());
            const double high = std::max(points[k].y(), points[k + 1].y());
            for (double x = points[k].x(); x <= points[k + 1].x(); x += 0.25) {
                EXPECT_GE(spline.at(x), low - 1e-9) << x;
                EXPECT_LE(spline.at(x), high + 1e-9) << x;
            }
        }
        // Flat beyond the end points.
        EXPECT_EQ(spline.at(-5), points.front().y());
        EXPECT_EQ(spline.at(300), points.back().y());
    }
    // SplineTable of the straight curve must be the identity for all 256 entries.
    const CurveTable straight = SplineTable(StraightCurve());
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(straight[size_t(v)], v);
    // A smooth curve: no corner at an inner point of a steady rise.
    const CurveSpline rise({{0, 0}, {100, 60}, {255, 255}});
    // At x = 100 the slopes a little to the right and to the left agree within 1e-6, so the curve
    // has no corner there.
    EXPECT_NEAR(rise.at(100 + 1e-4) - rise.at(100), rise.at(100) - rise.at(100 - 1e-4), 1e-6);
}

TEST(CurveApply, OnlyInsideTheAreaAndAlphaKept)
{
    ColourCurves curves;
    curves.setPoints(CurveChannel::Green, {{0, 255}, {255, 0}});
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 77));
    // The rectangle holds only (1, 1) and (2, 1): those two pixels get green 20 inverted to 235,
    // every other pixel keeps its colour, and alpha 77 is kept everywhere.
    const QImage out = ApplyCurves(image, curves.lookups(), QRect(1, 1, 2, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(out.pixel(x, y), inside ? qRgba(10, 235, 30, 77) : qRgba(10, 20, 30, 77))
                << x << "," << y;
        }
    EXPECT_EQ(image.pixel(1, 1), qRgba(10, 20, 30, 77)); // the source is left alone
}

TEST(CurvePreview, ThePointSampledPartIsWhatTheViewDraws)
{
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) & 0xff));
    const struct
    {
        QRectF source;
        QSize size;
    } cases[] = {
        {QRectF(0, 0, 37, 23), QSize(11, 7)},            // reduced
        {QRectF(0, 0, 37, 23), QSize(100, 61)},          // enlarged
        {QRectF(3.3, 2.7, 10.1, 6.4), QSize(25, 16)},    // a scrolled part
        {QRectF(-0.5, -1.2, 38.4, 25.1), QSize(19, 12)}, // rounded past the edges
    };
    // The cases cover a reduction, an enlargement, a fractional source part and a source reaching
    // past the picture's edges.
    for (const auto& c : cases) {
        const QImage expected =
            vevez::ResampleRect(picture, c.source, c.size, vevez::ResampleFilter::None);
        // PointSampledPart must give exactly what ResampleRect does with no filter, pixel for
        // pixel.
        EXPECT_EQ(PointSampledPart(picture, c.source, c.size), expected)
            << c.size.width() << "x" << c.size.height();
    }
}

// The fixture provides a temporary folder with path, read and write helpers.
class CurveFileTest : public TempDirTest
{
};

TEST_F(CurveFileTest, WrittenAndReadBackTheSame)
{
    const ColourCurves curves = Sample();
    const QString file = path("tons.fcc");
    QString error;
    ASSERT_TRUE(WriteCurveFile(file, curves, &error)) << error.toStdString();
    // The layout is a header line, a version line, then per channel a title line, a point count,
    // and each point's x and y on lines of their own.
    const QList<QByteArray> lines = read(file).split('\n');
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "Dodar Izurizidazi curves");
    EXPECT_EQ(lines[1], "v.1.0");
    EXPECT_EQ(lines[2], "RGB Points");
    EXPECT_EQ(lines[3], "3");
    EXPECT_EQ(lines[4], "0");
    EXPECT_EQ(lines[5], "10");
    EXPECT_EQ(lines[6], "100.25");
    // The red curve's x of 1/3 is written with 16 significant digits, and its y of 2/3 follows on
    // the next line.
    EXPECT_TRUE(read(file).contains("\nRED Points\n4\n0\n0\n0.3333333333333333\n"));
    EXPECT_TRUE(read(file).contains("\nBLUE Points\n2\n20\n0\n235\n255\n"));

    ColourCurves back;
    ASSERT_TRUE(ReadCurveFile(file, back, &error)) << error.toStdString();
    // Reading back gives curves equal to those written, and the same red table.
    EXPECT_TRUE(back == curves);
    EXPECT_EQ(back.lookups().red, curves.lookups().red);

    // Functions are written as point curves that give nearly the same tables.
    for (const ChannelFunctions& functions : {GammaFunctions(), LinearFunctions()}) {
        ColourCurves chosen;
        chosen.setFunctions(functions);
        ASSERT_TRUE(WriteCurveFile(file, chosen, &error));
        ASSERT_TRUE(ReadCurveFile(file, back, &error)) << error.toStdString();
        // Function sets are read back as point curves, so the mode turns to Points, and each table
        // entry differs by at most 2.
        EXPECT_EQ(back.mode(), ColourCurves::Mode::Points);
        const CurveLookups a = chosen.lookups(), b = back.lookups();
        int worst = 0;
        for (size_t v = 0; v < 256; ++v)
            worst = std::max({worst, std::abs(a.red[v] - b.red[v]),
                              std::abs(a.green[v] - b.green[v]), std::abs(a.blue[v] - b.blue[v])});
        EXPECT_LE(worst, 2);
    }

    // A file from a desktop that writes commas and ends its lines with CR LF reads too.
    write("virgulas.fcc", "Dodar Izurizidazi curves\r\nv.1.0\r\nRGB Points\r\n2\r\n0\r\n0\r\n"
                          "255\r\n127,5\r\nRED Points\r\n2\r\n0\r\n0\r\n255\r\n255\r\n"
                          "GREEN Points\r\n2\r\n0\r\n0\r\n255\r\n255\r\nBLUE Points\r\n2\r\n"
                          "0\r\n0\r\n255\r\n255\r\n");
    ASSERT_TRUE(ReadCurveFile(path("virgulas.fcc"), back, &error)) << error.toStdString();
    // Both the commas and the CR LF endings are accepted: the composite's second point, written as
    // 255 and 127,5, reads as (255, 127.5).
    EXPECT_EQ(back.points(CurveChannel::Composite)[1], QPointF(255, 127.5));
}

TEST_F(CurveFileTest, ADamagedFileChangesNothingAndSaysWhy)
{
    // Default curves give two points per channel, 0,0 and 255,255, which is the text the
    // replacements below search for.
    const QByteArray good = CurveFileText(ColourCurves());
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = good;
        const qsizetype at = text.indexOf(from);
        // Only the first occurrence of from is replaced, so a change in the composite curve's text
        // does not touch the later channels.
        return text.replace(at, from.size(), to);
    };
    const struct
    {
        const char* what;
        QByteArray text;
        const char* says;
    } cases[] = {
        {"another kind of file", "Lista de compras\nv.1.0\n", "não é um ficheiro de curvas"},
        {"another version", replaced("v.1.0", "v.2.0"), "não é um ficheiro de curvas"},
        {"empty", "", "não é um ficheiro de curvas"},
        {"one point", replaced("RED Points\n2\n0\n0\n255\n255\n", "RED Points\n1\n0\n0\n"),
         "a curva vermelha tem 1 ponto;"},
        {"too many points", replaced("GREEN Points\n2", "GREEN Points\n300"), "entre 2 e 256"},
        {"a count that is not a number", replaced("BLUE Points\n2", "BLUE Points\ndois"),
         "número de pontos da curva azul"},
        {"not a number", replaced("RGB Points\n2\n0\n0\n255", "RGB Points\n2\n0\n0\n25x5"),
         "linha 7 devia ter um número e tem \"25x5\""},
        {"above 255", replaced("RGB Points\n2\n0\n0\n255", "RGB Points\n2\n0\n0\n255.5"),
         "fora do intervalo de 0 a 255"},
        {"below 0", replaced("RGB Points\n2\n0\n0", "RGB Points\n2\n0\n-1"),
         "fora do intervalo de 0 a 255"},
        {"more points than counted",
         replaced("RGB Points\n2\n0\n0\n", "RGB Points\n2\n0\n0\n9\n9\n"),
         "devia ser \"RED Points\""},
        {"fewer points than counted", replaced("RGB Points\n2", "RGB Points\n3"),
         "devia ter um número e tem \"RED Points\""},
        {"cut short", good.left(good.indexOf("BLUE Points") + 16), "o ficheiro acaba"},
        {"lines after the blue curve", good + "0\n", "linhas a mais a partir da linha 27"},
    };
    const QString file = path("curvas.fcc");
    for (const auto& c : cases) {
        write("curvas.fcc", c.text);
        // Each read starts from Sample and must leave it unchanged on failure, with an error that
        // names the file and says why.
        ColourCurves curves = Sample();
        QString error;
        EXPECT_FALSE(ReadCurveFile(file, curves, &error)) << c.what;
        EXPECT_TRUE(curves == Sample()) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says)))
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains("curvas.fcc")) << c.what;
    }

    ColourCurves curves = Sample();
    QString error;
    // A file that does not exist fails the same way, naming the file and changing nothing.
    EXPECT_FALSE(ReadCurveFile(path("nao-existe.fcc"), curves, &error));
    EXPECT_TRUE(error.contains("nao-existe.fcc"));
    EXPECT_TRUE(curves == Sample());
}

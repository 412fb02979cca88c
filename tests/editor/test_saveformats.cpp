// The save formats with writers of this program, read back by other readers: the
// platform's Targa reader, and ImageMagick for the rest; PostScript (no reader here) by
// decoding its base-85 samples.

#include "editor/editorrules.h"
#include "editor/photosave.h"
#include "support/tempdir.h"

#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vevez::editor;

namespace {

// Long runs (past the 63 and 128 limits of the run-length codes), values with both top
// bits set (which PCX must escape), a lone pixel between runs, and noise.
QImage Awkward(int w = 150, int h = 37, bool alpha = false)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, so a failure points at the same pixel each
    // time.
    QRandomGenerator random(11);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p;
            // Every third row is one long run. In the left half green is always 0xff and red turns
            // to 0xc5 on every seventh column, so lone pixels break the runs. The right half is
            // noise that no run coding can shorten.
            if (y % 3 == 0)
                p = qRgb(200, 201, 0xc0); // a whole row of one colour
            else if (x < w / 2)
                p = qRgb(x % 7 == 3 ? 0xc5 : 10, 0xff, y * 5);
            else
                p = qRgb(int(random.bounded(256)), int(random.bounded(256)),
                         int(random.bounded(256)));
            // Only the colour bits are kept, and alpha becomes (x·9 + y) mod 256; pixel (10, 3)
            // gets alpha 93. Neighbours on a row always differ by 9 in alpha, so with alpha even
            // the one-colour rows hold no runs.
            line[x] = alpha ? (p & 0x00ffffffu) | (quint32((x * 9 + y) % 256) << 24) : p;
        }
    }
    return image;
}

// The picture as ImageMagick reads it (RGBA samples), or null.
QImage ReadWithImageMagick(const QString& file)
{
    // The picture is written to standard output as raw 8-bit R, G, B, A samples with no header.
    QProcess convert;
    // Turned upright by the orientation the file states (Targa rows go bottom up).
    convert.start(QStringLiteral("convert"),
                  {file, QStringLiteral("-auto-orient"), QStringLiteral("-depth"),
                   QStringLiteral("8"), QStringLiteral("rgba:-")});
    // A timeout or a nonzero exit gives a null image, which Difference then reports as "sizes
    // differ".
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    // The raw stream carries no size, so identify is asked for the width and height separately.
    const QByteArray samples = convert.readAllStandardOutput();
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%w %h"), file});
    identify.waitForFinished(60000);
    // Anything but two space-separated fields means identify's answer can't be read, and the
    // result is null.
    const QList<QByteArray> size = identify.readAllStandardOutput().split(' ');
    if (size.size() != 2)
        return {};
    const int w = size[0].toInt(), h = size[1].toInt();
    // The sample count must be exactly width × height × 4; a 150×37 picture needs 22200 bytes.
    if (samples.size() != qsizetype(w) * h * 4)
        return {};
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The offset is computed in qsizetype so that width × height can't overflow an int.
            const auto* s =
                reinterpret_cast<const uchar*>(samples.constData()) + (qsizetype(y) * w + x) * 4;
            image.setPixel(x, y, qRgba(s[0], s[1], s[2], s[3]));
        }
    return image;
}

// Where two pictures first differ, or nothing.
std::string Difference(const QImage& a, const QImage& b)
{
    // An empty string means equal, which is why the tests compare the result with "".
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16)
                    .toStdString();
    return {};
}

// ASCII base-85 as the PostScript filter reads it.
QByteArray FromBase85(const QByteArray& text)
{
    // Each group of five characters from '!' to 'u' is a base-85 number of four bytes, most
    // significant first: "!!!!#" is 2, giving 00 00 00 02. The 64-bit accumulator holds any group,
    // up to 85⁵ − 1, which is more than 32 bits.
    QByteArray out;
    quint64 value = 0;
    int digits = 0;
    for (char c : text) {
        // The '~' of the closing "~>" ends the data, so whatever follows, such as the trailing
        // comments, is never read.
        if (c == '~')
            break;
        // A 'z' stands for four zero bytes only at a group's start; elsewhere it falls outside
        // '!'..'u' and is skipped below.
        if (c == 'z' && digits == 0) {
            out.append(4, '\0');
            continue;
        }
        // Newlines and other characters outside the alphabet are skipped.
        if (c < '!' || c > 'u')
            continue;
        value = value * 85 + quint64(c - '!');
        if (++digits == 5) {
            for (int i = 3; i >= 0; --i)
                out.append(char((value >> (8 * i)) & 0xff));
            value = 0;
            digits = 0;
        }
    }
    // A final group of n digits (2 to 4) is padded with the highest digit to five and gives n − 1
    // bytes. With two digits the loop runs only for i = 3, one byte. A single leftover digit gives
    // nothing.
    if (digits > 1) {
        for (int i = digits; i < 5; ++i)
            value = value * 85 + 84;
        for (int i = 3; i > 4 - digits; --i)
            out.append(char((value >> (8 * i)) & 0xff));
    }
    return out;
}

class SaveFormatsTest : public TempDirTest
{
protected:
    QString save(const QImage& picture, const QString& name, SaveSettings settings = {})
    {
        // The format comes from the file name alone and overrides the caller's settings; a name no
        // format claims fails here, with the name shown.
        settings.formatIndex = SaveFormatOfFile(name);
        EXPECT_GE(settings.formatIndex, 0) << name.toStdString();
        const SaveOutcome outcome =
            SaveEditedPhoto(picture, path(name), settings, QString(), "Vevez", QDateTime());
        EXPECT_TRUE(outcome.saved) << outcome.error.toStdString();
        // The path is returned even when saving failed, so the reading step that follows fails as
        // well.
        return path(name);
    }
};

} // namespace

TEST_F(SaveFormatsTest, LosslessFormatsReadBackExactly)
{
    const QImage opaque = Awkward();
    const QImage clear = Awkward(150, 37, true);
    SaveSettings rle;
    rle.tgaRle = true;
    SaveSettings lossless;
    // A rate of 1 is what the JPEG 2000 cases rely on to read back exactly. The default settings
    // are lossy, as the next test shows.
    lossless.jpeg2000Rate = 1;
    const struct
    {
        const char* name;
        // A reference to one of the two pictures above, which outlive the array.
        const QImage& picture;
        SaveSettings settings;
    } cases[] = {
        {"plain.tga", opaque, {}},    {"rle.tga", opaque, rle},       {"alpha.tga", clear, {}},
        {"alpharle.tga", clear, rle}, {"a.pcx", opaque, {}},          {"a.jp2", opaque, lossless},
        {"a.j2k", opaque, lossless},  {"alpha.jp2", clear, lossless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = save(c.picture, c.name, c.settings);
        // ImageMagick's pictures come back as ARGB32, so the expected one is converted too; opaque
        // pictures then carry alpha 255 everywhere, as an RGB file reads back.
        const QImage expected = c.picture.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(Difference(ReadWithImageMagick(file), expected), "");
    }
    // The platform's reader takes the plain Targa files too.
    for (const char* name : {"plain.tga", "alpha.tga"}) {
        const QImage picture = QString(name) == "plain.tga" ? opaque : clear;
        EXPECT_EQ(Difference(QImageReader(path(name)).read().convertToFormat(QImage::Format_ARGB32),
                             picture.convertToFormat(QImage::Format_ARGB32)),
                  "")
            << name;
    }
    // Run-length coding makes the files with long runs smaller.
    EXPECT_LT(QFileInfo(path("rle.tga")).size(), QFileInfo(path("plain.tga")).size());
}

TEST_F(SaveFormatsTest, LossyFormatsStayCloseAndSmaller)
{
    // A photo-like picture: smooth gradients with some noise.
    QImage photo(300, 200, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const int n = int(random.bounded(9));
            // Red ramps across the width plus 0 to 2, green down the height plus 0 to 8, and blue
            // along the diagonal. That is far more than 256 colours, so the GIF must reduce them.
            photo.setPixel(x, y, qRgb(x * 255 / 300 + n / 3, y + n, (x + y) / 2));
        }
    SaveSettings settings; // JPEG 2000 at its default ratio
    for (const char* name : {"photo.jp2", "photo.gif"}) {
        SCOPED_TRACE(name);
        const QImage back = ReadWithImageMagick(save(photo, name, settings));
        ASSERT_EQ(back.size(), photo.size());
        double error = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const QRgb a = back.pixel(x, y), b = photo.pixel(x, y);
                error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        // Mean absolute error over all 180000 channel samples, in levels of 0 to 255.
        EXPECT_LT(error / (300 * 200 * 3), 4.0); // mean error in levels
    }
    // Under a fifth of the 180000 raw bytes, that is under 36000 bytes.
    EXPECT_LT(QFileInfo(path("photo.jp2")).size(), 300 * 200 * 3 / 5);
}

TEST_F(SaveFormatsTest, GifKeepsAFewColoursExactlyAndTransparency)
{
    QImage picture = Awkward(80, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 80; ++x)
            picture.setPixel(x, y, qRgb(x * 3, 0, 255 - y)); // 800 colours in all, too many
    // 240 colours and transparency: the picture comes back exactly.
    QImage few(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            few.setPixel(x, y,
                         (x + y) % 5 == 0 ? qRgba(0, 0, 0, 0)
                                          : qRgba(x % 16 * 16, y % 15 * 17, 128, 255));
    const QImage back = ReadWithImageMagick(save(few, "few.gif"));
    ASSERT_EQ(back.size(), few.size());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // For transparent pixels only the alpha is compared; their colour is not checked.
            if ((x + y) % 5 == 0)
                ASSERT_EQ(qAlpha(back.pixel(x, y)), 0) << x << "," << y;
            else
                ASSERT_EQ(back.pixel(x, y), few.pixel(x, y)) << x << "," << y;
        }
    // More than 256 colours: brought down to a palette, the file still valid.
    EXPECT_EQ(ReadWithImageMagick(save(picture, "many.gif")).size(), picture.size());
}

TEST_F(SaveFormatsTest, PostScriptHoldsThePictureAtItsResolution)
{
    const QImage colour = Awkward(45, 31);
    QImage grey(20, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            grey.setPixel(x, y, qRgb(x * 12, x * 12, x * 12));
    SaveSettings settings;
    // At 72 points to the inch, 144 dpi puts two pixels in each point.
    settings.dpi = 144; // two pixels a point
    for (const bool isGrey : {false, true}) {
        const QImage& picture = isGrey ? grey : colour;
        SCOPED_TRACE(isGrey ? "grey" : "colour");
        const QByteArray eps = read(save(picture, "a.eps", settings));
        ASSERT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
        // The box is rounded up to whole points: 45×31 pixels give 23 by 16, and 20×10 give 10 by
        // 5.
        EXPECT_TRUE(eps.contains(QStringLiteral("%%BoundingBox: 0 0 %1 %2\n")
                                     .arg((picture.width() + 1) / 2)
                                     .arg((picture.height() + 1) / 2)
                                     .toLatin1()));
        EXPECT_TRUE(eps.contains("%%LanguageLevel: 2\n"));
        EXPECT_TRUE(eps.contains(isGrey ? "/DeviceGray" : "/DeviceRGB"));
        EXPECT_TRUE(eps.trimmed().endsWith("%%EOF"));
        for (const QByteArray& line : eps.split('\n'))
            ASSERT_LE(line.size(), 255); // the comment conventions' limit
        // The samples begin right after the six characters of "image\n".
        const qsizetype start = eps.indexOf("image\n") + 6;
        const QByteArray samples = FromBase85(eps.mid(start));
        const int channels = isGrey ? 1 : 3;
        // The colour picture holds 45 · 31 · 3 = 4185 bytes, and the grey one 200.
        ASSERT_EQ(samples.size(), qsizetype(picture.width()) * picture.height() * channels);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const auto* s = reinterpret_cast<const uchar*>(samples.constData()) +
                                (qsizetype(y) * picture.width() + x) * channels;
                const QRgb p = picture.pixel(x, y);
                // Grey pixels have equal channels, so red alone is compared with the single grey
                // sample.
                ASSERT_EQ(s[0], qRed(p)) << x << "," << y;
                if (!isGrey) {
                    ASSERT_EQ(s[1], qGreen(p)) << x << "," << y;
                    ASSERT_EQ(s[2], qBlue(p)) << x << "," << y;
                }
            }
    }
}

TEST_F(SaveFormatsTest, PicturesTooLargeForAFormatGetAMessage)
{
    // Only the width matters, since it is past the 65535 that these formats' 16-bit size fields
    // can hold; the pixels are left unset.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    for (const char* name : {"w.tga", "w.pcx", "w.gif"}) {
        SaveSettings settings;
        settings.formatIndex = SaveFormatOfFile(name);
        const SaveOutcome outcome =
            SaveEditedPhoto(wide, path(name), settings, QString(), "Vevez", QDateTime());
        EXPECT_FALSE(outcome.saved) << name;
        EXPECT_TRUE(outcome.error.contains("65535")) << outcome.error.toStdString();
        // A refused save leaves no file behind, not even a partial one.
        EXPECT_FALSE(QFile::exists(path(name))) << name;
    }
}

#include "sharing/mailsending.h"
#include "sharing/sharenames.h"

#include "support/tempdir.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>

// What a send makes before anything travels: reduced copies of photos and the package's
// name, as the receiving side reads it.

namespace {

const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);

class SendingTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // Text is drawn with the application's fonts.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_sending";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};

QString Exif(const QString& file, const char* tag)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"),
            {QStringLiteral("-s3"), QStringLiteral("-") + QLatin1String(tag), file});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Width wins over height, one resampling at most, smaller photos keep their size; the
// copy carries the resolution, the camera's EXIF and the copyright text in its colour.
TEST_F(SendingTest, ReducedCopiesFitTheLimitsAndKeepTheirExif)
{
    QImage tall(1000, 3000, QImage::Format_RGB32);
    tall.fill(Qt::white);
    ASSERT_TRUE(tall.save(path(QStringLiteral("tall.jpg")), "JPEG", 95));
    QImage wide(700, 500, QImage::Format_RGB32);
    wide.fill(Qt::white);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.png")), "PNG"));
    vevez::ReduceSettings s;
    s.maxWidth = 800;
    s.maxHeight = 600;
    s.dpi = 96;
    s.jpegQuality = 70;
    s.copyright = true;
    s.copyrightText = QStringLiteral("(c) Ana Sá");
    s.copyrightColor = vevez::CopyrightColor(9);
    const QString out = path(QStringLiteral("out"));
    const struct
    {
        QString photo;
        QSize size;
    } cases[] = {{path(QStringLiteral("tall.jpg")), {800, 2400}},
                 {path(QStringLiteral("wide.png")), {700, 500}},
                 {kFixtures + QStringLiteral("/Reagan.jpg"), {200, 130}}};
    for (const auto& c : cases) {
        const QString copy = vevez::ReducedCopy(c.photo, out, s);
        ASSERT_FALSE(copy.isEmpty()) << c.photo.toStdString();
        EXPECT_EQ(QFileInfo(copy).fileName(), QFileInfo(c.photo).fileName());
        const QImage image(copy);
        EXPECT_EQ(image.size(), c.size) << c.photo.toStdString();
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 96);
        // The text is drawn near the bottom left, in pure red (no anti-aliasing).
        bool red = false;
        for (int y = image.height() - 30; y < image.height() && !red; ++y)
            for (int x = 20; x < qMin(image.width(), 200) && !red; ++x)
                red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
        EXPECT_TRUE(red) << c.photo.toStdString();
    }
    EXPECT_EQ(Exif(QDir(out).filePath(QStringLiteral("Reagan.jpg")), "Model"),
              QStringLiteral("NIKON D1X"));
    EXPECT_EQ(Exif(QDir(out).filePath(QStringLiteral("Reagan.jpg")), "DateTimeOriginal"),
              QStringLiteral("2004:06:21 23:37:53"));
    // A RAW photo has no copy in its own format: it is skipped.
    EXPECT_TRUE(vevez::ReducedCopy(kFixtures + QStringLiteral("/CanonRaw.cr2"), out, s).isEmpty());
}

TEST(SharingNames, PackageNamesCarryTheSenderAndNumber)
{
    EXPECT_EQ(vevez::PackageName(QStringLiteral("Ana@Example.com"), 3),
              QStringLiteral("[VEVEZ]{Ana@Example.com}_3.ZIP"));
    const struct
    {
        QString name;
        bool package;
        QString sender;
    } cases[] = {
        {QStringLiteral("[VEVEZ]{a@b.pt}_1.ZIP"), true, QStringLiteral("a@b.pt")},
        {QStringLiteral("[vevez]{a@b.pt}_12.zip"), true, QStringLiteral("a@b.pt")},
        {QStringLiteral("[VEVEZ]{a@b.pt}_1.Z01"), false, QStringLiteral("a@b.pt")},
        {QStringLiteral("foto.zip"), false, QString()},
        {QStringLiteral("[VEVEZ]_1.ZIP"), true, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vevez::IsPackageName(c.name), c.package) << c.name.toStdString();
        EXPECT_EQ(vevez::SenderInName(c.name), c.sender) << c.name.toStdString();
    }
    EXPECT_EQ(vevez::RecordedExtension(QStringLiteral("IMG_0001.cr2")), QStringLiteral(".CR2"));
    // Separators, and the leading dots that would hide a file, do not survive; the
    // extension that files it does.
    const std::pair<const char*, const char*> safe[] = {
        {"[VEVEZ]{../x@y}_1.ZIP", "[VEVEZ]{.._x@y}_1.ZIP"},
        {"...jpg", "___.jpg"},
        {".._.._x.jpg", "___.._x.jpg"},
        {".jpg", "_.jpg"},
        {"a.b.jpg", "a.b.jpg"},
    };
    for (const auto& [raw, kept] : safe)
        EXPECT_EQ(vevez::SafeAttachmentName(QString::fromUtf8(raw)), QString::fromUtf8(kept))
            << raw;
    // Only the last extension tells what a file is.
    for (const char* music : {"a.mp3", "B.WAV", "x.jpg.mp3"})
        EXPECT_TRUE(vevez::IsMusicName(QString::fromUtf8(music))) << music;
    for (const char* other : {"canção.mp3.exe", "a.wav.zip", "mp3"})
        EXPECT_FALSE(vevez::IsMusicName(QString::fromUtf8(other))) << other;
    EXPECT_TRUE(vevez::IsPackageVolumeName(QStringLiteral("[VEVEZ]{a@b.pt}_1.z07")));
    EXPECT_FALSE(vevez::IsPackageVolumeName(QStringLiteral("[VEVEZ]{a@b.pt}_1.ZIP")));
    EXPECT_FALSE(vevez::IsPackageVolumeName(QStringLiteral("outro.z01")));
    EXPECT_EQ(vevez::VolumeKilobytes(2.0), 2048);
    EXPECT_EQ(vevez::VolumeKilobytes(0), 0);
    EXPECT_EQ(vevez::DefaultMailBody(QStringLiteral("1.2.3.4")),
              QStringLiteral("Enviado por \"Vevez\", Versão 1.2.3.4"));
    EXPECT_EQ(vevez::CopyrightColor(16), QColor(Qt::black));
    EXPECT_EQ(vevez::CopyrightColor(13), QColor(0xFF00FF));
}

} // namespace

// The decoders that run in helper processes: damaged files never take the program
// down, a helper that dies is replaced and the file that killed it remembered, and a
// damaged file still shows the picture it carries inside.

#include "platform/decoderpool.h"
#include "platform/imagereader.h"

#include "support/tempdir.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/types.h>

namespace {

using namespace vevez::platform;

QString Fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

QByteArray ReadAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QByteArray TiffPointingAt(quint32 offset)
{
    QByteArray bytes("II*\0", 4);
    for (int i = 0; i < 4; ++i)
        bytes.append(char((offset >> (8 * i)) & 0xFF));
    bytes.append(QByteArray(64, '\0'));
    return bytes;
}

class Decoders : public TempDirTest
{
};

TEST_F(Decoders, DamagedTiffsAreUnreadableWhileOtherFormatsAreReadBesideThem)
{
    // Read on several threads at once beside the long-tail formats, as a folder
    // listing does: a decoder's process-wide error handler must not reach the others.
    const QStringList damaged{write("um.tiff", "I"), write("dois.tiff", "M"),
                              write("longe.tiff", TiffPointingAt(0xFFFFFFF0u)),
                              write("longe.tif", TiffPointingAt(0xFFFFFFF0u))};
    QStringList good;
    for (const char* name : {"Photoshop.psd", "PCX.pcx", "Reagan.tiff",
                             "exiv2-canon-powershot-s40.crw", "FujiFilm.raf", "GIF.gif"}) {
        ASSERT_TRUE(QFile::copy(Fixture(name), path(QString::fromLatin1(name))));
        good.append(path(QString::fromLatin1(name)));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            QStringList files = damaged + good;
            std::shuffle(files.begin(), files.end(), std::mt19937(t));
            for (int round = 0; round < 3; ++round) {
                for (const QString& file : std::as_const(files)) {
                    QString error;
                    const QImage image = LoadWithImageLibrary(file, {260, false, false}, &error);
                    const bool expected = damaged.contains(file)
                                              ? image.isNull() && !error.isEmpty()
                                              : !image.isNull();
                    if (!expected)
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The bytes of a small JPEG of one colour.
QByteArray JpegOf(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

// The JPEG's markers up to (not including) its first frame header: what is left of a
// photo whose picture data has gone, with its EXIF block intact.
QByteArray HeadBeforeFrame(const QByteArray& jpeg)
{
    int at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            break;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return jpeg.left(at);
}

bool Reddish(const QImage& image)
{
    const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

TEST_F(Decoders, ADamagedFileShowsThePictureItCarriesInside)
{
    // A photo whose frame is gone but whose EXIF thumbnail (160x120) is intact.
    const QByteArray photo = ReadAll(Fixture("exiv2-bug501.jpg"));
    ASSERT_FALSE(photo.isEmpty());
    const QString broken =
        write("estragada.jpg", HeadBeforeFrame(photo) + QByteArray("\xFF\xD9", 2));
    // A camera file no decoder knows (a Sigma file) holding a JPEG preview; and a
    // long-tail file whose own data is garbage but which carries one.
    const QByteArray preview = JpegOf(QColor(230, 20, 20), {300, 200});
    const QString sigma =
        write("sigma.x3f", QByteArray("FOVb\x00\x00\x02\x00", 8) + QByteArray(4000, '\x11') +
                               preview + QByteArray(3000, '\x22'));
    const QString psd =
        write("camadas.psd", QByteArray("8BPS\x00\x09", 6) + QByteArray(500, '\x07') + preview);
    QString error;
    const QImage fromExif = LoadWithImageLibrary(broken, {260, false, false}, &error);
    EXPECT_FALSE(fromExif.isNull()) << error.toStdString();
    const QImage fromSigma = LoadWithImageLibrary(sigma, {260, false, false}, &error);
    ASSERT_EQ(fromSigma.size(), QSize(260, 173)) << error.toStdString();
    EXPECT_TRUE(Reddish(fromSigma));
    const QImage fromPsd = LoadWithImageLibrary(psd, {100, true, false}, &error);
    ASSERT_EQ(fromPsd.size(), QSize(100, 67)) << error.toStdString();
    EXPECT_TRUE(Reddish(fromPsd));

    // Nothing inside: still nothing, with a message.
    const QString nothing = write("nada.x3f", QByteArray("FOVb", 4) + QByteArray(5000, '\x33'));
    EXPECT_TRUE(LoadWithImageLibrary(nothing, {260, false, false}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// Points the pool at a helper that crashes and hangs on request; puts the real one
// back afterwards.
class MisbehavingHelper : public Decoders
{
protected:
    void SetUp() override
    {
        SetDecoderHelperProgram(QStringLiteral(VEVEZ_FAKE_DECODE_HELPER));
        SetDecoderFailureList(path(QStringLiteral("falhas.txt")));
    }
    void TearDown() override
    {
        SetDecoderHelperProgram(QStringLiteral(VEVEZ_DECODE_HELPER));
        SetDecoderFailureList({});
        SetDecoderTimeout(30'000);
    }
};

TEST_F(MisbehavingHelper, AHelperThatDiesIsReplacedAndTheFileRememberedUntilItChanges)
{
    const QString before = write("antes.pcx", "x");
    const QString crasher = write("crash.pcx", "x");
    const QString after = write("depois.pcx", "x");
    EXPECT_EQ(LoadWithImageLibrary(before, {260, false, false}).size(), QSize(4, 4));

    const int started = DecoderHelpersStarted();
    QString error;
    EXPECT_TRUE(LoadWithImageLibrary(crasher, {260, false, false}, &error).isNull());
    EXPECT_TRUE(error.startsWith(kDecoderFailureSentence)) << error.toStdString();
    // The helper that died is replaced by a fresh one, which is given the file once
    // more before the file is blamed.
    EXPECT_EQ(DecoderHelpersStarted() - started, 1);
    EXPECT_TRUE(IsKnownDecoderCrasher(crasher));

    // Other files go on being read; the remembered one is not tried again.
    EXPECT_EQ(LoadWithImageLibrary(after, {260, false, false}).size(), QSize(4, 4));
    const int now = DecoderHelpersStarted();
    EXPECT_TRUE(LoadWithImageLibrary(crasher, {0, true, false}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(DecoderHelpersStarted(), now);

    // Remembered across starts (the list is read again from the home folder) ...
    SetDecoderFailureList(path(QStringLiteral("falhas.txt")));
    EXPECT_TRUE(IsKnownDecoderCrasher(crasher));
    EXPECT_FALSE(IsKnownDecoderCrasher(after));
    // ... until the file changes.
    write("crash.pcx", "xy");
    EXPECT_FALSE(IsKnownDecoderCrasher(crasher));
}

TEST_F(MisbehavingHelper, HowTheHelperEndedIsKeptAndTheFileIsReadAgainWhenItChangesOrIsAsked)
{
    const QString list = path(QStringLiteral("falhas.txt"));
    const struct
    {
        QString file;
        QStringList reason; // what the reason says
    } cases[] = {
        // A crash in the decoder, in a name with blanks and accents.
        {write(QStringLiteral("férias de verão crash.pcx"), "x"), {"abortou", "SIGABRT"}},
        // Killed from outside, as the out-of-memory killer does.
        {write(QStringLiteral("oom.pcx"), "x"), {"terminado pelo sistema", "SIGKILL", "memória"}},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_TRUE(LoadWithImageLibrary(c.file, {260, false, false}, &error).isNull());
        EXPECT_TRUE(error.startsWith(kDecoderFailureSentence + QStringLiteral("\nMotivo: ")))
            << error.toStdString();
    }
    // Kept across starts with the reason.
    SetDecoderFailureList(list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto reason = KnownDecoderFailure(c.file);
        ASSERT_TRUE(reason.has_value());
        for (const QString& words : c.reason)
            EXPECT_TRUE(reason->contains(words)) << reason->toStdString();
    }

    // A file that changed is read again, and its entry leaves the list.
    write(QStringLiteral("férias de verão crash.pcx"), "xy");
    EXPECT_FALSE(KnownDecoderFailure(cases[0].file).has_value());
    EXPECT_FALSE(ReadAll(list).contains("crash.pcx"));
    EXPECT_TRUE(ReadAll(list).contains("oom.pcx"));

    // Asked to try again: forgotten at once, tried by a fresh helper, remembered again
    // when it fails again.
    ForgetDecoderFailure(cases[1].file);
    EXPECT_FALSE(IsKnownDecoderCrasher(cases[1].file));
    EXPECT_FALSE(ReadAll(list).contains("oom.pcx"));
    const int started = DecoderHelpersStarted();
    EXPECT_TRUE(LoadWithImageLibrary(cases[1].file, {260, false, false}).isNull());
    EXPECT_GT(DecoderHelpersStarted(), started);
    EXPECT_TRUE(IsKnownDecoderCrasher(cases[1].file));
    EXPECT_TRUE(ReadAll(list).contains("oom.pcx"));
}

TEST_F(MisbehavingHelper, ListsWrittenBeforeReasonsWereKeptAreStillRead)
{
    // One percent-encoded "path<TAB>size<TAB>time" per line, as earlier versions wrote.
    const QString file = write(QStringLiteral("antiga.pcx"), "x");
    const QFileInfo info(file);
    const QByteArray line = (info.absoluteFilePath() + u'\t' + QString::number(info.size()) +
                             u'\t' + QString::number(info.lastModified().toMSecsSinceEpoch()))
                                .toUtf8()
                                .toPercentEncoding();
    write(QStringLiteral("falhas.txt"), line + "\nlinha sem sentido\n");
    SetDecoderFailureList(path(QStringLiteral("falhas.txt")));

    const auto reason = KnownDecoderFailure(file);
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->isEmpty());
    QString error;
    EXPECT_TRUE(LoadWithImageLibrary(file, {260, false, false}, &error).isNull());
    EXPECT_EQ(error, kDecoderFailureSentence);
    ForgetDecoderFailure(file);
    EXPECT_EQ(LoadWithImageLibrary(file, {260, false, false}).size(), QSize(4, 4));
}

TEST_F(MisbehavingHelper, AHelperThatHangsIsStoppedWithoutBlamingTheFileForGood)
{
    SetDecoderTimeout(300);
    const QString hanging = write("hang.pcx", "x");
    QString error;
    EXPECT_TRUE(LoadWithImageLibrary(hanging, {260, false, false}, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("demorou"))) << error.toStdString();
    EXPECT_FALSE(IsKnownDecoderCrasher(hanging));
    // The next helper has to start first: on a busy machine that alone can take longer
    // than the short limit above.
    SetDecoderTimeout(30'000);
    EXPECT_EQ(LoadWithImageLibrary(write("bom.pcx", "x"), {260, false, false}).size(), QSize(4, 4));
}

// The helpers this test program started (its children).
std::vector<pid_t> OwnChildren()
{
    std::vector<pid_t> children;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pids = list.readAll().simplified().split(' ');
        for (const QByteArray& pid : pids)
            if (!pid.isEmpty())
                children.push_back(pid_t(pid.toInt()));
    }
    return children;
}

TEST_F(Decoders, HelpersKilledWhileIdleAreReplacedWithoutBlamingTheNextFile)
{
    ASSERT_TRUE(QFile::copy(Fixture("PCX.pcx"), path(QStringLiteral("a.pcx"))));
    ASSERT_TRUE(QFile::copy(Fixture("PCX.pcx"), path(QStringLiteral("b.pcx"))));
    EXPECT_EQ(LoadWithImageLibrary(path(QStringLiteral("a.pcx")), {260, false, false}).size(),
              QSize(8, 8));
    const std::vector<pid_t> helpers = OwnChildren();
    ASSERT_FALSE(helpers.empty());
    for (const pid_t pid : helpers)
        ::kill(pid, SIGKILL);
    const int started = DecoderHelpersStarted();
    QString error;
    EXPECT_EQ(
        LoadWithImageLibrary(path(QStringLiteral("b.pcx")), {260, false, false}, &error).size(),
        QSize(8, 8))
        << error.toStdString();
    EXPECT_FALSE(IsKnownDecoderCrasher(path(QStringLiteral("b.pcx"))));
    EXPECT_EQ(DecoderHelpersStarted() - started, 1);
}

// A mutant of the bytes: a few bytes changed in the header or anywhere, an offset
// pointed far away, or the file cut short.
QByteArray Mutant(const QByteArray& original, std::mt19937& random)
{
    QByteArray bytes = original;
    const auto pick = [&](qsizetype below) {
        return qsizetype(
            std::uniform_int_distribution<qint64>(0, std::max<qint64>(0, below - 1))(random));
    };
    switch (random() % 4) {
    case 0: // header bytes
        for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
            bytes[pick(std::min<qsizetype>(bytes.size(), 512))] = char(random());
        break;
    case 1: // anywhere
        for (int i = 0, n = 1 + int(random() % 32); i < n; ++i)
            bytes[pick(bytes.size())] = char(random());
        break;
    case 2: { // a 32-bit value (an offset, a size) made absurd
        const qsizetype at = pick(std::min<qsizetype>(bytes.size() - 4, 2048));
        const quint32 values[] = {0xFFFFFFF0u, 0x7FFFFFFFu, 0u, 0x0000FFFFu};
        const quint32 value = values[random() % 4];
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * (random() % 2 ? i : 3 - i))) & 0xFF);
        break;
    }
    default: // cut short
        bytes.truncate(pick(bytes.size()));
        break;
    }
    return bytes;
}

TEST_F(Decoders, SurvivesMutantsOfEveryFixture)
{
    const char* fixtures[] = {"BMP.bmp",
                              "CanonRaw.cr2",
                              "CanonRaw.crw",
                              "DNG.dng",
                              "FujiFilm.raf",
                              "GIF.gif",
                              "IMGP0006-min.jpg",
                              "IPTC.jpg",
                              "Nikon.nef",
                              "PCX.pcx",
                              "PNG.png",
                              "Photoshop.psd",
                              "Reagan.jpg",
                              "Reagan.tiff",
                              "ReaganSmallPng.png",
                              "exiv2-bug1074.png",
                              "exiv2-bug501.jpg",
                              "exiv2-canon-powershot-s40-preview1.jpg",
                              "exiv2-canon-powershot-s40.crw",
                              "exiv2-empty.jpg",
                              "olympus_makernote_variant_4.jpg"};
    constexpr int kMutantsEach = 16; // 336 in all, the same every run
    std::mt19937 random(20261213);
    QStringList mutants;
    for (const char* name : fixtures) {
        const QByteArray original = ReadAll(Fixture(name));
        ASSERT_FALSE(original.isEmpty()) << name;
        const QString suffix = QFileInfo(QString::fromLatin1(name)).suffix();
        for (int i = 0; i < kMutantsEach; ++i)
            mutants.append(write(QStringLiteral("m%1_%2.%3")
                                     .arg(mutants.size())
                                     .arg(QFileInfo(QString::fromLatin1(name)).baseName(), suffix),
                                 Mutant(original, random)));
    }
    std::atomic<int> unexplained{0};
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < mutants.size(); i = next++) {
                for (const ImageReadRequest& request :
                     {ImageReadRequest{260, false, false}, ImageReadRequest{0, true, true}}) {
                    QString error;
                    const QImage image = LoadWithImageLibrary(mutants.at(i), request, &error);
                    // Either a picture or a reason, never silence.
                    if (image.isNull() && error.isEmpty())
                        ++unexplained;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(unexplained.load(), 0);
    // The readers still work after all that.
    EXPECT_EQ(LoadWithImageLibrary(Fixture("PCX.pcx"), {260, false, false}).size(), QSize(8, 8));
    EXPECT_EQ(LoadWithImageLibrary(Fixture("FujiFilm.raf"), {160, false, false}).size(),
              QSize(160, 120));
}

} // namespace

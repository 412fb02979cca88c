#include "platform/safename.h"
#include "platform/zippackage.h"

#include "support/tempdir.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

// Packages of one file, in one volume or cut into Info-ZIP split volumes, written and read
// back, read from other zip tools and given to 7-Zip, and the hostile archives a mailbox can
// bring.

namespace {

QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

class ZipPackageTest : public TempDirTest
{
protected:
    QStringList filesIn(const QString& folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Runs python3 with a script; the archives other tools would make.
    void python(const QString& script) const
    {
        QProcess p;
        p.setWorkingDirectory(mDir.path());
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

TEST_F(ZipPackageTest, OneVolumeRoundTripKeepsTheAccentedName)
{
    const QByteArray photo = Noise(40000, 1) + QByteArray(40000, 'a');
    const QString source = write(QStringLiteral("férias_ção d'Ana.jpg"), photo);
    QStringList parts;
    QString error;
    const QString zip = path(QStringLiteral("[VEVEZ]{ana@example.com}_1.ZIP"));
    ASSERT_TRUE(vevez::WriteZipPackage(source, zip, -1, &parts, &error)) << error.toStdString();
    EXPECT_EQ(parts, QStringList{zip});

    QStringList written;
    ASSERT_TRUE(vevez::ExtractZipPackage(zip, path(QStringLiteral("out")), &written, &error))
        << error.toStdString();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QFileInfo(written[0]).fileName(), QStringLiteral("férias_ção d'Ana.jpg"));
    EXPECT_EQ(read(written[0]), photo);
}

TEST_F(ZipPackageTest, VolumesRoundTripAndSevenZipReadsThem)
{
    const QByteArray song = Noise(300 * 1024, 2);
    const QString source = write(QStringLiteral("música.mp3"), song);
    QDir().mkpath(path(QStringLiteral("send")));
    const QString zip = path(QStringLiteral("send/[VEVEZ]{a@b.pt}_2.ZIP"));
    QStringList parts;
    QString error;
    ASSERT_TRUE(vevez::WriteZipPackage(source, zip, 64 * 1024, &parts, &error))
        << error.toStdString();
    // 300 KB of noise in 64 KB volumes: four ".zNN" and the last ".ZIP", each within the size.
    ASSERT_EQ(parts.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(parts[i].endsWith(QStringLiteral("_2.Z0%1").arg(i + 1)))
            << parts[i].toStdString();
    EXPECT_EQ(parts.last(), zip);
    for (const QString& part : parts)
        EXPECT_LE(QFileInfo(part).size(), 64 * 1024);
    EXPECT_TRUE(read(parts[0]).startsWith(QByteArray("PK\x07\x08")));
    EXPECT_EQ(filesIn(QStringLiteral("send")).size(), 5) << "no work file stays behind";

    QStringList written;
    ASSERT_TRUE(vevez::ExtractZipPackage(zip, path(QStringLiteral("out")), &written, &error))
        << error.toStdString();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QFileInfo(written[0]).fileName(), QStringLiteral("música.mp3"));
    EXPECT_EQ(read(written[0]), song);

    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    ASSERT_FALSE(sevenZip.isEmpty()) << "7z (p7zip-full) is needed to check the volumes";
    QProcess p;
    p.start(sevenZip, {QStringLiteral("x"), QStringLiteral("-y"),
                       QStringLiteral("-o") + path(QStringLiteral("7z")), zip});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    EXPECT_EQ(read(path(QStringLiteral("7z/música.mp3"))), song);
}

TEST_F(ZipPackageTest, ReadsTheSplitSetsOfInfoZip)
{
    const QByteArray photo = Noise(200 * 1024, 3);
    write(QStringLiteral("in/IMG_0001.JPG"), photo);
    QProcess p;
    p.setWorkingDirectory(path(QStringLiteral("in")));
    p.start(QStringLiteral("zip"),
            {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("64k"),
             QStringLiteral("set.zip"), QStringLiteral("IMG_0001.JPG")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("in/set.z03"))));
    QStringList written;
    QString error;
    ASSERT_TRUE(vevez::ExtractZipPackage(path(QStringLiteral("in/set.zip")),
                                         path(QStringLiteral("out")), &written, &error))
        << error.toStdString();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(read(written[0]), photo);
}

// A set that lost, repeated or shuffled a volume is refused whole and writes nothing.
TEST_F(ZipPackageTest, BrokenVolumeSetsAreRefusedWhole)
{
    const QString source = write(QStringLiteral("big.jpg"), Noise(250 * 1024, 4));
    struct Case
    {
        const char* what;
        std::function<void(const QStringList&)> spoil;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", [](const QStringList& v) { QFile::remove(v[1]); }, "Falta o volume 2"},
        {"swapped",
         [](const QStringList& v) {
             QFile::rename(v[0], v[0] + QStringLiteral(".x"));
             QFile::rename(v[1], v[0]);
             QFile::rename(v[0] + QStringLiteral(".x"), v[1]);
         },
         "danificado"},
        {"duplicated",
         [](const QStringList& v) {
             QFile::remove(v[2]);
             QFile::copy(v[1], v[2]);
         },
         "danificado"},
        {"bit flipped",
         [](const QStringList& v) {
             QFile f(v[1]);
             f.open(QIODevice::ReadWrite);
             f.seek(1000);
             const char c = f.read(1)[0];
             f.seek(1000);
             f.write(QByteArray(1, char(c ^ 0x20)));
         },
         "danificado"},
    };
    for (const Case& c : cases) {
        const QString folder = path(QString::fromLatin1(c.what));
        QDir().mkpath(folder);
        QStringList parts;
        QString error;
        const QString zip = folder + QStringLiteral("/[VEVEZ]{x@y.pt}_1.ZIP");
        ASSERT_TRUE(vevez::WriteZipPackage(source, zip, 64 * 1024, &parts, &error));
        ASSERT_GE(parts.size(), 4);
        c.spoil(parts);
        QStringList written;
        EXPECT_FALSE(
            vevez::ExtractZipPackage(zip, folder + QStringLiteral("/out"), &written, &error))
            << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(written.isEmpty());
        EXPECT_TRUE(
            QDir(folder + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << c.what;
    }
}

TEST_F(ZipPackageTest, MoreThanNinetyNineVolumesIsRefused)
{
    const QString source = write(QStringLiteral("huge.wav"), Noise(100 * 64 * 1024, 5));
    QStringList parts;
    QString error;
    EXPECT_FALSE(
        vevez::WriteZipPackage(source, path(QStringLiteral("p.ZIP")), 64 * 1024, &parts, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("mais de 99 volumes"))) << error.toStdString();
    EXPECT_EQ(filesIn(QString()), QStringList{QStringLiteral("huge.wav")})
        << "volumes written are removed";
}

// Entries named to climb out, absolute, with drive letters and backslashes, a link, two
// names that differ only in case and a 300-byte name: each lands as a plain, unused name
// inside the folder, the link is not made, nothing outside the folder changes.
TEST_F(ZipPackageTest, HostileEntryNamesStayInTheFolder)
{
    python(QStringLiteral(
        "import zipfile\n"
        "z = zipfile.ZipFile('evil.zip', 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('../../escape.jpg', b'1')\n"
        "z.writestr('/etc/abs.jpg', b'2')\n"
        "z.writestr('C:\\\\Windows\\\\drive.jpg', b'3')\n"
        "z.writestr('dir/Same.JPG', b'4')\n"
        "z.writestr('same.jpg', b'5')\n"
        "z.writestr('a\\x01b.jpg', b'6')\n"
        "z.writestr('..', b'7')\n"
        "z.writestr('x' * 300 + '.jpg', b'8')\n"
        "i = zipfile.ZipInfo('link.jpg'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
        "z.writestr(i, '/etc/passwd')\n"
        "z.close()\n"));
    QStringList written;
    QString error;
    ASSERT_TRUE(vevez::ExtractZipPackage(path(QStringLiteral("evil.zip")),
                                         path(QStringLiteral("a/b/out")), &written, &error))
        << error.toStdString();
    QStringList names;
    for (const QString& w : std::as_const(written)) {
        EXPECT_EQ(QFileInfo(w).absolutePath(), path(QStringLiteral("a/b/out")));
        names.append(QFileInfo(w).fileName());
    }
    const QString longName = QString(251, u'x') + QStringLiteral(".jpg");
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("escape.jpg"), QStringLiteral("abs.jpg"),
                           QStringLiteral("drive.jpg"), QStringLiteral("Same.JPG"),
                           QStringLiteral("same (2).jpg"), QStringLiteral("ab.jpg"), longName}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("escape.jpg"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a/escape.jpg"))));
    EXPECT_EQ(read(path(QStringLiteral("a/b/out/same (2).jpg"))), QByteArray("5"));
}

TEST_F(ZipPackageTest, ArchiveBombsAreRefusedBeforeWriting)
{
    python(QStringLiteral("import zipfile\n"
                          "z = zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                          "z.writestr('zeros.jpg', bytes(64 * 1024 * 1024))\n"
                          "z.close()\n"));
    QStringList written;
    QString error;
    EXPECT_FALSE(vevez::ExtractZipPackage(path(QStringLiteral("bomb.zip")),
                                          path(QStringLiteral("out")), &written, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("desproporcionado"))) << error.toStdString();
    EXPECT_TRUE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The total bound holds for packages that compress honestly too.
    write(QStringLiteral("n.jpg"), Noise(300 * 1024, 6));
    QStringList parts;
    ASSERT_TRUE(vevez::WriteZipPackage(path(QStringLiteral("n.jpg")), path(QStringLiteral("n.zip")),
                                       -1, &parts, &error));
    vevez::ZipLimits small;
    small.maxTotalBytes = 100 * 1024;
    EXPECT_FALSE(vevez::ExtractZipPackage(path(QStringLiteral("n.zip")),
                                          path(QStringLiteral("out")), &written, &error, small));
}

TEST(SafeFileName, ReducesToOnePlainName)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg")},
        {QStringLiteral("../x/../../p.jpg"), QStringLiteral("p.jpg")},
        {QStringLiteral("C:\\a\\b.jpg"), QStringLiteral("b.jpg")},
        {QStringLiteral("D:c.jpg"), QStringLiteral("c.jpg")},
        {QString::fromUtf8("a\0b.jpg", 7), QStringLiteral("ab.jpg")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("dir/"), QString()},
        {QStringLiteral("  spaced .jpg.  "), QStringLiteral("spaced .jpg")},
    };
    for (const auto& [raw, safe] : cases)
        EXPECT_EQ(vevez::SafeFileName(raw), safe) << raw.toStdString();
}

} // namespace

namespace {

// Numbered names stay within the 255 bytes a name may take on disk: the stem is cut (never
// inside a letter) to make room for the number, and the search for a free name ends.
TEST(FreeFileName, NumbersWithinTheLengthLimit)
{
    const QString longA = QString(296, u'A') + QStringLiteral(".jpg");
    const QString cutA = QString(251, u'A') + QStringLiteral(".jpg");
    const QString accents = QString(200, u'é') + QStringLiteral(".jpg");
    QString faces;
    for (int i = 0; i < 100; ++i)
        faces += QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, two UTF-16 units
    faces += QStringLiteral(".jpg");
    const struct
    {
        QString name;
        QStringList taken;
        QString expected;
    } cases[] = {
        {QStringLiteral("a.jpg"), {}, QStringLiteral("a.jpg")},
        {QStringLiteral("a.jpg"), {"a.jpg", "a (2).jpg"}, QStringLiteral("a (3).jpg")},
        {QStringLiteral(".x"), {".x"}, QStringLiteral(".x (2)")},
        {longA, {}, cutA},
        {longA, {cutA}, QString(247, u'A') + QStringLiteral(" (2).jpg")},
        {QString(296, u'A') + QStringLiteral("B.jpg"),
         {cutA},
         QString(247, u'A') + QStringLiteral(" (2).jpg")},
        {accents, {}, QString(125, u'é') + QStringLiteral(".jpg")},
        {accents,
         {QString(125, u'é') + QStringLiteral(".jpg")},
         QString(123, u'é') + QStringLiteral(" (2).jpg")},
        {faces, {}, faces.left(124) + QStringLiteral(".jpg")},
    };
    for (const auto& c : cases) {
        const QString got =
            vevez::FreeFileName(c.name, [&](const QString& n) { return c.taken.contains(n); });
        EXPECT_EQ(got, c.expected) << c.name.toStdString();
        EXPECT_LE(got.toUtf8().size(), 255) << c.name.toStdString();
    }
    int tried = 0;
    EXPECT_EQ(vevez::FreeFileName(QStringLiteral("a.jpg"),
                                  [&](const QString&) {
                                      ++tried;
                                      return true;
                                  }),
              QString());
    EXPECT_EQ(tried, vevez::kMaxNumberedName);
}

} // namespace

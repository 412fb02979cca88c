// Replace-when-complete writes: permissions, links, failures and a full disk.

#include "core/durablefile.h"
#include "core/settings.h"

#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QDir>
#include <QIODevice>

#include <sys/stat.h>

using namespace vevez;

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so the result compares directly with the values given to chmod.
mode_t ModeOf(const QString& file)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(file).constData(), &info);
    return info.st_mode & 07777;
}

QStringList EntriesOf(const QString& folder)
{
    // QDir::Hidden is included so a leftover temporary file whose name starts with a dot would
    // still be listed; QDir::Files leaves folders out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class DurableFileTest : public TempDirTest
{
};

} // namespace

TEST_F(DurableFileTest, ReplacesContentsKeepingModeAndLinks)
{
    // A read-only photo stays read-only; a group-readable one keeps its bits.
    for (const mode_t mode : {mode_t(0444), mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        const QString file = write(QStringLiteral("photo.jpg"), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        QString error;
        ASSERT_TRUE(WriteFileDurably(file, QByteArray("new contents"), &error))
            << error.toStdString();
        EXPECT_EQ(read(file), "new contents");
        EXPECT_EQ(ModeOf(file), mode);
        // Removing the file lets the next mode start again from a freshly written one.
        QFile::remove(file);
    }

    // A new file gets the mode the umask gives any new file.
    const mode_t mask = ::umask(022);
    QString error;
    ASSERT_TRUE(WriteFileDurably(path(QStringLiteral("new.ini")), QByteArray("x"), &error));
    ::umask(mask);
    EXPECT_EQ(ModeOf(path(QStringLiteral("new.ini"))), mode_t(0644));

    // Through a link the file it points to changes, and the link stays a link.
    const QString real = write(QStringLiteral("real.jpg"), "old");
    const QString link = path(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteFileDurably(link, QByteArray("through the link"), &error));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read(real), "through the link");

    // filter() keeps every entry whose name contains ".tmp", so any temporary file left in the
    // folder would make the list non-empty.
    EXPECT_EQ(EntriesOf(mDir.path()).filter(QStringLiteral(".tmp")), QStringList{})
        << "no temporary file is left behind";
}

TEST_F(DurableFileTest, StreamedWritesAndAbandonedWritesLeaveNoTrace)
{
    const QString file = write(QStringLiteral("doc.txt"), "original");
    QString error;
    // The writer is handed the output device and returns true to commit; 1000 writes of 10 bytes
    // give the expected 10000.
    ASSERT_TRUE(WriteFileDurably(
        file,
        [](QIODevice& out, QString*) {
            for (int i = 0; i < 1000; ++i)
                out.write("0123456789");
            return true;
        },
        &error));
    EXPECT_EQ(read(file).size(), 10000);

    const QByteArray before = read(file);
    // The writer gives up after a partial write; the reason it stores comes back unchanged as the
    // error, and the file keeps its earlier contents.
    EXPECT_FALSE(WriteFileDurably(
        file,
        [](QIODevice& out, QString* why) {
            out.write("half");
            *why = QStringLiteral("a imagem não pôde ser lida.");
            return false;
        },
        &error));
    EXPECT_EQ(error, QStringLiteral("a imagem não pôde ser lida."));
    {
        // A DurableFile that is opened and written but destroyed without committing leaves the
        // file and the folder listing exactly as they were.
        DurableFile abandoned(file);
        ASSERT_TRUE(abandoned.open(&error));
        abandoned.write("never committed");
    }
    EXPECT_EQ(read(file), before);
    EXPECT_EQ(EntriesOf(mDir.path()), QStringList{QStringLiteral("doc.txt")});

    // A folder that is gone is named as such.
    EXPECT_FALSE(WriteFileDurably(path(QStringLiteral("gone/x.txt")), QByteArray("x"), &error));
    EXPECT_EQ(error, QStringLiteral("a pasta já não existe."));
}

using DurableFileFullDiskTest = FullDiskTest;

// Small files are the dangerous case: everything fits in a buffer and only the last flush
// fails. The original must stay whole and the caller must hear why.
TEST_F(DurableFileFullDiskTest, FullDiskKeepsTheOriginalAndSaysWhy)
{
    const QByteArray photo(5000, 'p');
    const QString file = put(QStringLiteral("small.jpg"), photo);
    ::chmod(QFile::encodeName(file).constData(), 0444);
    const QString ini = put(QStringLiteral("VEVEZ.INI"), "[Path]\r\nBaseDir=/fotos\r\n\r\n");
    fill();

    QString error;
    // With the disk filled, replacing the 5000-byte photo with 6000 bytes must fail with the
    // full-disk message, and the photo keeps its contents and its 0444 mode.
    EXPECT_FALSE(WriteFileDurably(file, QByteArray(6000, 'n'), &error));
    EXPECT_EQ(error, QStringLiteral("o disco está cheio."));
    EXPECT_EQ(read(file), photo);
    EXPECT_EQ(ModeOf(file), mode_t(0444));

    error.clear();
    // The writer reports success because its 3000-byte write was accepted; the full disk must
    // still surface as the error.
    EXPECT_FALSE(WriteFileDurably(
        file, [](QIODevice& out, QString*) { return out.write(QByteArray(3000, 's')) == 3000; },
        &error));
    EXPECT_EQ(error, QStringLiteral("o disco está cheio."));
    EXPECT_EQ(read(file), photo);

    const QByteArray settings = read(ini);
    error.clear();
    // A settings write takes the same failing path: the INI bytes stay as they were and BaseDir
    // still reads back.
    EXPECT_FALSE(WriteSetting(ini, QStringLiteral("Sizes"), QStringLiteral("Thumbnails"),
                              QStringLiteral("120"), &error));
    EXPECT_EQ(error, QStringLiteral("o disco está cheio."));
    EXPECT_EQ(read(ini), settings);
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              QStringLiteral("/fotos"));

    QStringList leftovers = EntriesOf(mDisk.root());
    leftovers.sort();
    // After three failed writes only the two files and the fixture's "filler" remain, so no
    // temporary file is left on the full disk.
    EXPECT_EQ(leftovers, (QStringList{QStringLiteral("VEVEZ.INI"), QStringLiteral("filler"),
                                      QStringLiteral("small.jpg")}));
}

// The recycle bin on real folders and real mounts: the home trash of an account that has
// no ~/.local/share yet, names taken twice, folders, another disk's own trash, and the
// refusals that leave the file where it was (never the working folder, never a copy).

#include "platform/trash.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"
#include "support/trashhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace vevez;

namespace {

int ModeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class TrashTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        mSurroundings.newAccount(path(QStringLiteral("conta")), path(QStringLiteral("arranque")));
    }

    // The working folder must stay as empty as it was made.
    void TearDown() override
    {
        EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());
    }

    TrashSurroundings mSurroundings;
};

QString Uid()
{
    return QString::number(::getuid());
}

} // namespace

// The account has no ~/.local/share: the trash is made where the base-directory rules
// put it, private (0700), and the photo's entry says where it came from.
TEST_F(TrashTest, HomeTrashIsMadeForAnAccountWithoutADataFolder)
{
    struct Case
    {
        const char* what;
        std::optional<QString> dataHome; // relative to the test folder; unset when absent
        QString trash;
        QStringList made; // folders the trash made, each 0700
    };
    const Case cases[] = {
        {"XDG_DATA_HOME unset",
         std::nullopt,
         QStringLiteral("conta/.local/share/Trash"),
         {QStringLiteral("conta/.local"), QStringLiteral("conta/.local/share"),
          QStringLiteral("conta/.local/share/Trash")}},
        {"XDG_DATA_HOME names a folder not made yet",
         QStringLiteral("dados/novos"),
         QStringLiteral("dados/novos/Trash"),
         {QStringLiteral("dados"), QStringLiteral("dados/novos"),
          QStringLiteral("dados/novos/Trash")}},
        {"a relative XDG_DATA_HOME is not used",
         QStringLiteral("relativa"),
         QStringLiteral("conta/.local/share/Trash"),
         {QStringLiteral("conta/.local/share/Trash")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path(QStringLiteral("conta"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("conta")));
        if (!c.dataHome)
            qunsetenv("XDG_DATA_HOME");
        else if (*c.dataHome == QLatin1String("relativa"))
            TrashSurroundings::setDataHome(*c.dataHome);
        else
            TrashSurroundings::setDataHome(path(*c.dataHome));
        EXPECT_EQ(platform::HomeTrashFolder(), path(c.trash));

        const QString photo =
            write(QStringLiteral("Fotos d'Ana/férias #1.jpg"), FixtureBytes("Reagan.jpg"));
        QString error, trashedAs;
        ASSERT_TRUE(platform::MoveToTrash(photo, &error, &trashedAs)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(photo));
        EXPECT_EQ(trashedAs, path(c.trash + QStringLiteral("/files/férias #1.jpg")));
        EXPECT_EQ(read(trashedAs), FixtureBytes("Reagan.jpg"));
        ExpectTrashInfo(path(c.trash), QStringLiteral("férias #1.jpg"), photo);
        for (const QString& folder : c.made)
            EXPECT_EQ(ModeOf(path(folder)), 0700) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("arranque/relativa"))));
    }
}

// A second "a.jpg" takes a numbered entry; a name too long for the info file is cut to
// fit; a leftover without its info file is not overwritten; a folder goes whole.
TEST_F(TrashTest, NamesAreNeverTakenTwiceAndFoldersGoWhole)
{
    const QString trash = path(QStringLiteral("conta/.local/share/Trash"));
    const QString first = write(QStringLiteral("um/a.jpg"), "first");
    const QString second = write(QStringLiteral("dois/a.jpg"), "second");
    const QString third = write(QStringLiteral("tres/a.jpg"), "third");
    ASSERT_TRUE(platform::MoveToTrash(first));
    ASSERT_TRUE(platform::MoveToTrash(second));
    // A file of another program left in files/ without its info file.
    write(QStringLiteral("conta/.local/share/Trash/files/a (3).jpg"), "stray");
    QString trashedAs;
    ASSERT_TRUE(platform::MoveToTrash(third, nullptr, &trashedAs));
    EXPECT_EQ(trashedAs, trash + QStringLiteral("/files/a (4).jpg"));
    EXPECT_EQ(read(trash + QStringLiteral("/files/a.jpg")), QByteArray("first"));
    EXPECT_EQ(read(trash + QStringLiteral("/files/a (2).jpg")), QByteArray("second"));
    EXPECT_EQ(read(trash + QStringLiteral("/files/a (3).jpg")), QByteArray("stray"));
    EXPECT_EQ(read(trash + QStringLiteral("/files/a (4).jpg")), QByteArray("third"));
    ExpectTrashInfo(trash, QStringLiteral("a (2).jpg"), second);
    ExpectTrashInfo(trash, QStringLiteral("a (4).jpg"), third);

    // 120 two-byte letters: 240 bytes, so "NAME.trashinfo" would pass 255.
    const QString longName = QString(120, QChar(0xE7)) + QStringLiteral(".jpg");
    const QString longFile = write(QStringLiteral("longo/") + longName, "long");
    ASSERT_TRUE(platform::MoveToTrash(longFile, nullptr, &trashedAs));
    const QString entry = QFileInfo(trashedAs).fileName();
    EXPECT_TRUE(entry.endsWith(QStringLiteral(".jpg")));
    EXPECT_LE(QFile::encodeName(entry + QStringLiteral(".trashinfo")).size(), 255);
    ExpectTrashInfo(trash, entry, longFile);

    const QString album = path(QStringLiteral("Fotos/Álbum 2006"));
    write(QStringLiteral("Fotos/Álbum 2006/x.jpg"), "x");
    write(QStringLiteral("Fotos/Álbum 2006/dentro/y.jpg"), "y");
    ASSERT_TRUE(platform::MoveToTrash(album, nullptr, &trashedAs));
    EXPECT_FALSE(QFileInfo::exists(album));
    EXPECT_EQ(read(trashedAs + QStringLiteral("/dentro/y.jpg")), QByteArray("y"));
    ExpectTrashInfo(trash, QStringLiteral("Álbum 2006"), album);
}

// No trash can be made on the file's disk: nothing moves, nothing is made elsewhere, and
// the reason says what could not be done.
TEST_F(TrashTest, RefusesWithAReasonWhereNoHomeTrashCanBeMade)
{
    write(QStringLiteral("ficheiro"), "a file where a folder should be");
    TrashSurroundings::setDataHome(path(QStringLiteral("ficheiro/share")));
    const QString photo = write(QStringLiteral("Fotos/a.jpg"), "photo");
    const QStringList before = EntriesBelow(mDir.path());

    QString error;
    EXPECT_FALSE(platform::MoveToTrash(photo, &error));
    EXPECT_EQ(read(photo), QByteArray("photo"));
    EXPECT_EQ(EntriesBelow(mDir.path()), before);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Não foi possível enviar \"%1\" para a Reciclagem: ").arg(photo)))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("não é uma pasta"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("O ficheiro ficou onde estava.")));

    EXPECT_FALSE(platform::MoveToTrash(path(QStringLiteral("Fotos/nenhuma.jpg")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("já não existe"))) << error.toStdString();
}

// A file on another disk goes to that disk's own trash, as the specification allows it,
// with Path= relative to the disk's top folder; when that disk has no usable trash the
// file stays (no copy into the home trash).
TEST_F(TrashTest, AFileOnAnotherDiskUsesThatDisksTrashOrStays)
{
    enum class Admin { None, Sticky, NotSticky, Link, OursIsAFile };
    struct Case
    {
        const char* what;
        Admin setup;
        QString trash; // relative to the disk's top; empty: refused
    };
    const Case cases[] = {
        {"no trash on the disk yet", Admin::None, QStringLiteral(".Trash-") + Uid()},
        {"the administrator's sticky .Trash", Admin::Sticky, QStringLiteral(".Trash/") + Uid()},
        {"a .Trash without the sticky bit is passed over", Admin::NotSticky,
         QStringLiteral(".Trash-") + Uid()},
        {"a .Trash that is a link is passed over", Admin::Link, QStringLiteral(".Trash-") + Uid()},
        {"no trash can be had", Admin::OursIsAFile, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDisk disk;
        const std::string why = disk.mount();
        if (!why.empty())
            GTEST_SKIP() << why;
        const auto at = [&](const QString& name) { return disk.path(name); };
        QDir().mkpath(at(QStringLiteral("Fotos/2006")));
        const QString photo = disk.put(QStringLiteral("Fotos/2006/praia.jpg"), "praia");
        switch (c.setup) {
        case Admin::None:
            break;
        case Admin::Sticky:
            ASSERT_TRUE(QDir().mkdir(at(QStringLiteral(".Trash"))));
            ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral(".Trash"))).constData(), 01777),
                      0);
            break;
        case Admin::NotSticky:
            ASSERT_TRUE(QDir().mkdir(at(QStringLiteral(".Trash"))));
            ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral(".Trash"))).constData(), 0777),
                      0);
            break;
        case Admin::Link:
            ASSERT_TRUE(QDir().mkdir(at(QStringLiteral("outra"))));
            ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("outra"))).constData(), 01777),
                      0);
            ASSERT_TRUE(QFile::link(at(QStringLiteral("outra")), at(QStringLiteral(".Trash"))));
            break;
        case Admin::OursIsAFile:
            disk.put(QStringLiteral(".Trash-") + Uid(), "not a folder");
            break;
        }

        QString error, trashedAs;
        const bool moved = platform::MoveToTrash(photo, &error, &trashedAs);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("conta/.local")))) << "home trash";
        if (c.trash.isEmpty()) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(read(photo), QByteArray("praia"));
            EXPECT_TRUE(error.contains(QStringLiteral("não tem Reciclagem utilizável")))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral("O ficheiro ficou onde estava.")));
            continue;
        }
        ASSERT_TRUE(moved) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(photo));
        EXPECT_EQ(trashedAs, at(c.trash + QStringLiteral("/files/praia.jpg")));
        ExpectTrashInfo(at(c.trash), QStringLiteral("praia.jpg"),
                        QStringLiteral("Fotos/2006/praia.jpg"));
        EXPECT_EQ(ModeOf(at(c.trash)), 0700);
        if (c.setup == Admin::Link)
            EXPECT_EQ(EntriesBelow(at(QStringLiteral("outra"))), QStringList());
    }
}

// The change notifier on real folders: the kinds of change with full paths, renames
// paired, moves in and out of the watched folders, new folders watched as they appear,
// pause and resume, and names that are awkward for paths and for text.

#include "platform/changenotifier.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vevez;

namespace {

void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_changenotifier";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class ChangeNotifierTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(mDir.isValid());
        QDir(mDir.path()).mkpath(QStringLiteral("Fotos/2006"));
        QDir(mDir.path()).mkpath(QStringLiteral("Fotos2"));
        QDir(mDir.path()).mkpath(QStringLiteral("Outros"));
        mNotifier = std::make_unique<ChangeNotifier>();
        ASSERT_TRUE(mNotifier->isValid());
        QObject::connect(mNotifier.get(), &ChangeNotifier::changed,
                         [this](const QList<FileChange>& batch) { seen += batch; });
        mNotifier->watchTree(path(QStringLiteral("Fotos")));
    }

    // What the notifier reports for everything done so far.
    QList<FileChange> take()
    {
        mNotifier->processPending();
        QCoreApplication::processEvents();
        return std::exchange(seen, {});
    }

    static bool mv(const QString& from, const QString& to)
    {
        return std::rename(QFile::encodeName(from).constData(),
                           QFile::encodeName(to).constData()) == 0;
    }

    std::unique_ptr<ChangeNotifier> mNotifier; // made once the application exists
    QList<FileChange> seen;
};

using K = FileChange::Kind;

TEST_F(ChangeNotifierTest, ReportsEachKindWithFullPaths)
{
    const QString a = path(QStringLiteral("Fotos/2006/a.jpg"));
    const QString b = path(QStringLiteral("Fotos/2006/b.jpg"));
    write(QStringLiteral("Fotos/2006/a.jpg"), "x");
    ASSERT_TRUE(mv(a, b));
    ASSERT_TRUE(QFile::remove(b));
    EXPECT_EQ(take(), (QList<FileChange>{{K::ItemCreated, a, {}},
                                         {K::ItemUpdated, a, {}},
                                         {K::ItemRenamed, a, b},
                                         {K::ItemDeleted, b, {}}}));

    // A folder renamed, then a file made in it: the watch knows the folder's new name.
    const QString renamed = path(QStringLiteral("Fotos/Ferias"));
    ASSERT_TRUE(mv(path(QStringLiteral("Fotos/2006")), renamed));
    write(QStringLiteral("Fotos/Ferias/c.jpg"), "x");
    ASSERT_TRUE(QDir(renamed).removeRecursively());
    const QString c = renamed + QStringLiteral("/c.jpg");
    EXPECT_EQ(take(),
              (QList<FileChange>{{K::FolderRenamed, path(QStringLiteral("Fotos/2006")), renamed},
                                 {K::ItemCreated, c, {}},
                                 {K::ItemUpdated, c, {}},
                                 {K::ItemDeleted, c, {}},
                                 {K::FolderDeleted, renamed, {}}}));
}

TEST_F(ChangeNotifierTest, MovesAcrossTheWatchedSetAreDeletesAndCreates)
{
    write(QStringLiteral("Fotos/a.jpg"), "x");
    write(QStringLiteral("Outros/b.jpg"), "x");
    take();
    ASSERT_TRUE(mv(path(QStringLiteral("Fotos/a.jpg")), path(QStringLiteral("Outros/a.jpg"))));
    ASSERT_TRUE(mv(path(QStringLiteral("Outros/b.jpg")), path(QStringLiteral("Fotos/b.jpg"))));
    EXPECT_EQ(take(),
              (QList<FileChange>{{K::ItemDeleted, path(QStringLiteral("Fotos/a.jpg")), {}},
                                 {K::ItemCreated, path(QStringLiteral("Fotos/b.jpg")), {}}}));

    // A tree made elsewhere and moved in is watched to its deepest folder; a folder
    // moved out is not watched any more.
    QDir(mDir.path()).mkpath(QStringLiteral("Outros/Novo/x/y"));
    ASSERT_TRUE(mv(path(QStringLiteral("Outros/Novo")), path(QStringLiteral("Fotos/Novo"))));
    take();
    write(QStringLiteral("Fotos/Novo/x/y/deep.jpg"), "x");
    EXPECT_TRUE(take().contains(
        FileChange{K::ItemCreated, path(QStringLiteral("Fotos/Novo/x/y/deep.jpg")), {}}));
    ASSERT_TRUE(mv(path(QStringLiteral("Fotos/Novo")), path(QStringLiteral("Outros/Novo"))));
    EXPECT_EQ(take(),
              (QList<FileChange>{{K::FolderDeleted, path(QStringLiteral("Fotos/Novo")), {}}}));
    write(QStringLiteral("Outros/Novo/x/y/later.jpg"), "x");
    EXPECT_TRUE(take().isEmpty());

    // Folders made one inside the other as fast as possible are all watched.
    QDir(mDir.path()).mkpath(QStringLiteral("Fotos/p/q/r"));
    take();
    write(QStringLiteral("Fotos/p/q/r/s.jpg"), "x");
    EXPECT_TRUE(
        take().contains(FileChange{K::ItemCreated, path(QStringLiteral("Fotos/p/q/r/s.jpg")), {}}));
}

TEST_F(ChangeNotifierTest, TheWatchedFolderItselfAndItsSiblings)
{
    // The tree's own rename comes through its parent; a sibling whose name begins the
    // same way is not watched inside.
    write(QStringLiteral("Fotos2/a.jpg"), "x");
    EXPECT_TRUE(take().isEmpty());
    ASSERT_TRUE(mv(path(QStringLiteral("Fotos")), path(QStringLiteral("Album"))));
    EXPECT_EQ(take(), (QList<FileChange>{{K::FolderRenamed, path(QStringLiteral("Fotos")),
                                          path(QStringLiteral("Album"))}}));
    EXPECT_EQ(mNotifier->watchedTrees(), QStringList{path(QStringLiteral("Album"))});
    write(QStringLiteral("Album/2006/n.jpg"), "x");
    EXPECT_TRUE(
        take().contains(FileChange{K::ItemCreated, path(QStringLiteral("Album/2006/n.jpg")), {}}));
    EXPECT_TRUE(mNotifier->isWatched(path(QStringLiteral("Album/2006"))));
    EXPECT_FALSE(mNotifier->isWatched(path(QStringLiteral("Fotos2"))));
}

TEST_F(ChangeNotifierTest, PausedChangesAreDroppedEarlierOnesKept)
{
    write(QStringLiteral("Fotos/before.jpg"), "x");
    mNotifier->pause();
    mNotifier->pause(); // nested pauses: the outer one decides
    ASSERT_TRUE(
        mv(path(QStringLiteral("Fotos/before.jpg")), path(QStringLiteral("Fotos/own.jpg"))));
    ASSERT_TRUE(mv(path(QStringLiteral("Fotos/2006")), path(QStringLiteral("Fotos/2007"))));
    mNotifier->processPending(); // the event loop running during the command
    mNotifier->resume();
    EXPECT_FALSE(mNotifier->isActive());
    EXPECT_TRUE(take().isEmpty());
    mNotifier->resume();
    EXPECT_TRUE(mNotifier->isActive());
    const QString before = path(QStringLiteral("Fotos/before.jpg"));
    EXPECT_EQ(take(),
              (QList<FileChange>{{K::ItemCreated, before, {}}, {K::ItemUpdated, before, {}}}));
    // The watches followed the rename made during the pause.
    write(QStringLiteral("Fotos/2007/after.jpg"), "x");
    EXPECT_TRUE(take().contains(
        FileChange{K::ItemCreated, path(QStringLiteral("Fotos/2007/after.jpg")), {}}));
}

TEST_F(ChangeNotifierTest, AwkwardNames)
{
    const QString odd = QStringLiteral("it's 100%_\"x\"\nnova.jpg");
    write(QStringLiteral("Fotos/") + odd, "x");
    take();
    ASSERT_TRUE(
        mv(path(QStringLiteral("Fotos/") + odd), path(QStringLiteral("Fotos/2006/") + odd)));
    EXPECT_EQ(take(), (QList<FileChange>{{K::ItemRenamed, path(QStringLiteral("Fotos/") + odd),
                                          path(QStringLiteral("Fotos/2006/") + odd)}}));

    // A folder whose name is not valid UTF-8 is watched all the same.
    const QByteArray raw = QFile::encodeName(path(QStringLiteral("Fotos"))) + "/caf\xe9";
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    take();
    const QByteArray file = raw + "/f.jpg";
    std::FILE* out = std::fopen(file.constData(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    const QList<FileChange> changes = take();
    ::unlink(file.constData());
    ::rmdir(raw.constData());
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.first().kind, K::ItemCreated);
    EXPECT_TRUE(changes.first().path.endsWith(QStringLiteral("/f.jpg")));
    EXPECT_TRUE(changes.first().path.startsWith(path(QStringLiteral("Fotos/caf"))));
}

TEST_F(ChangeNotifierTest, UnwatchingStopsReports)
{
    mNotifier->watchTree(path(QStringLiteral("Fotos/2006"))); // inside: nothing new
    EXPECT_EQ(mNotifier->watchedTrees().size(), 1);
    mNotifier->watchTree(path(QStringLiteral("Outros")));
    mNotifier->unwatchTree(path(QStringLiteral("Fotos")));
    write(QStringLiteral("Fotos/2006/a.jpg"), "x");
    write(QStringLiteral("Outros/b.jpg"), "x");
    const QList<FileChange> changes = take();
    for (const FileChange& change : changes)
        EXPECT_TRUE(change.path.startsWith(path(QStringLiteral("Outros"))))
            << change.path.toStdString();
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_FALSE(mNotifier->isWatched(path(QStringLiteral("Fotos/2006"))));
}

} // namespace

// Journeys through the real main window: files and folders changed by another program
// while Vevez runs, the folder tree's rename, and "Corrigir ligações de Favoritas";
// each checks the catalogue and the disk afterwards.

#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/currentlisting.h"
#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/actaux/tfcorrigefav.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "platform/changenotifier.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace vevez;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

bool Move(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

class FollowingTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                return QMessageBox::Yes;
            });
        QDir().mkpath(path(QStringLiteral("share")));
        qputenv("XDG_DATA_HOME", path(QStringLiteral("share")).toUtf8());
        mFolder = path(QStringLiteral("Fotos"));
        write(QStringLiteral("Fotos/IMG_2.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos/IMG_10.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos/2006/old.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos2/IMG_2.jpg"), FixtureBytes("Reagan.jpg"));
        QDir().mkpath(path(QStringLiteral("Musica")));
        write(QStringLiteral("home/VEVEZ.INI"),
              QStringLiteral("[Path]\nBaseDir=%1\nBaseDirMusic=%2\n[StartUp]\nTips=OFF\n")
                  .arg(mFolder, path(QStringLiteral("Musica")))
                  .toUtf8());
        // The deferred start lists the start folder and watches what the catalogue
        // refers to.
        startWindow();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(w().ChangedFolder->isWatched(mFolder));
        mStar = AddFavouriteFolder(db(), FavouriteKind::Photos, QStringLiteral("Viagens"));
        ASSERT_GT(mStar, 0);
        for (const auto& [folder, file] : {std::pair<QString, const char*>{mFolder, "IMG_2.jpg"},
                                           {f("2006"), "old.jpg"},
                                           {path(QStringLiteral("Fotos2")), "IMG_2.jpg"}})
            ASSERT_TRUE(AddPhotoToFavouriteFolder(db(), mStar, folder, QLatin1String(file)));
        ASSERT_TRUE(Exec(db(), QStringLiteral("INSERT INTO AuxThumb (path, file) VALUES (?, ?)"),
                         {f("2006"), QStringLiteral("old.jpg")}));
        ASSERT_TRUE(Exec(db(), QStringLiteral("INSERT INTO AuxThumb (path, file) VALUES (?, ?)"),
                         {path(QStringLiteral("Fotos2")), QStringLiteral("IMG_2.jpg")}));
    }

    void TearDown() override
    {
        closeWindow();
        SetMessageHook({});
    }

    // The main window on the home folder, once its deferred start has listed the start
    // folder.
    void startWindow()
    {
        mWindow = std::make_unique<TFMain>(path(QStringLiteral("home")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(WaitFor([this] { return cells() == 2 && !w().mListingBusy; }));
    }
    void closeWindow()
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
    }

    TFMain& w() { return *mWindow; }
    QSqlDatabase db() { return w().catalogue().database(); }
    int cells() { return int(w().IVThumb->thumbModel()->rowCount()); }
    QStringList cellNames()
    {
        QStringList names;
        for (const ThumbCell& cell : w().IVThumb->thumbModel()->cells())
            names << QFileInfo(cell.fileName).fileName();
        names.sort();
        return names;
    }
    // "folder|file" of every row, sorted, with the test folder written as "~".
    QStringList rows(const QString& table)
    {
        QStringList out;
        QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT path, file FROM %1").arg(table));
        while (q.next())
            out << q.value(0).toString().replace(mDir.path(), QStringLiteral("~")) + u'|' +
                       q.value(1).toString();
        out.sort();
        return out;
    }

    // A path inside the start folder.
    QString f(const char* relative) const { return mFolder + u'/' + QString::fromUtf8(relative); }

    QString mFolder;
    int mStar = 0;
    std::unique_ptr<TFMain> mWindow;
    QStringList mShown;
};

TEST_F(FollowingTest, ChangesMadeByAnotherProgramReachTheCatalogueAndTheView)
{
    // A favourite photo renamed: its favourite and index row follow at once, the
    // folder shown lists the new name.
    ASSERT_TRUE(Move(f("IMG_2.jpg"), f("Praia 'x' 100%.jpg")));
    ASSERT_TRUE(WaitFor([&] {
        return rows(QStringLiteral("Favoritas"))
            .contains(QStringLiteral("~/Fotos|Praia 'x' 100%.jpg"));
    }));
    // The index row is renamed by another step than the favourite: each is waited for.
    EXPECT_TRUE(WaitFor([&] {
        return rows(QStringLiteral("AuxThumb"))
            .contains(QStringLiteral("~/Fotos|Praia 'x' 100%.jpg"));
    })) << rows(QStringLiteral("AuxThumb")).join(u',').toStdString();
    EXPECT_TRUE(WaitFor([&] {
        return cellNames() ==
               QStringList{QStringLiteral("IMG_10.jpg"), QStringLiteral("Praia 'x' 100%.jpg")};
    })) << cellNames().join(u',').toStdString();

    // Copied in: the folder shown lists it.
    QFile::copy(f("IMG_10.jpg"), f("copia.jpg"));
    EXPECT_TRUE(WaitFor([&] { return cells() == 3; }));

    // The folder shown renamed: the view follows it, the deferred step rewrites its
    // rows and those below it, and the sibling that begins with the same name keeps
    // its own.
    const QString album = path(QStringLiteral("Álbum"));
    ASSERT_TRUE(Move(mFolder, album));
    ASSERT_TRUE(WaitFor([&] {
        return rows(QStringLiteral("Favoritas")) ==
               QStringList{QStringLiteral("~/Fotos2|IMG_2.jpg"),
                           QStringLiteral("~/Álbum/2006|old.jpg"),
                           QStringLiteral("~/Álbum|Praia 'x' 100%.jpg")};
    })) << rows(QStringLiteral("Favoritas")).join(u',').toStdString();
    EXPECT_TRUE(WaitFor([&] {
        const QStringList index = rows(QStringLiteral("AuxThumb"));
        return index.contains(QStringLiteral("~/Álbum/2006|old.jpg")) &&
               index.contains(QStringLiteral("~/Fotos2|IMG_2.jpg")) &&
               !index.join(u',').contains(QStringLiteral("~/Fotos|"));
    })) << rows(QStringLiteral("AuxThumb")).join(u',').toStdString();
    EXPECT_EQ(w().mCurrentFolder, album);
    EXPECT_TRUE(WaitFor([&] { return w().ShellTree->selectedFolder() == album; }));
    EXPECT_EQ(ReadSetting(w().SettingsFile(), QStringLiteral("Path"), QStringLiteral("BaseDir")),
              album);

    // A photo deleted: its favourite goes, its index row stays.
    ASSERT_TRUE(QFile::remove(album + "/Praia 'x' 100%.jpg"));
    ASSERT_TRUE(WaitFor([&] { return rows(QStringLiteral("Favoritas")).size() == 2; }));
    EXPECT_TRUE(
        rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Álbum|Praia 'x' 100%.jpg")));

    // A folder taken away while "Pastas" is shown: its index rows go, its favourites
    // stay (link repair may find them again).
    ASSERT_TRUE(Move(album + "/2006", path(QStringLiteral("share/2006"))));
    ASSERT_TRUE(WaitFor([&] {
        return !rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Álbum/2006|old.jpg"));
    }));
    // Whatever the notifier still holds is delivered and the deferred step run, so the
    // favourite is checked after every step that could have touched it.
    w().ChangedFolder->processPending();
    FollowingDeferredStep(w());
    EXPECT_TRUE(rows(QStringLiteral("Favoritas")).contains(QStringLiteral("~/Álbum/2006|old.jpg")));
    EXPECT_TRUE(mShown.isEmpty()) << mShown.join(u'\n').toStdString();
}

TEST_F(FollowingTest, VevezsOwnChangesAreNotProcessedTwice)
{
    // The photo sent to the trash by Vevez loses its index row (the command's own
    // work); the notifier, paused, does not also delete its favourite as it would for
    // a delete made elsewhere.
    ASSERT_TRUE(AddPhotoToFavouriteFolder(db(), mStar, mFolder, QStringLiteral("IMG_10.jpg")));
    int row = 0;
    while (!w().IVThumb->thumbModel()->cell(row).fileName.endsWith(QStringLiteral("IMG_10.jpg")))
        ++row;
    w().IVThumb->selectionModel()->setCurrentIndex(w().IVThumb->thumbModel()->index(row),
                                                   QItemSelectionModel::ClearAndSelect);
    w().RecycleSelected();
    EXPECT_FALSE(QFile::exists(f("IMG_10.jpg")));
    // The kernel queued the events as the file went: they are delivered now, and the
    // deferred step runs, instead of waiting for its timer.
    w().ChangedFolder->processPending();
    FollowingDeferredStep(w());
    EXPECT_TRUE(rows(QStringLiteral("Favoritas")).contains(QStringLiteral("~/Fotos|IMG_10.jpg")));
    EXPECT_FALSE(rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Fotos|IMG_10.jpg")));

    // The folder tree's rename, typed into the tree: disk and catalogue at once, music
    // favourites too.
    ASSERT_TRUE(Exec(
        db(), QStringLiteral("INSERT INTO FavoritasMusic (stars, path, file) VALUES (1, ?, ?)"),
        {f("2006"), QStringLiteral("s.mp3")}));
    FolderTree* tree = w().ShellTree;
    ASSERT_TRUE(WaitFor([&] { return tree->selectFolder(f("2006")); }));
    tree->edit(tree->currentIndex());
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (editor = tree->viewport()->findChild<QLineEdit*>()); }));
    editor->setText(QStringLiteral("Verão"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(f("Verão")).isDir(); }));
    EXPECT_FALSE(QFileInfo::exists(f("2006")));
    EXPECT_TRUE(
        rows(QStringLiteral("Favoritas")).contains(QStringLiteral("~/Fotos/Verão|old.jpg")));
    EXPECT_TRUE(rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Fotos/Verão|old.jpg")));
    EXPECT_TRUE(
        rows(QStringLiteral("FavoritasMusic")).contains(QStringLiteral("~/Fotos/Verão|s.mp3")));

    // Names the file system cannot take, or that are taken, are refused with a message.
    for (const QString& bad : {QStringLiteral("a/b"), QStringLiteral(" "), QStringLiteral("..")}) {
        mShown.clear();
        EXPECT_FALSE(RenameFolderFromTree(w(), f("Verão"), bad));
        EXPECT_TRUE(WaitFor([&] { return mShown.size() == 1; })) << bad.toStdString();
    }
    QDir().mkpath(f("Outra"));
    mShown.clear();
    EXPECT_FALSE(RenameFolderFromTree(w(), f("Verão"), QStringLiteral("Outra")));
    WaitFor([&] { return !mShown.isEmpty(); });
    EXPECT_TRUE(mShown.value(0).contains(QStringLiteral("Já existe")));
    EXPECT_TRUE(QFileInfo(f("Verão/old.jpg")).exists());
}

// The folders the catalogue refers to are read aside at the deferred start: at the next
// start a folder of the index outside the one shown is watched, and a photo renamed there
// by another program is followed in the catalogue.
TEST_F(FollowingTest, TheCatalogueFoldersAreWatchedFromTheNextStart)
{
    const QString other = path(QStringLiteral("Fotos2"));
    ASSERT_FALSE(w().ChangedFolder->isWatched(other));
    closeWindow();
    startWindow();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor([&] { return w().ChangedFolder->isWatched(other); }));
    // The favourites page comes and goes meanwhile.
    w().PagC->setCurrentWidget(w().TSFav);
    w().PagC->setCurrentWidget(w().TSPastas);

    ASSERT_TRUE(Move(other + QStringLiteral("/IMG_2.jpg"), other + QStringLiteral("/Mar.jpg")));
    EXPECT_TRUE(WaitFor([&] {
        return rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Fotos2|Mar.jpg"));
    })) << rows(QStringLiteral("AuxThumb")).join(u',').toStdString();
    EXPECT_FALSE(rows(QStringLiteral("AuxThumb")).contains(QStringLiteral("~/Fotos2|IMG_2.jpg")));
    EXPECT_TRUE(rows(QStringLiteral("Favoritas")).contains(QStringLiteral("~/Fotos2|Mar.jpg")));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/Mar.jpg")));
    EXPECT_TRUE(mShown.isEmpty()) << mShown.join(u'\n').toStdString();
}

// A read of the catalogue on a worker keeps the window from closing until it is done:
// a reader left behind would hold the catalogue file of a window that is gone.
TEST_F(FollowingTest, TheWindowWaitsForItsCatalogueReaders)
{
    std::atomic<bool> done = false;
    w().KeepCatalogueReader(QtConcurrent::run([&done] {
        QThread::msleep(300);
        done = true;
    }));
    closeWindow();
    EXPECT_TRUE(done.load());
}

TEST_F(FollowingTest, LinkRepairFromTheMenu)
{
    // Favourites whose photos were moved while Vevez was not looking.
    const QString gone = path(QStringLiteral("antiga"));
    for (const char* file : {"IMG_10.jpg", "perdida.jpg"})
        ASSERT_TRUE(AddPhotoToFavouriteFolder(db(), mStar, gone, QLatin1String(file)));
    const QStringList before = rows(QStringLiteral("Favoritas"));

    // Drives the dialog once it is shown; returns what the step did.
    auto run = [&](const QString& folder, bool remove, bool cancelAfter) {
        QTimer::singleShot(200, [&, folder, remove, cancelAfter] {
            auto* dialog = qobject_cast<TFCorrigeFav*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->StartFolder->setText(folder);
            dialog->dxRemover->setChecked(remove);
            dialog->btIniciar->click();
            if (cancelAfter && dialog->isVisible())
                dialog->btCancela->click();
        });
        w().mnuCorrigirLigacoes->trigger();
    };

    // A start folder that is not there: refused, nothing deleted.
    mShown.clear();
    run(path(QStringLiteral("nao-existe")), true, true);
    ASSERT_EQ(mShown.size(), 1);
    EXPECT_TRUE(mShown[0].contains(QStringLiteral("não existe")));
    EXPECT_EQ(rows(QStringLiteral("Favoritas")), before);

    // From the test folder, removing what is not found: IMG_10 is first found in
    // "Fotos" (its files before those of "Fotos2"... and "Fotos" sorts first).
    mShown.clear();
    run(mDir.path(), true, false);
    EXPECT_EQ(mShown, QStringList{QStringLiteral("Processamento concluído!")});
    EXPECT_TRUE(rows(QStringLiteral("Favoritas")).contains(QStringLiteral("~/Fotos|IMG_10.jpg")));
    EXPECT_FALSE(rows(QStringLiteral("Favoritas")).join(u',').contains(QStringLiteral("perdida")));
    EXPECT_FALSE(rows(QStringLiteral("Favoritas")).join(u',').contains(QStringLiteral("~/antiga")));
    EXPECT_EQ(
        ReadSetting(w().SettingsFile(), QStringLiteral("Path"), QStringLiteral("BaseSearchFav")),
        mDir.path());
    // The photos themselves were not touched.
    EXPECT_TRUE(QFile::exists(f("IMG_10.jpg")));
}

} // namespace

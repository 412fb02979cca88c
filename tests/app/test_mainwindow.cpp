#include "app/collapsiblebar.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/folderlisting.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_files.h"
#include "core/homefolder.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "sharing/contacts.h"
#include "sharing/tfpartilhas.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace vevez;

namespace {

struct Shown
{
    QMessageBox::Icon icon;
    QString text;
};

} // namespace

class MainWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        mHome = path(QStringLiteral("home"));
        SetMessageHook(
            [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
                mShown.push_back({icon, text});
                return mAnswer;
            });
    }

    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true; // no question while tearing down
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    QString ini() const { return QDir(mHome).filePath(QStringLiteral("VEVEZ.INI")); }

    // Makes the window and runs the create step, which must succeed.
    TFMain& created()
    {
        mWindow = std::make_unique<TFMain>(mHome);
        mWindow->SetContextRequestFile(path(QStringLiteral("view_context.txt")));
        QString error;
        EXPECT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        return *mWindow;
    }

    TFMain& shown()
    {
        TFMain& w = created();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }

    void closeWindow()
    {
        mWindow->mSystemShutdown = true;
        mWindow->close();
        mWindow.reset();
    }

    QString catalogueFile() const
    {
        return QDir(mHome).filePath(QString::fromLatin1(kCatalogueFileName));
    }

    // A home as a user leaves it: a favourite folder with a photo and a contact made in a
    // first session, then a start two days later that copies them into the catalogue's
    // backup. Returns the backup's bytes.
    QByteArray homeWithBackup()
    {
        const QString photo = write(QStringLiteral("fotos/IMG_0001.jpg"), FixtureBytes("IPTC.jpg"));
        write(QStringLiteral("home/VEVEZ.INI"), "[StartUp]\nTips=OFF\n[Path]\nBaseDir=" +
                                                    path(QStringLiteral("vazia")).toUtf8() + "\n");
        QDir().mkpath(path(QStringLiteral("vazia")));
        {
            TFMain& w = shown();
            w.catalogue().waitForCheck();
            QSqlDatabase db = w.catalogue().database();
            const int star =
                AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Férias no Gerês"));
            EXPECT_GT(star, 0);
            EXPECT_TRUE(AddPhotoToFavouriteFolder(db, star, path(QStringLiteral("fotos")),
                                                  QFileInfo(photo).fileName()));
            // The contact through the contacts window, as a user makes one: "Novo", the
            // name typed in the list, "Ok" (and "Gravar alterações?" answered Yes).
            QTimer driver;
            driver.setInterval(20);
            bool typed = false;
            QObject::connect(&driver, &QTimer::timeout, [&] {
                auto* contacts = qobject_cast<TFPartilhas*>(QApplication::activeModalWidget());
                if (!contacts || !contacts->isVisible())
                    return;
                if (!typed) {
                    typed = true;
                    contacts->btNovo->click();
                    auto* editor = contacts->dbLoc->viewport()->findChild<QLineEdit*>();
                    EXPECT_NE(editor, nullptr);
                    if (editor) {
                        editor->setText(QStringLiteral("Ana Sousa"));
                        QTest::keyClick(editor, Qt::Key_Return);
                    }
                    return;
                }
                // The list takes the typed name from the event loop.
                const QTableWidgetItem* name = contacts->dbLoc->item(0, 0);
                if (!name || name->text().isEmpty())
                    return;
                driver.stop();
                contacts->BitBtn1->click();
            });
            driver.start();
            w.mnuContactos->trigger();
            EXPECT_EQ(ListContacts(db).size(), 1);
            db = {};
            closeWindow();
        }
        const QString backup = Catalogue::backupFileName(catalogueFile());
        AgeFile(backup, 2);
        {
            TFMain& w = created();
            w.catalogue().waitForCheck();
            closeWindow();
        }
        const std::optional<UserRows> rows = CountUserRows(backup);
        EXPECT_TRUE(rows && rows->favouriteFolders == 1 && rows->photos == 1 &&
                    rows->contacts == 1 && rows->total() == 3);
        mShown.clear();
        return read(backup);
    }

    QString mHome;
    std::unique_ptr<TFMain> mWindow;
    std::vector<Shown> mShown;
    QMessageBox::StandardButton mAnswer = QMessageBox::Yes;
};

TEST_F(MainWindowTest, FirstStartMakesSettingsFoldersAndCatalogue)
{
    TFMain& w = created();
    EXPECT_EQ(ReadSetting(ini(), QStringLiteral("Path"), QStringLiteral("BaseDir")),
              DefaultPhotoFolder());
    EXPECT_EQ(ReadSetting(ini(), QStringLiteral("Path"), QStringLiteral("DB")),
              QDir::toNativeSeparators(mHome) + QDir::separator());
    for (const char* folder : {"Shared", "Slideshows", "plugins"})
        EXPECT_TRUE(QDir(mHome).exists(QString::fromLatin1(folder))) << folder;
    EXPECT_TRUE(QFile::exists(QDir(mHome).filePath(QString::fromLatin1(kCatalogueFileName))));
    EXPECT_TRUE(w.catalogue().isOpen());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vevez"));
    EXPECT_EQ(w.size(), QSize(956, 779));
    EXPECT_EQ(w.minimumSize(), QSize(800, 600));

    // tmpdir appears with the first show; the window keeps its designed size.
    EXPECT_FALSE(QDir(mHome).exists(QStringLiteral("tmpdir")));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(QDir(mHome).exists(QStringLiteral("tmpdir")));
    EXPECT_EQ(w.size(), QSize(956, 779));
    // A new user has the details column with EXIF and histogram switched on.
    EXPECT_TRUE(w.mShowExif);
    EXPECT_TRUE(w.mnuEXIF->isChecked());
    EXPECT_EQ(w.mnuHistograma->text(), QStringLiteral("Ocultar Histograma"));
    EXPECT_TRUE(w.PanelHist->isVisibleTo(w.PanelEXIF));
    EXPECT_FALSE(w.mFirstShowPending);
    EXPECT_TRUE(w.TimerInicio->isActive());
    EXPECT_TRUE(mShown.empty());
}

TEST_F(MainWindowTest, GarbageSettingsStartWithDefaults)
{
    write(QStringLiteral("home/VEVEZ.INI"),
          "garbage before any section\n\x1a\n[Path]\nDB= \nnot a key line\n"
          "[MainSize]\nheight=huge\nwidth=\ntop=\n[Sizes]\nDirFolder=-5\n"
          "[EXIF]\nShowEXIF=maybe\nHeightPreview=tall\n[StartUp]\n=\n");
    TFMain& w = shown();
    EXPECT_EQ(w.size(), QSize(956, 779));
    EXPECT_FALSE(w.mShowExif);
    EXPECT_EQ(w.mHeightPreview, 160);
    EXPECT_EQ(w.mnuEXIF->text(), QStringLiteral("Ver EXIF"));
    // The blank DB key is mended; the catalogue still opens from the home folder.
    EXPECT_EQ(ReadSetting(ini(), QStringLiteral("Path"), QStringLiteral("DB")),
              QDir::toNativeSeparators(mHome) + QDir::separator());
    EXPECT_TRUE(w.catalogue().isOpen());
}

TEST_F(MainWindowTest, SavedSizeAboveTheMinimumIsRestoredAndFlagsSetCaptions)
{
    write(QStringLiteral("home/VEVEZ.INI"),
          "[MainSize]\nheight=700\nwidth=1000\n[EXIF]\nShowEXIF=true\nShowHIST=TRUE\n"
          "[Sizes]\nDirFolder=300\n");
    TFMain& w = shown();
    EXPECT_EQ(w.size(), QSize(1000, 700));
    EXPECT_EQ(w.PanelDir->width(), 300);
    EXPECT_TRUE(w.mnuEXIF->isChecked());
    EXPECT_EQ(w.mnuEXIF->text(), QStringLiteral("Ocultar EXIF"));
    EXPECT_EQ(w.mnuHistograma->text(), QStringLiteral("Ocultar Histograma"));
    EXPECT_TRUE(w.PanelHist->isVisible());

    // After the first show a resize is remembered at once.
    w.resize(1100, 750);
    QTest::qWait(20);
    EXPECT_EQ(ReadSettingInt(ini(), QStringLiteral("MainSize"), QStringLiteral("width"), 0), 1100);
    EXPECT_EQ(ReadSettingInt(ini(), QStringLiteral("MainSize"), QStringLiteral("height"), 0), 750);
}

TEST_F(MainWindowTest, SizeOfExactlyTheMinimumIsNotApplied)
{
    write(QStringLiteral("home/VEVEZ.INI"), "[MainSize]\nheight=600\nwidth=800\n");
    TFMain& w = shown();
    EXPECT_EQ(w.size(), QSize(956, 779));
    // Restoring at start must not itself count as a resize by the user.
    EXPECT_EQ(ReadSettingInt(ini(), QStringLiteral("MainSize"), QStringLiteral("width"), 0), 800);
}

TEST_F(MainWindowTest, SavedPlacesOffEveryScreenAreBroughtBack)
{
    struct Case
    {
        const char* ini;
        const char* top; // as saved, kept as it was
    };
    const Case cases[] = {
        {"[MainSize]\ntop=-5000000\nleft=-5000000\n", "-5000000"},
        {"[MainSize]\ntop=99999999\nleft=2000000000\nheight=700\nwidth=1000\n", "99999999"},
        {"[MainSize]\ntop=\nleft=\n", ""}, // never saved: -1, -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        write(QStringLiteral("home/VEVEZ.INI"), c.ini);
        TFMain& w = shown();
        const QRect screen = w.screen()->availableGeometry();
        const QPoint corner = w.frameGeometry().topLeft();
        EXPECT_TRUE(screen.contains(corner)) << corner.x() << "," << corner.y();
        // Brought back for this session only: nothing is written until the user resizes.
        EXPECT_EQ(ReadSetting(ini(), QStringLiteral("MainSize"), QStringLiteral("top")),
                  QLatin1String(c.top));
        mWindow->mSystemShutdown = true;
        mWindow->close();
        mWindow.reset();
    }
}

TEST_F(MainWindowTest, UnwritableHomeFolderIsRefusedWithTheMessage)
{
    // Nothing can be made under /proc, not even by root.
    mHome = QStringLiteral("/proc/vevez-test-home");
    TFMain w(mHome);
    QString error;
    EXPECT_FALSE(w.CreateStep(&error));
    EXPECT_EQ(error, QStringLiteral("Erro na criação de pasta temporária.\n"
                                    "Verifique se o disco se encontra protegido para escrita."));
}

TEST_F(MainWindowTest, TempFolderThatCannotBeMadeStopsTheFirstShow)
{
    // A file named tmpdir stands in the way of the folder.
    write(QStringLiteral("home/tmpdir"), "not a folder");
    TFMain& w = created();
    w.show();
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(mShown[0].text.startsWith(QStringLiteral("Erro na criação de pasta temporária.")));
    EXPECT_FALSE(w.TimerInicio->isActive());
    // The window closes and ends the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 10000));
    ForgetProgramExit();
}

TEST_F(MainWindowTest, CorruptCatalogueIsRefusedAndLeftUntouched)
{
    const QByteArray junk("this is no database, but it holds the user's only copy\n", 57);
    const QString db = write(QStringLiteral("home/") + QString::fromLatin1(kCatalogueFileName),
                             junk.repeated(200));
    TFMain w(mHome);
    QString error;
    EXPECT_FALSE(w.CreateStep(&error));
    EXPECT_TRUE(error.contains(QString::fromLatin1(kCatalogueFileName))) << error.toStdString();
    EXPECT_EQ(read(db), junk.repeated(200));
}

// A damaged catalogue at start: the user is told and chooses; "Reconstruir o índice de
// fotos" keeps the damaged file aside and starts with the favourites it still holds.
TEST_F(MainWindowTest, DamagedCatalogueAtStartIsKeptAndRebuiltWhenTheUserSaysSo)
{
    const QString db = QDir(mHome).filePath(QString::fromLatin1(kCatalogueFileName));
    QDir().mkpath(mHome);
    MakeCatalogue(db);
    const QByteArray damaged = DamagedCopy(read(db), PageOf(db, "AuxThumb"), 5);
    write(QStringLiteral("home/") + QString::fromLatin1(kCatalogueFileName), damaged);

    // "Sair" leaves everything as it was.
    mAnswer = QMessageBox::Cancel;
    {
        TFMain w(mHome);
        QString error;
        EXPECT_FALSE(w.CreateStep(&error));
        ASSERT_EQ(mShown.size(), 1u);
        EXPECT_TRUE(mShown[0].text.contains(QStringLiteral("danificado")));
        EXPECT_EQ(read(db), damaged);
    }

    mShown.clear();
    mAnswer = QMessageBox::No;
    TFMain& w = created();
    ASSERT_EQ(mShown.size(), 2u); // the choice, then where the damaged file was kept
    EXPECT_TRUE(mShown[1].text.contains(QStringLiteral("vevez.db.danificado")));
    EXPECT_EQ(read(db + QStringLiteral(".danificado")), damaged);
    QSqlQuery q = RunQuery(w.catalogue().database(),
                           QStringLiteral("SELECT (SELECT count(*) FROM Favoritas), "
                                          "(SELECT count(*) FROM AuxThumb)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 0);
}

// A start that finds the catalogue emptied or gone beside its backup copy asks before a
// new, empty catalogue takes its place: the copy comes back, or goes aside untouched.
TEST_F(MainWindowTest, ACatalogueFoundEmptyOrMissingIsOfferedItsBackup)
{
    const QByteArray kept = homeWithBackup();
    ASSERT_FALSE(HasFailure());
    const QString db = catalogueFile();
    const QString backup = Catalogue::backupFileName(db);
    struct Case
    {
        const char* what;
        bool missing;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"emptied, the copy restored", false, QMessageBox::Yes},
        {"gone, a new catalogue", true, QMessageBox::No},
        {"emptied, quit", false, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What the start finds: the catalogue emptied or gone, its copy of two days ago.
        QFile::remove(db);
        if (!c.missing)
            write(QStringLiteral("home/") + QString::fromLatin1(kCatalogueFileName), {});
        write(QStringLiteral("home/") + QString::fromLatin1(kCatalogueFileName) +
                  QStringLiteral(".bak"),
              kept);
        AgeFile(backup, 2);
        const QString aside = BackupAsideName(backup);
        QFile::remove(aside);
        mShown.clear();
        mAnswer = c.answer;

        mWindow = std::make_unique<TFMain>(mHome);
        QString error;
        const bool started = mWindow->CreateStep(&error);
        ASSERT_FALSE(mShown.empty());
        EXPECT_EQ(mShown[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(mShown[0].text.contains(c.missing ? QStringLiteral("não existe")
                                                      : QStringLiteral("está vazio")))
            << mShown[0].text.toStdString();
        EXPECT_TRUE(mShown[0].text.contains(
            QStringLiteral("1 pasta de favoritas, 1 foto favorita e 1 contacto")))
            << mShown[0].text.toStdString();
        EXPECT_TRUE(mShown[0].text.contains(QDir::toNativeSeparators(aside)));
        if (c.answer == QMessageBox::Cancel) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(error.contains(QStringLiteral("ficaram como estavam")))
                << error.toStdString();
            EXPECT_EQ(QFileInfo(db).size(), 0);
            EXPECT_EQ(read(backup), kept);
            mWindow.reset();
            continue;
        }
        ASSERT_TRUE(started) << error.toStdString();
        TFMain& w = *mWindow;
        QSqlDatabase catalogue = w.catalogue().database();
        w.catalogue().waitForCheck();
        if (c.answer == QMessageBox::Yes) {
            const QList<FavouriteFolder> folders =
                ListFavouriteFolders(catalogue, FavouriteKind::Photos);
            ASSERT_EQ(folders.size(), 1);
            EXPECT_EQ(folders[0].name, QStringLiteral("Férias no Gerês"));
            EXPECT_EQ(ListPhotoFavourites(catalogue, folders[0].starNumber).size(), 1);
            ASSERT_EQ(ListContacts(catalogue).size(), 1);
            EXPECT_EQ(ListContacts(catalogue)[0].name, QStringLiteral("Ana Sousa"));
            // The copy still holds them all.
            const std::optional<UserRows> rows = CountUserRows(backup);
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->total(), 3);
            EXPECT_FALSE(QFile::exists(aside));
        } else {
            EXPECT_EQ(CountFavouriteFolders(catalogue), 0);
            EXPECT_TRUE(ListContacts(catalogue).isEmpty());
            EXPECT_EQ(read(aside), kept);
        }
        EXPECT_EQ(mShown.size(), 1u);
        catalogue = {};
        closeWindow();
    }
}

// A backup copy holding favourites or contacts the catalogue no longer has is kept as it
// is until the user says they were removed on purpose.
TEST_F(MainWindowTest, ABackupHoldingMoreThanTheCatalogueIsReplacedOnlyWhenTheUserSaysSo)
{
    homeWithBackup();
    ASSERT_FALSE(HasFailure());
    const QString backup = Catalogue::backupFileName(catalogueFile());
    {
        // The next day the favourite folder is removed, its photo with it.
        TFMain& w = created();
        w.catalogue().waitForCheck();
        const QList<FavouriteFolder> folders =
            ListFavouriteFolders(w.catalogue().database(), FavouriteKind::Photos);
        ASSERT_EQ(folders.size(), 1);
        ASSERT_TRUE(DeleteFavouriteFolder(w.catalogue().database(), folders[0].starNumber));
        closeWindow();
    }
    const QByteArray kept = read(backup);
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "kept" : "replaced");
        // A start two days after the copy.
        write(QStringLiteral("home/") + QString::fromLatin1(kCatalogueFileName) +
                  QStringLiteral(".bak"),
              kept);
        AgeFile(backup, 2);
        mShown.clear();
        mAnswer = answer;
        TFMain& w = shown();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mShown.empty(); }, 30000));
        EXPECT_EQ(mShown[0].icon, QMessageBox::Question);
        EXPECT_TRUE(mShown[0].text.contains(
            QStringLiteral("na cópia: 1 pasta de favoritas, 1 foto favorita e 1 contacto;")))
            << mShown[0].text.toStdString();
        EXPECT_TRUE(mShown[0].text.contains(QStringLiteral("no catálogo: 1 contacto.")))
            << mShown[0].text.toStdString();
        w.catalogue().waitForCheck();
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(read(backup), kept);
        } else {
            const std::optional<UserRows> rows = CountUserRows(backup);
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->contacts, 1);
            EXPECT_EQ(rows->total(), 1);
        }
        EXPECT_EQ(mShown.size(), 1u);
        closeWindow();
    }
}

// Damage met while the program runs: the user is told, and nothing more is written.
TEST_F(MainWindowTest, DamageMetWhileRunningIsToldAndStopsWriting)
{
    const QString db = QDir(mHome).filePath(QString::fromLatin1(kCatalogueFileName));
    QDir().mkpath(mHome);
    MakeCatalogue(db);
    TFMain& w = created();
    w.catalogue().waitForCheck();
    ASSERT_TRUE(mShown.empty());
    RunQuery(w.catalogue().database(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    w.catalogue().closeThreadConnection();
    const QByteArray damaged = DamagedCopy(read(db), PageOf(db, "AuxThumb"), 9);
    {
        QFile file(db);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(damaged);
    }
    // The search results, say, read the photo index with its thumbnails.
    RunQuery(w.catalogue().database(),
             QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, thumb FROM AuxThumb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mShown.empty(); }, 20000));
    EXPECT_EQ(mShown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(mShown[0].text.contains(QStringLiteral("está danificado")));
    EXPECT_TRUE(mShown[0].text.contains(QStringLiteral("Feche o Vevez")));
    EXPECT_FALSE(Exec(w.catalogue().database(),
                      "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'x')", {}));
    w.catalogue().closeThreadConnection();
    EXPECT_EQ(read(db), damaged);
}

// A full disk at start is reported as a full disk. Needs a small tmpfs (root only).
TEST_F(MainWindowTest, FullDiskAtStartIsReportedAsSuch)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QDir().mkpath(mHome);
    if (::mount("tmpfs", QFile::encodeName(mHome).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "tmpfs could not be mounted: " << std::strerror(errno);
    struct Unmount
    {
        QString disk;
        ~Unmount() { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); }
    } unmount{mHome};
    {
        TFMain first(mHome); // the settings and folders of an earlier start
        QString error;
        ASSERT_TRUE(first.CreateStep(&error)) << error.toStdString();
    }
    const QString db = QDir(mHome).filePath(QString::fromLatin1(kCatalogueFileName));
    ASSERT_TRUE(QFile::remove(db));
    {
        QFile filler(QDir(mHome).filePath(QStringLiteral("enche")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    TFMain w(mHome);
    QString error;
    EXPECT_FALSE(w.CreateStep(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("está cheio"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("danificado"))) << error.toStdString();
}

TEST_F(MainWindowTest, CloseQuestionNoKeepsWindowAndRestoresTimers)
{
    TFMain& w = shown();
    // Mixed states: the rename step running, the favourites check switched off.
    w.TimerActRENAME->start();
    w.TTFavCheck->stop();
    ASSERT_TRUE(w.TimerContextMenu->isActive());

    mAnswer = QMessageBox::No;
    w.btExit->click();
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, QStringLiteral("Confirma saída?"));
    EXPECT_EQ(mShown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.TimerActRENAME->isActive());
    EXPECT_FALSE(w.TTFavCheck->isActive());
    EXPECT_TRUE(w.TimerContextMenu->isActive());

    mAnswer = QMessageBox::Yes;
    w.mnuFechar->trigger();
    EXPECT_EQ(mShown.size(), 2u);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, TimersArePausedWhileTheQuestionIsOpen)
{
    TFMain& w = shown();
    w.TimerActRENAME->start();
    w.TTFavCheck->start();
    bool anyActive = true;
    SetMessageHook([&](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        anyActive = w.TimerActRENAME->isActive() || w.TTFavCheck->isActive() ||
                    w.TimerContextMenu->isActive();
        return QMessageBox::No;
    });
    w.close();
    EXPECT_FALSE(anyActive);
    EXPECT_TRUE(w.TTFavCheck->isActive());
}

TEST_F(MainWindowTest, SessionEndClosesWithoutAsking)
{
    TFMain& w = shown();
    w.SystemShutdown();
    EXPECT_TRUE(mShown.empty());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, EmptyRequestFileIsDeletedAndNothingShown)
{
    TFMain& w = created(); // not shown: a request must not bring it up for nothing
    const QString request = write(QStringLiteral("view_context.txt"), "");
    int viewerCalls = 0;
    w.viewerHook = [&](const QStringList&) { ++viewerCalls; };
    QTest::qWait(700); // TimerContextMenu runs from the create step on
    EXPECT_FALSE(QFile::exists(request));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(viewerCalls, 0);
    EXPECT_TRUE(w.RequestList().isEmpty());
}

TEST_F(MainWindowTest, RequestFileOpensTheListAndShowsTheWindow)
{
    TFMain& w = created();
    QStringList seen;
    bool flagWhileOpen = false;
    w.viewerHook = [&](const QStringList& files) {
        seen = files;
        flagWhileOpen = w.mViewerOpen;
    };
    int closedViewers = 0;
    w.closeViewerHook = [&] {
        ++closedViewers;
        w.mViewerOpen = false; // its modal loop has returned
        return true;
    };
    w.mViewerOpen = true; // an editor is open when the request arrives

    const QString request =
        write(QStringLiteral("view_context.txt"), "/f/primeira.jpg\n/f/segunda.jpg\n");
    w.TimerContextMenuTimer();
    EXPECT_FALSE(QFile::exists(request));
    EXPECT_EQ(closedViewers, 1);
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("/f/primeira.jpg"), QStringLiteral("/f/segunda.jpg")}));
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_FALSE(w.mViewerOpen);
    EXPECT_EQ(w.RequestList(), seen);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, BarsSwitchModeAndToolbar)
{
    TFMain& w = shown();
    ASSERT_TRUE(w.jvXImagem->isExpanded());
    EXPECT_TRUE(w.IsToolVisible(w.btView));
    EXPECT_FALSE(w.IsToolVisible(w.btFavMusicas));

    w.JvXMusica->header()->click();
    EXPECT_EQ(w.mLeftMode, 1);
    EXPECT_FALSE(w.jvXImagem->isExpanded());
    EXPECT_TRUE(w.PanelMusic->isVisible());
    EXPECT_FALSE(w.PanelEXIF->isVisible());
    EXPECT_FALSE(w.PanelTitThumbs->isVisible());
    EXPECT_FALSE(w.IsToolVisible(w.btView));
    EXPECT_TRUE(w.IsToolVisible(w.btFavMusicas));
    EXPECT_EQ(w.btSendMail->toolTip(), QStringLiteral("Enviar músicas por e-mail"));

    w.jvXImagem->header()->click();
    EXPECT_EQ(w.mLeftMode, 0);
    EXPECT_FALSE(w.JvXMusica->isExpanded());
    EXPECT_FALSE(w.PanelMusic->isVisible());
    EXPECT_TRUE(w.PanelTitThumbs->isVisible());
    EXPECT_EQ(w.btSendMail->toolTip(), QStringLiteral("Enviar fotos por e-mail"));

    // Internet favourites: no photo commands, no export.
    w.PagC->setCurrentWidget(w.TSFav);
    w.PageFav->setCurrentWidget(w.TSFav_Net);
    EXPECT_FALSE(w.IsToolVisible(w.btView));
    EXPECT_FALSE(w.IsToolVisible(w.btCopiar));
    EXPECT_FALSE(w.mnuVerCronolog->isEnabled());
}

// A command is published only with the feature behind it; every one of the menu bar and
// the tool bar has its feature now, so none may be left disabled for want of wiring.
TEST_F(MainWindowTest, EveryPublishedCommandHasItsFeature)
{
    TFMain& w = shown();
    QStringList unbuilt;
    int seen = 0;
    const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->objectName().isEmpty())
                continue;
            if (action->menu()) {
                walk(action->menu());
                continue;
            }
            ++seen;
            if (!w.IsCommandReady(action))
                unbuilt << action->objectName();
        }
    };
    for (QAction* top : w.menuBar()->actions())
        if (top->menu())
            walk(top->menu());
    for (auto* button : w.ToolBarBtn->findChildren<QToolButton*>())
        if (!button->objectName().isEmpty() && !button->objectName().startsWith(u'q') &&
            !w.IsCommandReady(button))
            unbuilt << button->objectName();
    EXPECT_GT(seen, 20); // the menus were walked
    EXPECT_EQ(unbuilt, QStringList());

    // The toolbar rule of the left column still decides whether a menu item can be used.
    EXPECT_TRUE(w.IsCommandReady(w.btBurn));
    EXPECT_TRUE(w.IsCommandReady(w.mnuEditPhoto));
    EXPECT_TRUE(w.mnuEditPhoto->isEnabled());
    w.JvXSlides->header()->click();
    EXPECT_FALSE(w.mnuEditPhoto->isEnabled());
    EXPECT_TRUE(w.mnuEditPhoto->isVisible());
}

TEST_F(MainWindowTest, TipOfTheDayFollowsTheSettingAndRemembersTheChoice)
{
    TFMain& w = shown();
    w.TimerInicioTimer();
    ASSERT_TRUE(w.JvTip && w.JvTip->isVisible()); // key missing: shown
    EXPECT_TRUE(w.JvTip->cbShowOnStart->isChecked());
    w.JvTip->cbShowOnStart->setChecked(false);
    w.JvTip->btFechar->click();
    EXPECT_EQ(ReadSetting(ini(), QStringLiteral("StartUp"), QStringLiteral("Tips")),
              QStringLiteral("OFF"));

    w.TimerInicioTimer(); // "OFF" now: nothing
    EXPECT_FALSE(w.JvTip->isVisible());

    WriteSetting(ini(), QStringLiteral("StartUp"), QStringLiteral("Tips"), QStringLiteral("On"));
    w.TimerInicioTimer();
    EXPECT_TRUE(w.JvTip->isVisible());
    w.JvTip->btFechar->click();
    EXPECT_EQ(ReadSetting(ini(), QStringLiteral("StartUp"), QStringLiteral("Tips")),
              QStringLiteral("ON"));
}

TEST_F(MainWindowTest, DeferredStartReportsOnlyExistingFolders)
{
    const QString photos = path(QStringLiteral("Fotos de férias"));
    QDir().mkpath(photos);
    write(QStringLiteral("home/VEVEZ.INI"),
          QStringLiteral("[Path]\nBaseDir=%1\nBaseDirMusic=%2\n[StartUp]\nTips=OFF\n")
              .arg(photos, path(QStringLiteral("gone")))
              .toUtf8());
    TFMain& w = shown();
    QStringList photoFolders, musicFolders;
    QObject::connect(&w, &TFMain::startPhotoFolderReady,
                     [&](const QString& f) { photoFolders << f; });
    QObject::connect(&w, &TFMain::startMusicFolderReady,
                     [&](const QString& f) { musicFolders << f; });
    QTest::qWait(1300); // TimerInicio: one second after the show
    EXPECT_EQ(photoFolders, QStringList{photos});
    EXPECT_TRUE(musicFolders.isEmpty());
    EXPECT_TRUE(w.StatusText(0).endsWith(QStringLiteral("Fotos de férias")));
    EXPECT_FALSE(w.TimerInicio->isActive());
}

TEST_F(MainWindowTest, DetailsColumnSizesAreRememberedOnlyAfterTheFirstShow)
{
    TFMain& w = shown();
    // Folding the column at the first show is not the user's choice.
    EXPECT_TRUE(ReadSetting(ini(), QStringLiteral("EXIF"), QStringLiteral("LengthEXIF")).isEmpty());
    EXPECT_TRUE(
        ReadSetting(ini(), QStringLiteral("EXIF"), QStringLiteral("HeightPreview")).isEmpty());

    const int total = w.SplitEXIF->sizes().value(0) + w.SplitEXIF->sizes().value(1);
    w.SplitEXIF->setSizes({total - 260, 260});
    QTest::qWait(20);
    const int written =
        ReadSettingInt(ini(), QStringLiteral("EXIF"), QStringLiteral("LengthEXIF"), -1);
    EXPECT_EQ(written, w.PanelEXIF->width());
    EXPECT_GT(written, 200);

    // A column squeezed to a sliver keeps the last real width.
    w.SplitEXIF->setSizes({total - 5, 5});
    QTest::qWait(20);
    EXPECT_EQ(ReadSettingInt(ini(), QStringLiteral("EXIF"), QStringLiteral("LengthEXIF"), -1),
              written);

    const int column = w.exifSplitter->sizes().value(0) + w.exifSplitter->sizes().value(1);
    w.exifSplitter->setSizes({column - 200, 200});
    QTest::qWait(20);
    EXPECT_EQ(ReadSettingInt(ini(), QStringLiteral("EXIF"), QStringLiteral("HeightPreview"), -1),
              w.PanelPreview->height());
}

TEST_F(MainWindowTest, RunShellPassesArgumentsWithoutAShell)
{
    TFMain& w = created();
    // A small program that writes each argument it receives on a line of its own.
    const QString script =
        write(QStringLiteral("echoargs.sh"),
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString planted = path(QStringLiteral("planted"));
    const QStringList arguments{QStringLiteral("férias de verão.jpg"),
                                QStringLiteral("$(touch ") + planted + QLatin1Char(')'),
                                QStringLiteral("a;b|c 'd'")};
    ASSERT_TRUE(w.RunShell(script, arguments));
    const QString result = script + QStringLiteral(".out");
    for (int i = 0; i < 200 && !QFile::exists(result); ++i)
        QTest::qWait(20);
    QTest::qWait(50);
    EXPECT_EQ(QString::fromUtf8(read(result)),
              arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(planted));
    EXPECT_FALSE(w.RunShell(path(QStringLiteral("no-such-program")), {QStringLiteral("x")}));
}

TEST_F(MainWindowTest, ShowingAgainRunsTheDeferredStartOnlyWithoutReShow)
{
    TFMain& w = shown();
    w.TimerInicio->stop();

    // From the tray: back on screen, no second deferred start.
    w.hide();
    w.trayMaximizar->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.TimerInicio->isActive());
    EXPECT_FALSE(w.mReShow);

    // A second start of the program behaves the same.
    w.hide();
    w.BringToFront();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.TimerInicio->isActive());

    // A request from the desktop shows it as a fresh start: folders are listed again.
    // (The viewer is not what this is about: it would stay open.)
    w.viewerHook = [](const QStringList&) {};
    w.hide();
    w.OpenRequestedFiles({QStringLiteral("/f/a.jpg")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.TimerInicio->isActive());
    EXPECT_EQ(w.RequestList(), QStringList{QStringLiteral("/f/a.jpg")});
}

TEST_F(MainWindowTest, ClosingDuringAListingStopsItBeforeTheCatalogueGoes)
{
    // Enough photos that the listing is still decoding when the window is closed.
    const QString folder = path(QStringLiteral("muitas"));
    QDir().mkpath(folder);
    constexpr int kPhotos = 200;
    for (int i = 0; i < kPhotos; ++i) {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/IPTC.jpg"),
                        folder + QStringLiteral("/foto_%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    }
    // The start folder is empty, so the deferred start's listing is over at once.
    QDir().mkpath(path(QStringLiteral("vazia")));
    write(QStringLiteral("home/VEVEZ.INI"),
          "[StartUp]\nTips=OFF\n[Path]\nBaseDir=" + path(QStringLiteral("vazia")).toUtf8() + "\n");
    TFMain& w = shown();
    w.TimerInicio->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.mListingBusy; }, 30000));
    w.mListing->setWriteBatch(1); // a writer task for every photo
    QSignalSpy started(w.mListing, &FolderListing::started);
    w.OpenFolder(folder);
    // Waited for by polling: a quit left posted by an earlier window would end a
    // signal spy's own event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 30000));
    ASSERT_TRUE(w.mListing->isRunning());

    // The window's own connection to the catalogue (this thread's) lives exactly as long
    // as the catalogue; the listing's threads have connections of their own.
    const QString windowConnection = QStringLiteral("vevez-%1-%2")
                                         .arg(quintptr(&w.catalogue()), 0, 16)
                                         .arg(quintptr(QThread::currentThreadId()), 0, 16);
    const auto catalogueAlive = [&] { return QSqlDatabase::contains(windowConnection); };
    ASSERT_TRUE(catalogueAlive());
    // The toolbar is among the first children to go when the window is destroyed: by
    // then the listing must have ended, or its threads would outlive the catalogue.
    QPointer<FolderListing> listing(w.mListing);
    bool listingOutlivedCatalogue = false;
    QObject::connect(w.ToolBarBtn, &QObject::destroyed, [&] {
        if (listing && !catalogueAlive())
            listingOutlivedCatalogue = true;
    });

    w.mSystemShutdown = true;
    w.close();
    mWindow.reset();
    EXPECT_FALSE(listingOutlivedCatalogue);
    EXPECT_TRUE(listing.isNull());

    // The catalogue is whole: each photo decoded before the close has one row, and a
    // later listing finds the rest.
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(QDir(mHome).filePath(QStringLiteral("vevez.db")), &error))
        << error.toStdString();
    QSqlQuery rows = RunQuery(catalogue.database(),
                              QStringLiteral("select count(*), count(distinct file) from AuxThumb "
                                             "where path=?"),
                              {folder});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), rows.value(1).toInt());
    EXPECT_LE(rows.value(0).toInt(), kPhotos);
    rows.finish();
    FolderListing again(&catalogue);
    QSignalSpy finished(&again, &FolderListing::finished);
    ASSERT_TRUE(again.start(folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
    const auto result = finished.at(0).at(0).value<ListingResult>();
    EXPECT_EQ(result.listed, kPhotos);
    EXPECT_EQ(result.fromIndex + result.generated, kPhotos);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
}

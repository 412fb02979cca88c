// The details column and the file operations inside the real main window: selecting a
// thumbnail fills the panel; Copiar/Colar and the trash act on the files and the view.

#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/details/detailspanel.h"
#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/homefolder.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"
#include "support/trashhome.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vevez;

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_mainwindow_details";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// ExifTool's lines for the tags of one group ("Canon", "XMP-dc", ...).
QStringList ExifToolGroup(const QString& file, const QString& group)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                    QStringLiteral("-charset"), QStringLiteral("UTF8"),
                    QStringLiteral("-%1:all").arg(group), file});
    exiftool.waitForFinished(60000);
    return QString::fromUtf8(exiftool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class MainWindowDetailsTest : public TempDirTest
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
        if (mHome.isEmpty())
            mHome = path(QStringLiteral("home"));
        const QString home = mHome;
        QDir().mkpath(home);
        // The metadata column shows from the start.
        WriteSetting(QDir(home).filePath(QStringLiteral("VEVEZ.INI")), QStringLiteral("EXIF"),
                     QStringLiteral("ShowEXIF"), QStringLiteral("True"));
        mWindow = std::make_unique<TFMain>(home);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(WaitFor([this] { return !mWindow->mFirstShowPending; }));
    }

    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    // Lists the folder and waits for its cells.
    void open(const QString& folder, int cells)
    {
        mWindow->OpenFolder(folder);
        ASSERT_TRUE(WaitFor([&] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == cells;
        })) << mWindow->IVThumb->thumbModel()->rowCount();
    }

    void select(const QList<int>& rows)
    {
        QItemSelectionModel* selection = mWindow->IVThumb->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(mWindow->IVThumb->thumbModel()->index(row),
                              QItemSelectionModel::Select);
        }
        if (!rows.isEmpty()) {
            selection->setCurrentIndex(mWindow->IVThumb->thumbModel()->index(rows.first()),
                                       QItemSelectionModel::NoUpdate);
        }
    }

    // Counted through a connection of the test's own on the window's catalogue file.
    int rowCountFor(const QString& folder)
    {
        if (!mCatalogue.isOpen())
            mCatalogue.open(QDir(mHome).filePath(QLatin1String(kCatalogueFileName)), nullptr);
        QSqlQuery query =
            RunQuery(mCatalogue.database(),
                     QStringLiteral("SELECT count(*) FROM AuxThumb WHERE path = ?"), {folder});
        return query.next() ? query.value(0).toInt() : -1;
    }

    QString mHome;
    Catalogue mCatalogue;
    std::unique_ptr<TFMain> mWindow;
    QStringList mShown;
};

TEST_F(MainWindowDetailsTest, SelectingACellFillsTheDetailsColumn)
{
    const QString folder = path(QStringLiteral("Fotos"));
    write(QStringLiteral("Fotos/Reagan.jpg"), FixtureBytes("Reagan.jpg"));
    write(QStringLiteral("Fotos/iphone.jpg"), FixtureBytes("iphone_hdr_NO.jpg"));
    open(folder, 2);

    DetailsPanel* details = mWindow->mDetails;
    QSignalSpy shown(details, &DetailsPanel::photoShown);
    select({0});
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
    const QString first = details->currentFile();
    EXPECT_TRUE(first.startsWith(folder));
    EXPECT_FALSE(mWindow->lbPreviewSize->text().isEmpty());
    EXPECT_GT(mWindow->PanelEXIF->width(), 10) << "the column opens when a photo is shown";

    // A second cell picked with Ctrl leaves the panel as it was.
    mWindow->IVThumb->selectionModel()->select(mWindow->IVThumb->thumbModel()->index(1),
                                               QItemSelectionModel::Select);
    QTest::qWait(200);
    EXPECT_EQ(details->currentFile(), first);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(MainWindowDetailsTest, CopyPasteAndTrashFollowTheView)
{
    qputenv("XDG_DATA_HOME", path(QStringLiteral("share")).toUtf8());
    QDir().mkpath(path(QStringLiteral("share")));
    const QString source = path(QStringLiteral("Origem"));
    const QString target = path(QStringLiteral("Destino"));
    write(QStringLiteral("Origem/a.jpg"), FixtureBytes("Reagan.jpg"));
    write(QStringLiteral("Origem/b.jpg"), FixtureBytes("Reagan.jpg"));
    QDir().mkpath(target);
    open(source, 2);
    EXPECT_EQ(rowCountFor(source), 2);

    select({0, 1});
    mWindow->mnuCopiar->trigger();
    EXPECT_TRUE(mWindow->mnuColar->isEnabled());
    open(target, 0);
    mWindow->mnuColar->trigger();
    ASSERT_TRUE(WaitFor([&] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 2;
    }));
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(rowCountFor(target), 2);

    // The trash: confirmation (answered Yes), rows first, then the file, then a new listing.
    select({0});
    const QString binned = mWindow->IVThumb->thumbModel()->cell(0).fileName;
    mWindow->RecycleBin_Click();
    ASSERT_TRUE(WaitFor([&] {
        return !mWindow->mListing->isRunning() && mWindow->IVThumb->thumbModel()->rowCount() == 1;
    }));
    EXPECT_FALSE(QFileInfo::exists(binned));
    EXPECT_EQ(rowCountFor(target), 1);
    EXPECT_TRUE(mShown.filter(QStringLiteral("Reciclagem")).size() == 1)
        << mShown.join(u'|').toStdString();
}

// Turning and captioning a camera photo from the main window keep its maker note whole,
// and the caption reaches the XMP that other programs read first.
TEST_F(MainWindowDetailsTest, TurnAndCaptionKeepTheMakerNoteAndReachTheXmp)
{
    const QString folder = path(QStringLiteral("Fotos"));
    const QString file = write(QStringLiteral("Fotos/canon.jpg"), FixtureBytes("canon_hdr_NO.jpg"));
    const QStringList makerNote = ExifToolGroup(file, QStringLiteral("Canon"));
    ASSERT_GT(makerNote.size(), 80);
    open(folder, 1);

    DetailsPanel* details = mWindow->mDetails;
    QSignalSpy shown(details, &DetailsPanel::photoShown);
    QSignalSpy rotated(details, &DetailsPanel::photoRotated);
    select({0});
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
    auto* right = mWindow->findChild<QToolButton*>(QStringLiteral("btRotateRight"));
    ASSERT_TRUE(right && right->isEnabled());
    right->click();
    ASSERT_EQ(rotated.count(), 1) << mShown.join(u'\n').toStdString();
    EXPECT_EQ(ExifToolGroup(file, QStringLiteral("Canon")), makerNote);
    EXPECT_EQ(rowCountFor(folder), 1);

    ASSERT_TRUE(WaitFor([&] { return shown.count() == 2; }));
    auto* iptc = mWindow->findChild<QTableWidget*>(QStringLiteral("sgIPTC"));
    ASSERT_TRUE(iptc);
    iptc->item(1, 1)->setText(QStringLiteral("Pôr do sol em Sagres"));
    mWindow->findChild<QPushButton*>(QStringLiteral("btSaveIPTC"))->click();
    EXPECT_TRUE(mShown.isEmpty()) << mShown.join(u'\n').toStdString();
    EXPECT_TRUE(ExifToolGroup(file, QStringLiteral("XMP-dc"))
                    .filter(QStringLiteral("Description"))
                    .join(QString())
                    .endsWith(QStringLiteral(": Pôr do sol em Sagres")));
    EXPECT_EQ(ExifToolGroup(file, QStringLiteral("Canon")), makerNote);
}

// On a full disk the user is told why, and the photo stays as it was.
TEST_F(MainWindowDetailsTest, FullDiskTurnSaysWhyAndKeepsThePhoto)
{
    ScratchDisk disk;
    const std::string why = disk.mount();
    if (!why.empty())
        GTEST_SKIP() << why;
    const QByteArray photo = FixtureBytes("exiv2-bug501.jpg");
    const QString file = disk.put(QStringLiteral("foto.jpg"), photo);
    open(disk.root(), 1);
    DetailsPanel* details = mWindow->mDetails;
    QSignalSpy shown(details, &DetailsPanel::photoShown);
    select({0});
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
    disk.fill();

    mWindow->findChild<QToolButton*>(QStringLiteral("btRotateRight"))->click();
    ASSERT_EQ(mShown.size(), 1);
    EXPECT_TRUE(mShown[0].startsWith(QStringLiteral("Não foi possível rodar")));
    EXPECT_TRUE(mShown[0].contains(QStringLiteral("o disco está cheio")))
        << mShown[0].toStdString();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), photo);
}

// Settings that cannot be written are not lost in silence: the window says so, once.
TEST_F(MainWindowDetailsTest, SettingsThatCannotBeWrittenAreReported)
{
    const QString ini = QDir(mHome).filePath(QStringLiteral("VEVEZ.INI"));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini)); // a folder where the file should be
    mWindow->mnuHistograma->trigger();
    mWindow->mnuHistograma->trigger();
    ASSERT_TRUE(WaitFor([&] { return !mShown.isEmpty(); }, 5000));
    QTest::qWait(100);
    ASSERT_EQ(mShown.size(), 1) << mShown.join(u'\n').toStdString();
    EXPECT_TRUE(mShown[0].startsWith(
        QStringLiteral("Não foi possível gravar as definições em \"VEVEZ.INI\"")))
        << mShown[0].toStdString();
}

// A new account has no ~/.local/share: "Enviar para a Reciclagem" makes the home trash
// and nothing lands in the folder the program was started from. Where no trash can be
// had, the photo, its row and its cell stay, and the user is told why.
TEST_F(MainWindowDetailsTest, RecycleUsesTheHomeTrashOfANewAccountAndRefusesWithoutOne)
{
    TrashSurroundings surroundings;
    surroundings.newAccount(path(QStringLiteral("conta")), path(QStringLiteral("arranque")));
    const QString source = path(QStringLiteral("Origem"));
    write(QStringLiteral("Origem/a.jpg"), FixtureBytes("Reagan.jpg"));
    write(QStringLiteral("Origem/b.jpg"), FixtureBytes("Reagan.jpg"));
    open(source, 2);
    ASSERT_EQ(rowCountFor(source), 2);
    const auto listed = [&](int cells) {
        return WaitFor([&] {
            return !mWindow->mListing->isRunning() &&
                   mWindow->IVThumb->thumbModel()->rowCount() == cells;
        });
    };

    select({0});
    const QString binned = mWindow->IVThumb->thumbModel()->cell(0).fileName;
    mShown.clear();
    mWindow->RecycleBin_Click();
    ASSERT_TRUE(listed(1));
    EXPECT_EQ(mShown, QStringList{QStringLiteral("Enviar \"a.jpg\" para a Reciclagem?")});
    EXPECT_FALSE(QFileInfo::exists(binned));
    EXPECT_EQ(rowCountFor(source), 1);
    ExpectTrashInfo(path(QStringLiteral("conta/.local/share/Trash")), QStringLiteral("a.jpg"),
                    binned);
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());

    write(QStringLiteral("ficheiro"), "a file where a folder should be");
    TrashSurroundings::setDataHome(path(QStringLiteral("ficheiro/share")));
    select({0});
    const QString stays = mWindow->IVThumb->thumbModel()->cell(0).fileName;
    mShown.clear();
    mWindow->RecycleBin_Click();
    ASSERT_TRUE(listed(1));
    ASSERT_EQ(mShown.size(), 2) << mShown.join(u'|').toStdString();
    EXPECT_TRUE(mShown[1].startsWith(
        QStringLiteral("Não foi possível enviar \"%1\" para a Reciclagem: ").arg(stays)))
        << mShown[1].toStdString();
    EXPECT_TRUE(mShown[1].endsWith(QStringLiteral("O ficheiro ficou onde estava.")));
    EXPECT_EQ(read(stays), FixtureBytes("Reagan.jpg"));
    EXPECT_EQ(rowCountFor(source), 1);
    EXPECT_EQ(mWindow->IVThumb->thumbModel()->cell(0).fileName, stays);
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());
}

// The program's home folder (catalogue and settings) on a disk with no room left.
class FullHomeTest : public MainWindowDetailsTest
{
protected:
    void SetUp() override
    {
        // Room for a new catalogue and its backup copy, so that nothing fails before the
        // test fills the disk.
        const std::string why = mDisk.mount("8m");
        if (!why.empty())
            GTEST_SKIP() << why;
        mHome = mDisk.path(QStringLiteral("home"));
        MainWindowDetailsTest::SetUp();
    }

    // Takes the last free byte once the window has settled; nothing may have failed
    // before. The start's backup copy of the catalogue must be done first: one cut short
    // by the full disk would give its room back.
    // A connection of the test's own stays open on the catalogue meanwhile: when the last
    // one closes, the engine removes its journal files, and that room would come back too.
    void fill()
    {
        mWindow->catalogue().waitForCheck();
        ASSERT_EQ(mShown, QStringList());
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kHolder);
        holder.setDatabaseName(QDir(mHome).filePath(QLatin1String(kCatalogueFileName)));
        ASSERT_TRUE(holder.open());
        QSqlQuery read = RunQuery(holder, QStringLiteral("SELECT count(*) FROM AuxThumb"));
        ASSERT_TRUE(read.next());
        mDisk.fill();
    }

    void TearDown() override
    {
        MainWindowDetailsTest::TearDown();
        if (QSqlDatabase::contains(kHolder)) {
            QSqlDatabase::database(kHolder).close();
            QSqlDatabase::removeDatabase(kHolder);
        }
    }

    static constexpr QLatin1String kHolder{"full-home-holder"};

    // Every box says what could not be done and why, in Portuguese: never the engine's
    // own words as the message, never a bare reason.
    void expectToldInPortuguese()
    {
        ASSERT_FALSE(mShown.isEmpty());
        for (const QString& text : std::as_const(mShown)) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("Não foi possível "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("o disco está cheio"))) << text.toStdString();
            for (const char* engine : {"database", "disk is full", "transac", "Unable"})
                EXPECT_FALSE(text.contains(QLatin1String(engine))) << text.toStdString();
        }
    }

    ScratchDisk mDisk;
};

TEST_F(FullHomeTest, AFavouriteThatCannotBeKeptSaysWhatFailedAndWhy)
{
    write(QStringLiteral("Fotos/a.jpg"), FixtureBytes("Reagan.jpg"));
    const QSqlDatabase db = mWindow->catalogue().database();
    const int praia = AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Praia"));
    ASSERT_GE(praia, 0);
    open(path(QStringLiteral("Fotos")), 1);
    select({0});
    fill();

    QMetaObject::invokeMethod(mWindow->PopMnuFav, "aboutToShow");
    ASSERT_EQ(mWindow->PopMnuFav->actions().size(), 1);
    mWindow->PopMnuFav->actions()[0]->trigger();
    const QStringList favourites = mShown.filter(QStringLiteral("Favoritas"));
    ASSERT_EQ(favourites.size(), 1) << mShown.join(u'|').toStdString();
    EXPECT_TRUE(favourites[0].startsWith(
        QStringLiteral("Não foi possível adicionar \"a.jpg\" às Favoritas:\n")))
        << favourites[0].toStdString();
    expectToldInPortuguese();
    QSqlQuery count = RunQuery(db, QStringLiteral("SELECT count(*) FROM Favoritas"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

// Choosing a folder writes it as the start folder; on a full disk the user learns that
// the settings could not be kept, and why (not a bare "o disco está cheio."). The folder
// is empty, so that no index write fails at the same time (a write cut short can give
// some room back).
TEST_F(FullHomeTest, ChoosingAFolderOnAFullHomeDiskSaysWhatCouldNotBeKept)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Outra"))));
    fill();
    ASSERT_TRUE(mWindow->ShellTree->selectFolder(path(QStringLiteral("Outra"))));
    ASSERT_TRUE(WaitFor([&] {
        return !mWindow->mListing->isRunning() &&
               !mShown.filter(QStringLiteral("definições")).isEmpty();
    })) << mShown.join(u'|').toStdString()
        << " free " << QStorageInfo(mHome).bytesAvailable();
    EXPECT_TRUE(mShown.filter(QStringLiteral("definições"))[0].startsWith(
        QStringLiteral("Não foi possível gravar as definições em \"VEVEZ.INI\":\no disco está "
                       "cheio.")));
    expectToldInPortuguese();
}

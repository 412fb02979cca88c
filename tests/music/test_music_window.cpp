#include "app/collapsiblebar.h"
#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "browse/foldertree.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "music/musicfavourites.h"
#include "music/musicpanel.h"

#include "musicfixtures.h"
#include "support/soundserver.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vevez;

namespace {

// Long enough for a file that never starts to be given up (the player's limit is 10 s).
constexpr int kPastTheStartLimit = 40000;

// The sound server of this test program (PulseAudio with a null output), which a test
// can take away and bring back as a user's session would.
TestSoundServer& Sound()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vevez-sound-XXXXXX"));
    static TestSoundServer server(folder.path());
    return server;
}

class MusicWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSoundServer::IsInstalled())
            << "pulseaudio is needed (scripts/install-deps)";
        ASSERT_TRUE(Sound().start());
        if (!QCoreApplication::instance()) {
            Sound().pointProcessAtIt();
            static int argc = 1;
            static char name[] = "test_music_window";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        QDir().mkpath(path("data"));
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages << text;
                return QMessageBox::Yes;
            });
        mWindow = std::make_unique<TFMain>(path("home"));
        mWindow->SetContextRequestFile(path("view_context.txt"));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !mWindow->mFirstShowPending; }, 5000));
    }

    void TearDown() override
    {
        mWindow.reset();
        SetMessageHook({});
    }

    int entries(const QString& file)
    {
        QSqlQuery q = RunQuery(mWindow->catalogue().database(),
                               "SELECT count(*) FROM FavoritasMusic WHERE file = ?", {file});
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString cell(int row, int column)
    {
        MusicPanel* panel = MusicPanelOf(*mWindow);
        return panel->model()->data(panel->model()->index(row, column), Qt::DisplayRole).toString();
    }

    void doubleClickRow(int row)
    {
        QTableView* view = MusicPanelOf(*mWindow)->sgMusic;
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    void selectOnly(int row) { MusicPanelOf(*mWindow)->selectRow(row); }

    // Opens the music bar on a folder and waits for its rows.
    MusicPanel* listFolder(const QString& folder, int rows)
    {
        mWindow->JvXMusica->header()->click();
        auto* tree = mWindow->findChild<FolderTree*>("ShellTreeMusic");
        EXPECT_TRUE(tree->selectFolder(folder));
        MusicPanel* panel = MusicPanelOf(*mWindow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == rows; }, 10000));
        return panel;
    }

    // Double-clicks a row that plays and waits until it has played to its end.
    void playToTheEnd(int row)
    {
        MusicPanel* panel = MusicPanelOf(*mWindow);
        bool moved = false;
        const QMetaObject::Connection watch =
            QObject::connect(panel->pBarMusic, &QProgressBar::valueChanged, [&](int value) {
                if (value > 0)
                    moved = true;
            });
        doubleClickRow(row);
        EXPECT_TRUE(QTest::qWaitFor([&] { return moved && !panel->player()->isPlaying(); }, 20000));
        QObject::disconnect(watch);
    }

    void addSelectedTo(const QString& folderName)
    {
        QMetaObject::invokeMethod(mWindow->PopMnuFavMusic, "aboutToShow");
        for (QAction* action : mWindow->PopMnuFavMusic->actions())
            if (action->text() == folderName)
                action->trigger();
    }

    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

} // namespace

TEST_F(MusicWindowTest, ListsPlaysAddsToFavouritesRemovesAndTrashesFromTheMusicBar)
{
    TFMain& w = *mWindow;
    MusicPanel* panel = MusicPanelOf(w);
    ASSERT_NE(panel, nullptr);
    const QString folder = QDir::toNativeSeparators(path("músicas d'Ana"));
    write("músicas d'Ana/um.wav", WavFile(600) + Id3v1Block("Um", "Ana", "Fados", "2004", "", 17));
    write("músicas d'Ana/dois.wav", WavFile(600));
    write("músicas d'Ana/capa.jpg", "not music");

    w.JvXMusica->header()->click();
    ASSERT_EQ(w.mLeftMode, 1);
    EXPECT_TRUE(w.PanelMusic->isVisible());
    EXPECT_TRUE(w.IsToolVisible(w.btFavMusicas));
    EXPECT_TRUE(w.btFavMusicas->isEnabled());

    auto* tree = w.findChild<FolderTree*>("ShellTreeMusic");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->selectFolder(folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 2; }, 10000));
    EXPECT_EQ(cell(0, 0), " dois.wav");
    EXPECT_EQ(cell(1, 0), " um.wav");
    EXPECT_EQ(cell(1, 1), " Ana");
    EXPECT_EQ(cell(1, 4), " Rock");
    EXPECT_EQ(ReadSetting(w.SettingsFile(), "Path", "BaseDirMusic"), folder);
    EXPECT_TRUE(panel->btPlay->isEnabled());
    EXPECT_TRUE(panel->btNext->isEnabled());
    EXPECT_FALSE(panel->btPause->isEnabled());
    EXPECT_TRUE(w.btApagarFoto->isEnabled());

    // Double-click plays the row; at its end the next row starts and then all stops.
    doubleClickRow(0);
    EXPECT_EQ(panel->model()->playingRow(), 0);
    EXPECT_TRUE(panel->btPause->isEnabled());
    EXPECT_TRUE(panel->btNext->isEnabled());
    EXPECT_FALSE(panel->btPrev->isEnabled());
    EXPECT_EQ(w.SIMTray->toolTip(), " dois");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->playingRow() == 1; }, 10000));
    EXPECT_EQ(w.SIMTray->toolTip(), " um [Ana]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->player()->isPlaying(); }, 10000));
    EXPECT_TRUE(panel->btPrev->isEnabled());
    EXPECT_FALSE(panel->btNext->isEnabled());
    EXPECT_TRUE(panel->stTime->text().startsWith(" Decorrido: 00:0"));
    QTest::mouseClick(panel->stTime, Qt::LeftButton);
    EXPECT_TRUE(panel->stTime->text().startsWith(" Restante: "));
    EXPECT_TRUE(mMessages.isEmpty());

    // Adding the selected rows through btFavMusicas' menu, twice, gives one entry each.
    const QSqlDatabase db = w.catalogue().database();
    const int viagem = AddMusicFavouriteFolder(db, "Viagem");
    selectOnly(1);
    addSelectedTo("Viagem");
    addSelectedTo("Viagem");
    EXPECT_EQ(entries("um.wav"), 1);
    QSqlQuery row =
        RunQuery(db, "SELECT stars, path, size FROM FavoritasMusic WHERE file = ?", {"um.wav"});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), viagem);
    EXPECT_EQ(row.value(1).toString(), folder);
    EXPECT_EQ(row.value(2).toString(), cell(1, 6).trimmed());

    // The Favoritas page lists the folder's entries with their tags.
    w.PageCMusic->setCurrentWidget(w.TSFavMusic);
    auto* favTree = w.findChild<QTreeWidget*>("tvFavMusic");
    ASSERT_NE(favTree, nullptr);
    ASSERT_EQ(favTree->topLevelItemCount(), 1);
    EXPECT_EQ(favTree->topLevelItem(0)->text(0), "Viagem");
    EXPECT_FALSE(w.btFavMusicas->isEnabled());
    ASSERT_EQ(panel->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), " Ana");

    // "Apagar" there removes the entry, not the file.
    selectOnly(0);
    mMessages.clear();
    w.btApagarFoto->click();
    EXPECT_EQ(mMessages, QStringList({"Confirma eliminação da(s) Favorita(s) ?"}));
    EXPECT_EQ(entries("um.wav"), 0);
    EXPECT_EQ(panel->model()->rowCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(path("músicas d'Ana/um.wav")));

    // Back on Pastas, "Apagar" sends the file to the trash and its entries go with it.
    w.PageCMusic->setCurrentWidget(w.TSPastasMusica);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 2; }, 10000));
    selectOnly(0);
    EXPECT_TRUE(panel->btPlay->isEnabled());
    addSelectedTo("Viagem");
    EXPECT_EQ(entries("dois.wav"), 1);
    mMessages.clear();
    w.btApagarFoto->click();
    EXPECT_EQ(mMessages, QStringList({"Enviar \"dois.wav\" para a Reciclagem?"}));
    EXPECT_FALSE(QFileInfo::exists(path("músicas d'Ana/dois.wav")));
    EXPECT_TRUE(QFileInfo::exists(path("data/Trash/files/dois.wav")));
    EXPECT_EQ(entries("dois.wav"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 1; }, 10000));
    EXPECT_EQ(cell(0, 0), " um.wav");

    // A file gone behind the program's back cannot play: the user is told.
    QFile::remove(path("músicas d'Ana/um.wav"));
    mMessages.clear();
    doubleClickRow(0);
    EXPECT_EQ(mMessages, QStringList({"Erro ao ler o ficheiro!"}));
    EXPECT_EQ(w.SIMTray->toolTip(), "Vevez");
}

TEST_F(MusicWindowTest, FavouriteFolderEditorOpensFromTheBarAndChoosingTheSameFolderKeepsTheList)
{
    TFMain& w = *mWindow;
    MusicPanel* panel = MusicPanelOf(w);
    write("a/x.mp3", MpegFrame());
    w.JvXMusica->header()->click();
    auto* tree = w.findChild<FolderTree*>("ShellTreeMusic");
    ASSERT_TRUE(tree->selectFolder(path("a")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 1; }, 10000));
    write("a/y.mp3", MpegFrame());
    ASSERT_TRUE(tree->selectFolder(path("a")));
    QTest::qWait(200);
    EXPECT_EQ(panel->model()->rowCount(), 1); // not listed again

    // The editor from btNewFavMusic: a folder typed in and posted shows in the tree.
    w.PageCMusic->setCurrentWidget(w.TSFavMusic);
    auto* button = w.findChild<QAbstractButton*>("btNewFavMusic");
    ASSERT_NE(button, nullptr);
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Pastas de Músicas Favoritas");
        editor->findChild<QToolButton*>("btInsert")->click();
        auto* grid = editor->findChild<QTableWidget*>("dbLoc");
        grid->item(grid->rowCount() - 1, 0)->setText("Estrada");
        editor->findChild<QToolButton*>("btPost")->click();
        editor->findChild<QAbstractButton*>("BitBtn1")->click();
    });
    button->click();
    auto* favTree = w.findChild<QTreeWidget*>("tvFavMusic");
    ASSERT_EQ(favTree->topLevelItemCount(), 1);
    EXPECT_EQ(favTree->topLevelItem(0)->text(0), "Estrada");
    EXPECT_EQ(ListMusicFavouriteFolders(w.catalogue().database()).size(), 1);

    // "Enviar para a Reciclagem" on a favourite sends its file to the trash.
    w.PageCMusic->setCurrentWidget(w.TSPastasMusica);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 2; }, 10000));
    selectOnly(0);
    addSelectedTo("Estrada");
    w.PageCMusic->setCurrentWidget(w.TSFavMusic);
    ASSERT_EQ(panel->model()->rowCount(), 1);
    selectOnly(0);
    mMessages.clear();
    w.mnuReciclagem->trigger();
    EXPECT_EQ(mMessages, QStringList({"Enviar \"x.mp3\" para a Reciclagem?"}));
    EXPECT_FALSE(QFileInfo::exists(path("a/x.mp3")));
    EXPECT_TRUE(QFileInfo::exists(path("data/Trash/files/x.mp3")));
    EXPECT_EQ(entries("x.mp3"), 0);
    EXPECT_EQ(panel->model()->rowCount(), 0);
}

TEST_F(MusicWindowTest, AFileThatCannotPlayIsToldOnceAndWavInfoTagsAreListed)
{
    // Not sound at all, and an MP3 whose ID3v2 tag claims to run far past the file's end;
    // the WAV carries its tags in a RIFF INFO list, as most WAV writers put them.
    write("m/1 texto.mp3", QByteArray(4000, 'a'));
    write("m/2 etiqueta.mp3", Id3v2Tag({{"TPE1", "x"}}, 0x0FFFFFFF) + MpegFrame() + MpegFrame());
    write("m/3 boa.wav", WavFile(300, 8000, FullInfoList()));
    MusicPanel* panel = listFolder(path("m"), 3);
    EXPECT_EQ(cell(2, 1), " Mariza");
    EXPECT_EQ(cell(2, 2), " Fado Curvo");
    EXPECT_EQ(cell(2, 3), " 2003");
    EXPECT_EQ(cell(2, 4), " Fado");
    EXPECT_EQ(cell(2, 5), " ao vivo");

    for (int row : {0, 1}) {
        SCOPED_TRACE(cell(row, 0).toStdString());
        mMessages.clear();
        doubleClickRow(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mMessages.isEmpty(); }, kPastTheStartLimit));
        EXPECT_EQ(mWindow->SIMTray->toolTip(), "Vevez");
        EXPECT_TRUE(panel->btPlay->isEnabled());
        EXPECT_FALSE(panel->btPause->isEnabled());
        // Whatever the back end still had to say about the bad file comes before a good
        // file has played through.
        playToTheEnd(2);
        EXPECT_EQ(mMessages, QStringList({"Erro ao ler o ficheiro!"}));
    }
}

TEST_F(MusicWindowTest, TheNoSoundNoticeFollowsTheServerAndALostOutputIsToldAsSuch)
{
    write("m/a longa.wav", WavFile(20000));
    write("m/b curta.wav", WavFile(300)); // the last row: nothing plays after it
    MusicPanel* panel = listFolder(path("m"), 2);
    const QString noSound = QStringLiteral("Não foi possível tocar \"%1\": não há nenhuma saída "
                                           "de som (o servidor de som parou ou não há "
                                           "dispositivo de som).");
    playToTheEnd(1);
    EXPECT_FALSE(panel->lbNoSound->isVisible());
    EXPECT_TRUE(mMessages.isEmpty());

    // The server goes away: the notice shows, and a good file is not called unreadable.
    Sound().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->lbNoSound->isVisible(); }, 10000));
    doubleClickRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mMessages.isEmpty(); }, kPastTheStartLimit));
    EXPECT_EQ(mMessages, QStringList({noSound.arg("b curta.wav")}));

    // It comes back: the notice goes, and the list plays again.
    ASSERT_TRUE(Sound().start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->lbNoSound->isVisible(); }, 20000));
    mMessages.clear();
    playToTheEnd(1);
    EXPECT_TRUE(mMessages.isEmpty());

    // Lost while a track plays: said once, as a lost output.
    doubleClickRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->pBarMusic->value() > 0; }, 20000));
    Sound().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mMessages.isEmpty(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->lbNoSound->isVisible(); }, 10000));
    EXPECT_FALSE(panel->player()->isPlaying());
    EXPECT_EQ(mMessages, QStringList({noSound.arg("a longa.wav")}));
    EXPECT_EQ(panel->pBarMusic->value(), 0);
    EXPECT_EQ(panel->stTime->text(), " Decorrido: 00:00 ");
}

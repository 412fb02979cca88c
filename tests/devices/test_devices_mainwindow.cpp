// Journeys through the real main window: importing a card's photos from "Importar...",
// from a storage device that was plugged in, and burning the photos on view to a disc.

#include "app/apptest.h"
#include "app/collapsiblebar.h"
#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/utils.h"
#include "devices/camera.h"
#include "devices/storagewatch.h"
#include "devices/tfburn.h"
#include "devices/tfimportmedia.h"
#include "support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/mount.h>

using namespace vevez;
using namespace vevez::devices;

namespace {

class DevicesJourneyTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The application must exist before any widget is made.
        EnsureApplication();
        // Records every message. Yes/No questions get mAnswer, and other messages get Ok.
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
                mMessages << text;
                return buttons.testFlag(QMessageBox::Yes) ? mAnswer : QMessageBox::Ok;
            });
        // Folders are recorded instead of opened in a file explorer.
        SetImportExplorer([this](const QString& folder) { mExplored << folder; });
        mPhoto = FixtureBytes("Reagan.jpg");
        ASSERT_FALSE(mPhoto.isEmpty());
        write(QStringLiteral("Fotos/antiga.jpg"), mPhoto);
        // Tips are off so no tip window appears. Photos are browsed from Fotos, imports go to
        // Importadas, and Férias is the default extra name.
        write(QStringLiteral("home/VEVEZ.INI"),
              QStringLiteral("[StartUp]\nTips=OFF\n[Path]\nBaseDir=%1\n[Import]\nBaseDir=%2\n"
                             "BaseNomeIdx=1\nNomeAdicional=Férias\n")
                  .arg(path(QStringLiteral("Fotos")), path(QStringLiteral("Importadas")))
                  .toUtf8());
        mWindow = std::make_unique<TFMain>(path(QStringLiteral("home")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        // The window is ready once listing has ended and it shows antiga.jpg.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !mWindow->mListingBusy && mWindow->IVThumb->model()->rowCount() == 1; },
            60000));
    }

    void TearDown() override
    {
        // Hooks are reset so the next test starts with the defaults.
        SetImportSourceChooser({});
        SetImportExplorer({});
        SetBurnRecorders({});
        SetImportPreparer({});
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        // Cleared last, so any message raised while the window closes is still caught instead of
        // shown.
        SetMessageHook({});
    }

    // Runs `check` on the first modal window of type T once it is open.
    template <typename T> void whenOpen(const std::function<void(T&)>& check)
    {
        // Queued with a zero delay so the check runs inside the event loop of the modal window
        // that the next trigger opens. An ASSERT failure inside it leaves only the lambda.
        QTimer::singleShot(0, mWindow.get(), [check] {
            (void)QTest::qWaitFor(
                [] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, 10000);
            T* window = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            check(*window);
        });
    }

    int indexRows(const QString& folder)
    {
        QSqlQuery query = RunQuery(mWindow->catalogue().database(),
                                   QStringLiteral("select count(*) from AuxThumb where path=?"),
                                   {NormalFolderPath(folder)});
        // A query that yields no row gives -1, which no wait below accepts.
        return query.next() ? query.value(0).toInt() : -1;
    }

    QStringList cellNames()
    {
        QStringList names;
        for (const ThumbCell& cell : mWindow->IVThumb->thumbModel()->cells())
            names << QFileInfo(cell.fileName).fileName();
        return names;
    }

    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
    QStringList mExplored;
    QByteArray mPhoto;
    QMessageBox::StandardButton mAnswer = QMessageBox::Yes;
};

} // namespace

TEST_F(DevicesJourneyTest, ImportFromAFolderRenamesByMaskAndShowsTheNewFolder)
{
    TFMain& w = *mWindow;
    write(QStringLiteral("card/DCIM/100/IMG_0001.JPG"), mPhoto);
    write(QStringLiteral("card/DCIM/100/IMG_0002.JPG"), mPhoto + "2");
    write(QStringLiteral("card/DCIM/101/IMG_0003.jpg"), mPhoto + "3");
    // A hidden file. The count of files in the destination below shows it is not imported.
    write(QStringLiteral("card/.oculta.jpg"), mPhoto);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The destination is named by the date of the day, " - ", and the extra name.
    const QString dest = path(QStringLiteral("Importadas/") + today + QStringLiteral(" - Férias"));
    // A photo of the same name is there already: it is kept, the copy is numbered.
    write(QStringLiteral("Importadas/") + today + QStringLiteral(" - Férias/Fotos_2.JPG"), "old");
    // The chooser returns the card folder instead of asking.
    SetImportSourceChooser([this](TFMain&) { return path(QStringLiteral("card")); });
    ASSERT_TRUE(w.mnuImportar->isEnabled());

    int thumbnails = 0;
    QString selected;
    whenOpen<TFImportMedia>([&](TFImportMedia& window) {
        // The close button shows once the scan has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.btClose->isVisible(); }, 30000));
        thumbnails = window.IVThbImp->model()->rowCount();
        // Index 1 is the date-plus-name form that the destination folder's name follows.
        EXPECT_EQ(window.edPasta->currentIndex(), 1);
        EXPECT_EQ(window.edNome->text(), QStringLiteral("Férias"));
        window.PageC->setCurrentWidget(window.TS2);
        selected = window.lbSel->text();
        // Renames copies by the mask instead of keeping their names.
        window.rbAlterar->setChecked(true);
        // A blank name is refused; the window stays.
        window.edNome->setText(QStringLiteral("  "));
        // The blank name gives the first message.
        window.btImportar->click();
        EXPECT_TRUE(window.isVisible());
        window.edNome->setText(QStringLiteral("Férias"));
        // With # replaced by the sequence number from 1, the copies become Fotos_1, Fotos_2 and
        // Fotos_3, and each keeps the case of its extension.
        window.edMascara->setText(QStringLiteral("Fotos_#"));
        window.edSeqName->setValue(1);
        window.btImportar->click();
    });
    // Returns only after the import window has closed.
    w.mnuImportar->trigger();

    EXPECT_EQ(thumbnails, 3);
    EXPECT_EQ(selected, QStringLiteral("3 (de um total de 3)"));
    ASSERT_TRUE(mMessages.size() >= 2) << mMessages.join(u'|').toStdString();
    EXPECT_EQ(mMessages[0], QStringLiteral("Não indicou o nome para a pasta!"));
    EXPECT_TRUE(mMessages[1].startsWith(QStringLiteral("Importação de ficheiros concluída!")));
    // The second message counts the file that was already there.
    EXPECT_TRUE(mMessages[1].contains(QStringLiteral("1 ficheiro já existia")));
    EXPECT_EQ(mExplored, QStringList{dest});
    EXPECT_EQ(read(dest + QStringLiteral("/Fotos_1.JPG")), mPhoto);
    EXPECT_EQ(read(dest + QStringLiteral("/Fotos_2.JPG")), QByteArray("old"));
    EXPECT_EQ(read(dest + QStringLiteral("/Fotos_2 (2).JPG")), mPhoto + "2");
    EXPECT_EQ(read(dest + QStringLiteral("/Fotos_3.jpg")), mPhoto + "3");
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden).size(), 4);
    // The settings keep the choices; the card is untouched.
    EXPECT_EQ(ReadSetting(w.SettingsFile(), QStringLiteral("Import"), QStringLiteral("Mascara")),
              QStringLiteral("Fotos_#"));
    EXPECT_EQ(read(path(QStringLiteral("card/DCIM/100/IMG_0001.JPG"))), mPhoto);

    // The main window lists the new folder, and its photos are in the index.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !w.mListingBusy && w.IVThumb->model()->rowCount() == 4; }, 60000));
    // "Fotos_2 (2).JPG" comes before "Fotos_2.JPG" because a space sorts before '.'.
    EXPECT_EQ(cellNames(),
              (QStringList{"Fotos_1.JPG", "Fotos_2 (2).JPG", "Fotos_2.JPG", "Fotos_3.jpg"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexRows(dest) == 4; }, 30000));
    EXPECT_EQ(NormalFolderPath(w.mCurrentFolder), NormalFolderPath(dest));
}

TEST_F(DevicesJourneyTest, NewStorageAsksThenImportsAndCancelledScanKeepsTheWindow)
{
    TFMain& w = *mWindow;
    write(QStringLiteral("usb/foto.jpg"), mPhoto);
    // Something mounted while the window runs asks the question; cancelled, nothing
    // happens. A small file system mounted here stands in for a card (when this run may
    // mount one).
    auto* watch = w.findChild<StorageWatch*>(QStringLiteral("ChangedFolder"));
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("card"))));
    // A canonical path, so it can be compared with the mount roots.
    const QString card = QFileInfo(path(QStringLiteral("card"))).canonicalFilePath();
    // Only the card folder counts as removable, so other mounts on the machine ask nothing.
    watch->setVolumeSource([card] {
        QList<MountedVolume> volumes = MountedVolumes();
        for (MountedVolume& volume : volumes)
            volume.removable = volume.root == card;
        return volumes;
    });
    watch->start(3600 * 1000);
    // The question is answered from a timer, since it comes up inside the event loop
    // that delivers the mount.
    QString asked;
    QTimer answer;
    // Every 20 ms, any open question window is read and cancelled.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* window = qobject_cast<TFNewStorage*>(QApplication::activeModalWidget())) {
            asked = window->lbDevice->text();
            window->btCancela->click();
        }
    });
    answer.start(20);
    // Mounting needs privileges. Without them, or without notifications, the arrival is called
    // directly and the question is cancelled through whenOpen.
    if (watch->isNotified() &&
        ::mount("CARTAO", QFile::encodeName(card).constData(), "tmpfs", 0, "size=1m") == 0) {
        QSignalSpy added(watch, &StorageWatch::volumeAdded);
        const bool reported = QTest::qWaitFor([&] { return !added.isEmpty(); }, 10000);
        ::umount(QFile::encodeName(card).constData());
        EXPECT_TRUE(reported);
        EXPECT_TRUE(asked.contains(card)) << asked.toStdString();
    } else {
        whenOpen<TFNewStorage>([](TFNewStorage& window) { window.btCancela->click(); });
        NewStorageArrived(w, path(QStringLiteral("usb")), QStringLiteral("PEN"));
    }
    answer.stop();
    // Cancelling shows no message at all.
    EXPECT_TRUE(mMessages.isEmpty());

    // In the tray: "Importar" brings the main window back and imports.
    w.hide();
    // The question is answered first; the import window opens once it has closed.
    QString source;
    // Records the source folder, then drives the import window from its own event loop once it
    // opens.
    SetImportPreparer([&](TFImportMedia& import) {
        source = import.SourceFolder;
        TFImportMedia* window = &import;
        QTimer::singleShot(0, window, [window] {
            TFImportMedia& import = *window;
            // Shown on the second page once the scan found something.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !import.btImportar->isHidden(); }, 30000));
            import.edPasta->setCurrentIndex(2); // " Apenas o Nome"
            import.edNome->setText(QStringLiteral("Da pen"));
            import.btImportar->click();
        });
    });
    whenOpen<TFNewStorage>([](TFNewStorage& window) {
        EXPECT_TRUE(window.lbDevice->text().contains(QStringLiteral("PEN")));
        window.btIniciar->click();
    });
    // Returns after the question and the import are done.
    NewStorageArrived(w, path(QStringLiteral("usb")), QStringLiteral("PEN"));
    // The hidden window is shown again by "Importar".
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(source, path(QStringLiteral("usb")));
    const QString dest = path(QStringLiteral("Importadas/Da pen"));
    EXPECT_EQ(read(dest + QStringLiteral("/foto.jpg")), mPhoto);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !w.mListingBusy && cellNames() == QStringList{"foto.jpg"}; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexRows(dest) == 1; }, 30000));
}

// A camera that is not a disk, reached through libgphoto2: its "directory" driver stands
// for one here, showing a folder as a camera's memory.
TEST_F(DevicesJourneyTest, ImportsFromACameraThroughLibgphoto2)
{
    TFMain& w = *mWindow;
    write(QStringLiteral("camera/DCIM/100CANON/IMG_0101.JPG"), mPhoto);
    write(QStringLiteral("camera/DCIM/100CANON/IMG_0102.JPG"), mPhoto + "b");
    write(QStringLiteral("camera/DCIM/100CANON/MVI_0103.AVI"), "not a photo");
    // Names the directory driver and a "disk:" port pointing to the folder.
    const CameraId camera{QStringLiteral("Directory Browse"),
                          QStringLiteral("disk:") + path(QStringLiteral("camera"))};
    SetImportSourceChooser([&](TFMain&) { return CameraSourceText(camera); });
    int thumbnails = 0;
    QStringList pictures;
    const auto checkCamera = [&](TFImportMedia& window) {
        // Fails and closes the window on a timeout, so the trigger returns instead of hanging.
        if (!QTest::qWaitFor([&] { return !window.btClose->isHidden(); }, 30000)) {
            ADD_FAILURE() << "the scan did not end";
            window.close();
            return;
        }
        thumbnails = window.IVThbImp->model()->rowCount();
        for (int row = 0; row < thumbnails; ++row)
            pictures << window.IVThbImp->thumbModel()->cell(row).bottomText +
                            (window.IVThbImp->thumbModel()->cell(row).jpeg.isEmpty()
                                 ? QStringLiteral(" vazia")
                                 : QString());
        window.edPasta->setCurrentIndex(2);
        window.edNome->setText(QStringLiteral("Câmara"));
        window.btImportar->click();
        if (QTest::qWaitFor([&] { return !window.isVisible(); }, 30000))
            return;
        ADD_FAILURE() << "the import did not end: " << mMessages.join(u'|').toStdString();
        window.close();
    };
    SetImportPreparer([&](TFImportMedia& import) {
        TFImportMedia* window = &import;
        // Capturing checkCamera by reference holds, since the trigger returns only after the
        // window has closed.
        QTimer::singleShot(0, window, [&checkCamera, window] { checkCamera(*window); });
    });
    w.mnuImportar->trigger();
    // Cleared, so the second trigger does not run checkCamera.
    SetImportPreparer({});
    // The AVI is not listed and both photos have previews.
    EXPECT_EQ(pictures, (QStringList{"IMG_0101.JPG", "IMG_0102.JPG"}));
    const QString dest = path(QStringLiteral("Importadas/Câmara"));
    EXPECT_EQ(read(dest + QStringLiteral("/IMG_0101.JPG")), mPhoto);
    EXPECT_EQ(read(dest + QStringLiteral("/IMG_0102.JPG")), mPhoto + "b");
    // Only the two photos are copied.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden).size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.mListingBusy && cellNames().size() == 2; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexRows(dest) == 2; }, 30000));

    // A camera that is gone is said so, and nothing opens.
    mMessages.clear();
    SetImportSourceChooser([&](TFMain&) {
        return CameraSourceText({QStringLiteral("Directory Browse"),
                                 QStringLiteral("disk:") + path(QStringLiteral("nenhuma"))});
    });
    // The folder does not exist, so connecting fails. Exactly one message appears.
    w.mnuImportar->trigger();
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages[0].startsWith(QStringLiteral("Não foi possível ligar à câmara")))
        << mMessages[0].toStdString();
}

TEST_F(DevicesJourneyTest, BurnsThePhotosOnViewToADisc)
{
    TFMain& w = *mWindow;
    // The burner the settings name: vevez-burn writing into an image file, as only tests do.
    const QString image = path(QStringLiteral("disco.iso"));
    // The script passes its arguments on to vevez-burn, adding an image file to write into.
    const QString burner = write(QStringLiteral("burner.sh"),
                                 QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" --image '%2'\n")
                                     .arg(VEVEZ_BURN, image)
                                     .toUtf8());
    // The owner may run it.
    QFile::setPermissions(burner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This setting names the burner program.
    WriteSetting(w.SettingsFile(), QStringLiteral("ExternalProg"), QStringLiteral("Nero"), burner);
    // The recorder list is fixed instead of read from the system.
    SetBurnRecorders([] { return QStringList{QStringLiteral("/dev/sr0: Gravador de teste")}; });
    ASSERT_TRUE(w.btBurn->isEnabled());

    QString listed;
    QString listFile;
    int exitCode = -2;
    whenOpen<TFBurn>([&](TFBurn& window) {
        listed = window.strFiles->toPlainText();
        listFile = window.listFile();
        EXPECT_EQ(window.lbTypeSave->text(), QStringLiteral("DADOS (fotos)"));
        window.edTitulo->setText(QStringLiteral("Álbum"));
        // "No" first: nothing starts.
        mAnswer = QMessageBox::No;
        window.btBurn->click();
        EXPECT_TRUE(QFileInfo::exists(listFile));
        EXPECT_FALSE(window.burning());
        mAnswer = QMessageBox::Yes;
        // burnerFinished carries the burner's exit code. -2 means it has not finished yet.
        QObject::connect(&window, &TFBurn::burnerFinished, [&](int code) { exitCode = code; });
        window.btBurn->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode != -2; }, 120000));
        window.close();
    });
    w.btBurn->click();
    const QString photo = path(QStringLiteral("Fotos/antiga.jpg"));
    // The window lists the one photo on view, by full path.
    EXPECT_EQ(listed, photo);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(mMessages.contains(QStringLiteral("Gravação cancelada!")));
    EXPECT_TRUE(mMessages.contains(QStringLiteral("Gravação concluída!")));
    // The list file is deleted once the burn has finished.
    EXPECT_FALSE(QFileInfo::exists(listFile));
    QProcess xorriso;
    xorriso.setProcessChannelMode(QProcess::MergedChannels);
    xorriso.start(QStringLiteral("xorriso"),
                  {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                   image, QStringLiteral("-extract"), QStringLiteral("/antiga.jpg"),
                   path(QStringLiteral("lido.jpg"))});
    ASSERT_TRUE(xorriso.waitForFinished(60000));
    // The volume id is the title set above, as UTF-8 bytes.
    EXPECT_TRUE(xorriso.readAll().contains("Volume id    : '\xc3\x81lbum'"));
    EXPECT_EQ(read(path(QStringLiteral("lido.jpg"))), mPhoto);

    // A burner that fails: its status and last lines are shown.
    const QString failing =
        write(QStringLiteral("failing.sh"), "#!/bin/sh\necho 'sem disco no gravador'\nexit 3\n");
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteSetting(w.SettingsFile(), QStringLiteral("ExternalProg"), QStringLiteral("Nero"), failing);
    mMessages.clear();
    exitCode = -2;
    whenOpen<TFBurn>([&](TFBurn& window) {
        QObject::connect(&window, &TFBurn::burnerFinished, [&](int code) { exitCode = code; });
        // Asks to confirm formatting, which mAnswer answers Yes, then runs the failing program.
        window.Rpido1->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode != -2; }, 30000));
        window.close();
    });
    w.mnuGravar->trigger();
    EXPECT_EQ(exitCode, 3);
    ASSERT_EQ(mMessages.size(), 2);
    EXPECT_EQ(mMessages[0], QStringLiteral("Confirma início da formatação?"));
    // The failure message holds the exit code and the program's output.
    EXPECT_TRUE(mMessages[1].contains(QStringLiteral("código 3")));
    EXPECT_TRUE(mMessages[1].contains(QStringLiteral("sem disco no gravador")));

    // No burner where the settings say: the window says so and nothing is written.
    WriteSetting(w.SettingsFile(), QStringLiteral("ExternalProg"), QStringLiteral("Nero"),
                 path(QStringLiteral("nada/NeroCmd.exe")));
    mMessages.clear();
    whenOpen<TFBurn>([&](TFBurn& window) {
        window.btBurn->click();
        window.close();
    });
    w.btBurn->click();
    // The message names only the file, not its folder.
    EXPECT_EQ(mMessages, QStringList{QStringLiteral(
                             "Não foi possivel encontrar o ficheiro \"NeroCmd.exe\". Corrija nas "
                             "opções.")});
    // With no burner found, no list file is written.
    EXPECT_FALSE(QFileInfo::exists(listFile));
}

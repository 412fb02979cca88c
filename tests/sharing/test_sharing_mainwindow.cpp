/*
 * Drives the real main window end to end through the sharing features: sending photos over
 * loopback mail servers, reading the mail in another home folder, contacts, received music and
 * photos, the mail notice and the editor's share command. The SharingWindowTest fixture holds the
 * state every test shares: mServers runs the loopback SMTP and POP3 servers, mWindow owns the one
 * main window open at a time, and mMessages records the text of every message box, which the hook
 * answers with Yes. Modal dialogs block the call that opens them, so each test queues a zero-delay
 * timer or starts a polling timer before that call, and the timer then drives the dialog from
 * inside the dialog's own event loop. A test writes its settings files before openWindow, because
 * the window reads them as it is built.
 */
#include "app/collapsiblebar.h"
#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "browse/details/detailspanel.h"
#include "browse/folderlisting.h"
#include "browse/thumbview.h"
#include "browse/zoom/tfzoomthumb.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "editor/tfeditphotos.h"
#include "music/musicpanel.h"
#include "sharing/sharefiling.h"
#include "sharing/sharenames.h"
#include "sharing/tfhintcheckmail.h"
#include "sharing/tfsendmail.h"

#include "mailservers.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vevez;

// The whole round trip through the real main window: Ana selects two photos and sends
// them from her home folder; in Bruno's home folder the mail window lists and reads them,
// and his "Partilha" page shows Ana as a contact with the photos and her message.

namespace {

// Root of the fixture photos and music, fixed at build time by the VEVEZ_FIXTURES_DIR macro; the
// tests copy from it and never write into it.
const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);

// Each test gets its own temporary folder from TempDirTest, and every home folder, mailbox and
// data folder below is made inside it.
class SharingWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // Only one application object can exist in the process, so the first test creates it and
        // later tests reuse it; with quit-on-last-window-closed turned off, closing the main
        // window between the two halves of a test never asks the application to quit.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_sharing_mainwindow";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        // Points the user data folder into the test's folder before any window opens, so whatever
        // the program keeps there starts empty on each run and is removed with the folder.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        QDir().mkpath(path(QStringLiteral("data")));
        // No desktop keyring here: passwords are kept for the run only.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Every message box goes through this hook instead of being shown: its text is recorded
        // for the assertions and Yes is returned, so each confirmation goes ahead with no one at
        // the screen.
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages << text;
                return QMessageBox::Yes;
            });
        // start returns an empty string when both servers are listening, and otherwise the reason,
        // which the assertion prints.
        const std::string why = mServers.start();
        ASSERT_TRUE(why.empty()) << why;
    }
    void TearDown() override
    {
        // The window is closed before the hook is removed, so any question it asks while closing
        // is still answered.
        closeWindow();
        SetMessageHook({});
    }

    // Builds the window for the given home folder and waits until it is on screen and its
    // first-show work is done (mFirstShowPending cleared), because tests read widgets that are
    // filled only then.
    void openWindow(const QString& home)
    {
        mWindow = std::make_unique<TFMain>(home);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !mWindow->mFirstShowPending; }, 10000));
    }
    // Opens the folder in the window and waits for its cells.
    void listFolder(const QString& folder, int cells)
    {
        // Done only when the listing thread has stopped and the model holds exactly the given
        // number of cells. An ASSERT here ends only this helper, which is why callers check
        // HasFatalFailure afterwards.
        mWindow->OpenFolder(folder);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !mWindow->mListing->isRunning() &&
                       mWindow->IVThumb->thumbModel()->rowCount() == cells;
            },
            15000));
    }
    void closeWindow()
    {
        // Does nothing when no window is open, so TearDown can call it after a test has already
        // closed its window.
        if (!mWindow)
            return;
        mWindow->mSystemShutdown = true;
        mWindow->close();
        // Destroys the window, so the next openWindow starts from a fresh one.
        mWindow.reset();
    }
    // The mail settings of the loopback servers in the home folder, made if need be.
    void writeMailSettings(const QString& home)
    {
        QDir().mkpath(home);
        const QString ini = QDir(home).filePath(QStringLiteral("VEVEZ.INI"));
        const QList<std::pair<const char*, QString>> values = {
            {"SMTPMail", QStringLiteral("ana@example.com")},
            {"SMTPName", QStringLiteral("Ana")},
            {"SMTPServer", QStringLiteral("127.0.0.1")},
            {"SMTPPort", QString::number(mServers.smtpPort)},
            {"SMTPUsername", mServers.user},
            {"SMTPPassword", mServers.password},
            {"POP3Server", QStringLiteral("127.0.0.1")},
            {"POP3Port", QString::number(mServers.pop3Port)},
            {"POP3Username", mServers.user},
            {"POP3Password", mServers.password}};
        // A failed write stops only this helper; the later waits then fail with the recorded
        // messages.
        for (const auto& [key, value] : values)
            ASSERT_TRUE(WriteSetting(ini, QStringLiteral("Mail"), QLatin1String(key), value));
    }

    MailServers mServers;
    std::unique_ptr<TFMain> mWindow;
    // Collects texts across the whole test, including both halves of the round trip; tests that
    // want a fresh count clear it.
    QStringList mMessages;
};

TEST_F(SharingWindowTest, PhotosSentFromOneHomeAreReadAndShownInTheOther)
{
    const QString homeA = path(QStringLiteral("ana"));
    const QString homeB = path(QStringLiteral("bruno"));
    // Both homes share one account, so the mail sent from the first is the mail read in the
    // second.
    writeMailSettings(homeA);
    writeMailSettings(homeB);
    const QString photos = path(QStringLiteral("fotos d'Ana"));
    QDir().mkpath(photos);
    // The second fixture is copied under a new name so the receiving side can be checked by the
    // names the sender chose.
    QFile::copy(kFixtures + QStringLiteral("/Reagan.jpg"), photos + QStringLiteral("/Reagan.jpg"));
    QFile::copy(kFixtures + QStringLiteral("/IMGP0006-min.jpg"),
                photos + QStringLiteral("/praia.jpg"));

    openWindow(homeA);
    TFMain& a = *mWindow;
    a.OpenFolder(photos);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !a.mListing->isRunning() && a.IVThumb->thumbModel()->rowCount() == 2; },
        15000));
    // Selecting both photos is what enables the send button.
    a.IVThumb->selectAll();
    ASSERT_TRUE(a.btSendMail->isEnabled());
    bool dialogSeen = false;
    // Queued before the click: the click opens the send dialog modally and does not return until
    // it closes, so this timer fires inside that dialog. The address field starts empty because
    // this home has never sent anything.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogSeen = dialog->objectName() == QStringLiteral("FSendMailGetText");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edEMail"))->text(), QString());
        dialog->findChild<QLineEdit*>(QStringLiteral("edEMail"))->setText(mServers.user);
        dialog->findChild<QLineEdit*>(QStringLiteral("edSumario"))
            ->setText(QStringLiteral("Praia"));
        dialog->findChild<QTextEdit*>(QStringLiteral("mText"))
            ->setPlainText(QStringLiteral("Olá Bruno, a praia!"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("btSend"))->click();
    });
    a.btSendMail->click();
    // dialogSeen is set only when the dialog that opened carries the send dialog's object name.
    ASSERT_TRUE(dialogSeen);
    // Waits until the server's mailbox holds two messages; on failure every message box text is
    // printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServers.waiting() == 2; }, 20000))
        << mMessages.join(u'|').toStdString();
    // The progress dialog is a child of the main window and is hidden once the send is over, which
    // is the point where the settings file can be read.
    auto* progress = a.findChild<QDialog*>(QStringLiteral("FSendMailMsg"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 10000));
    // The hook answered this confirmation with Yes, which is what let the send go ahead.
    EXPECT_TRUE(mMessages.last().startsWith(
        QStringLiteral("Confirma o envio dos ficheiros seleccionados?")));
    const QString iniA = QDir(homeA).filePath(QStringLiteral("VEVEZ.INI"));
    EXPECT_EQ(ReadSetting(iniA, QStringLiteral("Mail"), QStringLiteral("LastMailSend")),
              mServers.user);
    // With no desktop keyring the password is kept only for the run, so the file must no longer
    // hold it.
    EXPECT_EQ(ReadSetting(iniA, QStringLiteral("Mail"), QStringLiteral("SMTPPassword")), QString())
        << "the password left the settings file";
    EXPECT_TRUE(QFile::exists(photos + QStringLiteral("/Reagan.jpg")));
    // Only one window is kept in mWindow, so the sender's window is closed before the receiver's
    // opens.
    closeWindow();

    openWindow(homeB);
    TFMain& b = *mWindow;
    bool listed = false;
    // Queued before the menu command that opens the mail window modally. qWaitFor keeps events
    // running inside that window until both messages are listed and processing is allowed; if they
    // never are, the window is rejected so the menu command can return and the assertion below
    // reports it.
    QTimer::singleShot(0, [&] {
        auto* mail = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(mail->windowTitle(), QStringLiteral("Correio"));
        auto* grid = mail->findChild<QTableWidget*>(QStringLiteral("sgMail"));
        auto* process = mail->findChild<QToolButton*>(QStringLiteral("btProcessa"));
        listed =
            QTest::qWaitFor([&] { return process->isEnabled() && grid->rowCount() == 2; }, 15000);
        if (!listed) {
            mail->reject();
            return;
        }
        // The cell texts carry a leading space. Column 2 is the status, 4 the sender with name and
        // address, and 5 the subject typed into the send dialog.
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral(" Novo"));
        EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral(" Ana <ana@example.com>"));
        EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral(" Praia"));
        // A new sender's mail is offered for deletion; Bruno wants it read.
        for (int r = 0; r < 2; ++r)
            grid->item(r, 0)->setCheckState(Qt::Checked);
        // Ticking the read column of row 0 is expected to clear the deletion mark in column 1.
        EXPECT_EQ(grid->item(0, 1)->checkState(), Qt::Unchecked);
        process->click();
    });
    b.mnuLerCorreio->trigger();
    ASSERT_TRUE(listed) << mMessages.join(u'|').toStdString();
    // Processing takes both messages off the server.
    EXPECT_EQ(mServers.waiting(), 0);

    // The list holds texts from both halves; its single entry is the sender's confirmation, so
    // reading and filing raised no message at all.
    EXPECT_EQ(mMessages.size(), 1) << mMessages.join(u'|').toStdString();
    b.PagC->setCurrentWidget(b.TSPartilha);
    auto* tvPart = b.findChild<QTreeWidget*>(QStringLiteral("tvPart"));
    auto* rec = b.findChild<ThumbView*>(QStringLiteral("IVThumbRec"));
    ASSERT_NE(tvPart, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(tvPart->topLevelItemCount(), 1);
    // The contact is labelled with the text before the @ in the sender's address, as the music
    // test also shows.
    EXPECT_EQ(tvPart->topLevelItem(0)->text(0), QStringLiteral("ana"));
    EXPECT_TRUE(rec->isVisible());
    ASSERT_EQ(rec->thumbModel()->rowCount(), 2);
    // Two spaces separate the contact's name from the photo count.
    EXPECT_EQ(b.findChild<QLabel*>(QStringLiteral("topNameRec"))->text(),
              QStringLiteral("ana  (2 fotos)"));
    // Making the first received photo current shows the text typed in the send dialog below it.
    rec->setCurrentIndex(rec->thumbModel()->index(0));
    auto* comment = b.findChild<QTextBrowser*>(QStringLiteral("JvTextMail"));
    EXPECT_TRUE(comment->isVisible());
    EXPECT_EQ(comment->toPlainText().trimmed(), QStringLiteral("Olá Bruno, a praia!"));

    // The only contact row; its StarNumber names the contact's folder below the receiver's home.
    QSqlQuery contact = RunQuery(b.catalogue().database(),
                                 QStringLiteral("SELECT StarNumber FROM PastasPartilhadas"));
    ASSERT_TRUE(contact.next());
    const int n = contact.value(0).toInt();
    const QString folder = ContactFolder(homeB, n);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Reagan.jpg")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/praia.jpg")));

    // Opening a received photo (double click, "Visualizar no tamanho original" or "Editar
    // foto") gives the viewer or the editor the photos of the contact's folder, at the one
    // chosen.
    QStringList opened;
    // Replaces the opening of the viewer or editor: it records the file at the given position,
    // with " editor" added when the editor is asked for, and checks that both photos of the folder
    // are passed.
    b.openPhotoHook = [&](const QStringList& files, int position, bool editor) {
        opened << files.value(position) + (editor ? QStringLiteral(" editor") : QString());
        EXPECT_EQ(files.size(), 2);
        return false;
    };
    const QRect cell = rec->visualRect(rec->thumbModel()->index(1));
    // The single click makes cell 1 current, so the two buttons below act on it as well. The
    // double click adds the first entry, "Visualizar" the second and "Editar foto" the third,
    // which carries the " editor" mark.
    QTest::mouseClick(rec->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(rec->viewport(), Qt::LeftButton, {}, cell.center());
    b.btView->click();
    b.btEditPhoto->click(); // "Editar foto": the same photos, in the editor
    const QString second = folder + u'/' + rec->thumbModel()->cell(1).bottomText;
    EXPECT_EQ(opened, (QStringList{second, second, second + QStringLiteral(" editor")}))
        << opened.join(u'|').toStdString() << " / " << second.toStdString();

    // "Apagar" on the "Partilha" page: the photo goes to the trash with its row.
    const QString first = rec->thumbModel()->cell(0).bottomText;
    // Only the first cell is selected before "Apagar", so only that photo and its row may go.
    rec->selectionModel()->select(rec->thumbModel()->index(0), QItemSelectionModel::ClearAndSelect);
    b.btApagarFoto->click();
    // The hook answered Yes, so the photo was moved to the trash.
    EXPECT_EQ(mMessages.last(), QStringLiteral("Confirma eliminação das fotos Partilhadas?"));
    EXPECT_FALSE(QFile::exists(folder + u'/' + first));
    EXPECT_EQ(rec->thumbModel()->rowCount(), 1);
    QSqlQuery rows =
        RunQuery(b.catalogue().database(), QStringLiteral("SELECT count(*) FROM FavoritasPart"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
}

} // namespace

namespace {

// "Timer" = 1: one check about a second after start; three messages waiting bring the
// notice, and "Ver Correio" opens the mail window, which lists them at once.
TEST_F(SharingWindowTest, TheMailCheckShowsTheNoticeAndOpensTheMailWindow)
{
    const QString home = path(QStringLiteral("bruno"));
    writeMailSettings(home);
    WriteSetting(QDir(home).filePath(QStringLiteral("VEVEZ.INI")), QStringLiteral("CheckMail"),
                 QStringLiteral("Timer"), QStringLiteral("1"));
    // Three raw messages, each with a numbered subject, placed straight into the mailbox as m0, m1
    // and m2.
    for (int i = 0; i < 3; ++i)
        mServers.deliver(
            QStringLiteral("From: x@example.com\r\nSubject: %1\r\n\r\nola\r\n").arg(i).toUtf8(),
            QStringLiteral("m%1").arg(i));
    QString noticeText;
    int notices = 0;
    int listed = -1;
    // Polls every 50 ms rather than using a single timer, because the notice and the mail window
    // open at times the test does not control, and a timer started before them keeps firing inside
    // their modal loops.
    QTimer poll;
    poll.setInterval(50);
    // Started before openWindow, so the check that fires about a second after start finds the poll
    // already running.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        if (modal->objectName() == QStringLiteral("FHint_CheckMail")) {
            auto* count = modal->findChild<QLabel*>(QStringLiteral("lbTot"));
            // The count label stays empty while the notice is still rising; clicking "Ver Correio"
            // before then is not tested here.
            if (count->text().isEmpty())
                return; // still rising
            noticeText =
                count->text() + u' ' + modal->findChild<QLabel*>(QStringLiteral("lbTxt"))->text();
            ++notices;
            modal->findChild<QAbstractButton*>(QStringLiteral("btView"))->click();
        } else if (modal->objectName() == QStringLiteral("FGetMail")) {
            auto* grid = modal->findChild<QTableWidget*>(QStringLiteral("sgMail"));
            // The grid is read only once processing is allowed, which is when the listing is
            // complete.
            if (!modal->findChild<QToolButton*>(QStringLiteral("btProcessa"))->isEnabled())
                return;
            listed = grid->rowCount();
            modal->reject();
        }
    });
    poll.start();
    openWindow(home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed >= 0; }, 20000))
        << mMessages.join(u'|').toStdString() << " notice: " << noticeText.toStdString()
        << " timer " << mWindow->TTCheckMail->interval();
    EXPECT_EQ(noticeText, QStringLiteral("3 Mensagens de Correio novas!"));
    EXPECT_EQ(listed, 3);
    // Three still waiting shows that neither the check nor the listing took a message off the
    // server.
    EXPECT_EQ(mServers.waiting(), 3) << "the check and the listing download nothing";
    // Once only: the timer runs again after the mail window, but checks no more.
    QTest::qWait(2500);
    EXPECT_EQ(notices, 1);
}

} // namespace

namespace {

// The contacts window from the menu: a new contact typed in gets its row and its shared
// folder and shows in the "Partilha" tree; deleting it takes its folder to the trash.
TEST_F(SharingWindowTest, ContactsAreMadeAndDeletedInTheContactsWindow)
{
    const QString home = path(QStringLiteral("home"));
    QDir().mkpath(home);
    openWindow(home);
    TFMain& w = *mWindow;
    // Queued before the menu command, so it fills the contacts window from inside its modal loop.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Contactos"));
        window->findChild<QAbstractButton*>(QStringLiteral("btNovo"))->click();
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("dbLoc"));
        // btNovo appends the new contact as the grid's last row, which is where the name is typed.
        grid->item(grid->rowCount() - 1, 0)->setText(QStringLiteral("Maria d'Óbidos"));
        auto* address = window->findChild<QLineEdit*>(QStringLiteral("DBEdit5"));
        address->setText(QStringLiteral("maria@example.com"));
        // setText does not emit textEdited, and the window reacts to that signal, so the test
        // emits it itself as typing would.
        emit address->textEdited(address->text());
        window->findChild<QCheckBox*>(QStringLiteral("DBCheckBox1"))->setChecked(true);
        auto* size = window->findChild<QLineEdit*>(QStringLiteral("DBEdit6"));
        // A comma decimal is typed; the stored volume size below must read as 2.5.
        size->setText(QStringLiteral("2,5"));
        emit size->textEdited(size->text());
        window->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))
            ->click(); // "Gravar alterações?" Yes
    });
    w.mnuContactos->trigger();
    // "Gravar alterações?" is the only question asked while the contact is created.
    EXPECT_EQ(mMessages, QStringList{QStringLiteral("Gravar alterações?")});
    QSqlQuery q =
        RunQuery(w.catalogue().database(),
                 QStringLiteral(
                     "SELECT StarNumber, NomePartilha, Morada, SplitMail, MaxSplitMail, RootFolder"
                     " FROM PastasPartilhadas"));
    ASSERT_TRUE(q.next());
    const int n = q.value(0).toInt();
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Maria d'Óbidos"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("maria@example.com"));
    EXPECT_TRUE(q.value(3).toBool());
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 2.5);
    // RootFolder holds the path ContactFolder builds from the program folder and the contact's
    // number.
    EXPECT_EQ(q.value(5).toString(), ContactFolder(w.ProgramFolderPath(), n));
    EXPECT_TRUE(QFileInfo(ContactFolder(w.ProgramFolderPath(), n)).isDir())
        << "the folder is named by number";
    auto* tvPart = w.findChild<QTreeWidget*>(QStringLiteral("tvPart"));
    ASSERT_EQ(tvPart->topLevelItemCount(), 1);
    EXPECT_EQ(tvPart->topLevelItem(0)->text(0), QStringLiteral("Maria d'Óbidos"));

    // The send dialog's contact chooser fills the address and the volume size.
    TFSendMailGetText dialog(w.SettingsFile(), w.catalogue().database(), true, &w);
    dialog.chooseContact(n);
    EXPECT_EQ(dialog.edEMail->text(), QStringLiteral("maria@example.com"));
    EXPECT_TRUE(dialog.cbSplit->isChecked());
    // The 2.5 MB volume size typed in the contacts window comes back through the dialog's request.
    EXPECT_DOUBLE_EQ(dialog.request().volumeMegabytes, 2.5);

    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QAbstractButton*>(QStringLiteral("btDelete"))->click();
        window->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
    });
    // Cleared so the check below sees only the questions asked while deleting.
    mMessages.clear();
    w.mnuContactos->trigger();
    EXPECT_EQ(mMessages, QStringList{QStringLiteral(
                             "Confirma eliminação do Contacto e dos ficheiros recebidos?")});
    EXPECT_EQ(tvPart->topLevelItemCount(), 0);
    // The contact's folder is gone from disk, as the confirmation text ("… e dos ficheiros
    // recebidos?") said it would be.
    EXPECT_FALSE(QFileInfo::exists(ContactFolder(w.ProgramFolderPath(), n)));
    QSqlQuery left = RunQuery(w.catalogue().database(),
                              QStringLiteral("SELECT count(*) FROM PastasPartilhadas"));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

} // namespace

namespace {

// Music a contact sent: the music bar's "Partilha" page lists the contact's Sound folder,
// and "Apagar" sends the chosen song to the trash.
TEST_F(SharingWindowTest, ReceivedMusicIsListedAndDeletedOnTheMusicPage)
{
    const QString home = path(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/tmpdir"));
    // NotPackageName gives the song the temporary-folder name that links a single file to its
    // sender, so the filing step below files it under that contact.
    QFile::copy(kFixtures + QStringLiteral("/MP3.mp3"),
                home + QStringLiteral("/tmpdir/") +
                    NotPackageName(QStringLiteral("rita@example.com"), QStringLiteral("fado.mp3")));
    openWindow(home);
    TFMain& w = *mWindow;
    ShareFiling filing(w.catalogue().database(), w.ProgramFolderPath());
    // Files whatever is in the temporary folder; the outcome lists the filed music and any
    // problems, which are printed on failure.
    const FilingOutcome filed = filing.fileTemporaryFolder({});
    ASSERT_EQ(filed.music.size(), 1) << filed.problems.join(u'\n').toStdString();

    // Clicking the header of the music bar opens it before its "Partilha" page is chosen.
    w.JvXMusica->header()->click();
    w.PageCMusic->setCurrentWidget(w.TSShareMusic);
    auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("tvPartMusic"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("rita"));
    MusicPanel* panel = MusicPanelOf(w);
    ASSERT_EQ(panel->model()->rowCount(), 1);
    // The same "Apagar" button serves the music page, and it is enabled while that page lists a
    // song.
    EXPECT_TRUE(w.btApagarFoto->isEnabled());
    panel->selectRow(0);
    w.btApagarFoto->click();
    EXPECT_EQ(mMessages.last(), QStringLiteral("Enviar \"fado.mp3\" para a Reciclagem?"));
    // The path the filing step reported for the song no longer exists once the hook has said Yes.
    EXPECT_FALSE(QFile::exists(filed.music[0]));
    EXPECT_EQ(panel->model()->rowCount(), 0);
}

} // namespace

namespace {

// A received photo picked on the "Partilha" page fills the details column as a photo of
// the folder view does (two picked clear it), the hover zoom serves the received photos,
// and a turn in the details column turns the photo on disk and its kept thumbnail.
TEST_F(SharingWindowTest, AReceivedPhotoShowsItsDetailsAndHoverZoom)
{
    const QString home = path(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/tmpdir"));
    const QString sender = QStringLiteral("rita@example.com");
    QFile::copy(kFixtures + QStringLiteral("/Reagan.jpg"),
                home + QStringLiteral("/tmpdir/") +
                    NotPackageName(sender, QStringLiteral("Reagan.jpg")));
    QFile::copy(kFixtures + QStringLiteral("/IMGP0006-min.jpg"),
                home + QStringLiteral("/tmpdir/") +
                    NotPackageName(sender, QStringLiteral("praia.jpg")));
    const QString ini = QDir(home).filePath(QStringLiteral("VEVEZ.INI"));
    // EXIF display and the hover zoom are switched on before the window reads its settings, with a
    // one-second zoom delay that fits inside the four-second wait below.
    WriteSetting(ini, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF"), QStringLiteral("True"));
    WriteSetting(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoom"),
                 QStringLiteral("TRUE"));
    WriteSetting(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoomSec"),
                 QStringLiteral("1"));
    openWindow(home);
    TFMain& w = *mWindow;
    {
        // The filing object lives only in this block, so it is gone before the window's own views
        // are checked.
        ShareFiling filing(w.catalogue().database(), w.ProgramFolderPath());
        const FilingOutcome filed = filing.fileTemporaryFolder({});
        ASSERT_EQ(filed.photos.size(), 2) << filed.problems.join(u'\n').toStdString();
    }
    w.PagC->setCurrentWidget(w.TSPartilha);
    auto* rec = w.findChild<ThumbView*>(QStringLiteral("IVThumbRec"));
    ASSERT_EQ(rec->thumbModel()->rowCount(), 2);
    // The order of the two received cells is not fixed, so the row holding the first fixture photo
    // is looked up first.
    const int row = rec->thumbModel()->cell(0).bottomText == QStringLiteral("Reagan.jpg") ? 0 : 1;
    const ThumbCell cell = rec->thumbModel()->cell(row);
    ASSERT_EQ(cell.bottomText, QStringLiteral("Reagan.jpg"));
    // topText holds the folder and bottomText the file name, so together they give the photo's
    // path on disk.
    const QString file = QDir(cell.topText).filePath(cell.bottomText);
    ASSERT_TRUE(QFile::exists(file));

    rec->selectionModel()->select(rec->thumbModel()->index(row),
                                  QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The preview is in once the turn buttons are offered.
            return w.mDetails->currentFile() == file && !w.mDetails->isLoading() &&
                   w.findChild<QToolButton*>(QStringLiteral("btRotateRight"))->isEnabled();
        },
        10000));
    EXPECT_GT(w.mDetails->sgEXIF->rowCount(), 5) << "the photo's EXIF values are listed";
    EXPECT_GE(w.PanelEXIF->width(), 10) << "the column opened";

    // Turned in the column: the photo on disk and the thumbnail the catalogue keeps.
    const QImage before = QImage::fromData(cell.jpeg);
    w.findChild<QToolButton*>(QStringLiteral("btRotateRight"))->click();
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join(u'|').toStdString();
    // A right turn swaps width and height: a 120 × 90 thumbnail, for example, must come back as 90
    // × 120.
    const QImage turned = QImage::fromData(rec->thumbModel()->cell(row).jpeg);
    EXPECT_EQ(turned.size(), before.size().transposed());
    QSqlQuery kept =
        RunQuery(w.catalogue().database(),
                 QStringLiteral("SELECT thumb FROM FavoritasPart WHERE file = ?"), {cell.fileName});
    ASSERT_TRUE(kept.next());
    EXPECT_EQ(QImage::fromData(kept.value(0).toByteArray()).size(), turned.size());
    // Ends the query so the catalogue is not left with an open statement while the window goes on
    // working.
    kept.finish();
    QImageReader onDisk(file);
    // Read with EXIF orientation applied, so the check passes whether the turn rewrote the pixels
    // or changed only the orientation tag.
    onDisk.setAutoTransform(true);
    EXPECT_EQ(onDisk.read().size(),
              QImageReader(kFixtures + QStringLiteral("/Reagan.jpg")).size().transposed());

    // Two picked: the column is cleared.
    rec->selectAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.mDetails->currentFile().isEmpty(); }, 3000));

    // Resting the mouse on a received photo opens the zoom window on it.
    QTest::qWait(50);
    const QRect second = rec->visualRect(rec->thumbModel()->index(1 - row));
    // A synthetic move with no button pressed, sent straight to the viewport at the centre of the
    // other cell, stands in for a resting mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(second.center()),
                     rec->viewport()->mapToGlobal(QPointF(second.center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rec->viewport(), &move);
    auto* zoom = w.findChild<TFZoomThumb*>();
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom->isVisible(); }, 4000));
    // The zoom window is titled with the file name of the photo under the mouse.
    EXPECT_EQ(zoom->windowTitle(), rec->thumbModel()->cell(1 - row).bottomText);
    zoom->hide();
}

} // namespace

namespace {

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    // Counts every Show event and returns false, so the progress bar still receives and handles
    // the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// While a send packs a large photo, the main window's status bar shows the packing's
// progress (only between 1 and 99 %) and hides it once the photo is packed.
TEST_F(SharingWindowTest, PackingShowsItsProgressInTheStatusBar)
{
    const QString home = path(QStringLiteral("ana"));
    writeMailSettings(home);
    const QString photos = path(QStringLiteral("fotos"));
    QDir().mkpath(photos);
    // Noise packs slowly enough to report many steps.
    QImage noise(2400, 1600, QImage::Format_RGB32);
    // Each pixel takes the next value of a fixed-seed multiply-and-add sequence, so the noise is
    // the same on every run and the 2400 × 1600 JPEG saved at quality 100 stays large.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = seed = seed * 1664525u + 1013904223u;
    }
    ASSERT_TRUE(noise.save(photos + QStringLiteral("/ruido.jpg"), "JPEG", 100));

    openWindow(home);
    TFMain& w = *mWindow;
    listFolder(photos, 1);
    // listFolder's assertions stop only the helper, so the test checks for them here and ends.
    if (HasFatalFailure())
        return;
    w.IVThumb->selectAll();
    ShowCounter counter;
    // Hidden before the filter is installed, so every Show counted afterwards comes from the send.
    w.PBar->hide();
    w.PBar->installEventFilter(&counter);
    QList<int> values;
    QObject::connect(w.PBar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("edEMail"))->setText(mServers.user);
        dialog->findChild<QAbstractButton*>(QStringLiteral("btSend"))->click();
    });
    w.btSendMail->click();
    auto* progress = w.findChild<QDialog*>(QStringLiteral("FSendMailMsg"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 30000));
    EXPECT_EQ(mServers.waiting(), 1) << mMessages.join(u'|').toStdString();
    EXPECT_GE(counter.shows, 1) << "the bar was shown while packing";
    // At least one value from 2 to 98 must pass through, proving the bar moved during packing
    // rather than jumping from start to end.
    EXPECT_TRUE(std::any_of(values.cbegin(), values.cend(), [](int v) { return v > 1 && v < 99; }))
        << "the bar moved through the packing";
    EXPECT_FALSE(w.PBar->isVisible()) << "and went once the photo was packed";
    // The temporary folder must hold no files, so the package made for the send was removed
    // afterwards.
    EXPECT_TRUE(QDir(w.TempFolder()).entryList(QDir::Files).isEmpty()) << "no package left";
    w.PBar->removeEventFilter(&counter);
}

// The mail window keeps its place in "quiramail.ini": a place off every screen is brought
// back onto the screen, and a place the user gives it comes back the next time.
TEST_F(SharingWindowTest, TheMailWindowKeepsItsPlaceOnTheScreen)
{
    const QString home = path(QStringLiteral("bruno"));
    writeMailSettings(home);
    const QString placement = QDir(home).filePath(QStringLiteral("quiramail.ini"));
    // A stored place far off any screen, with a size the check below bounds by the screen.
    for (const auto& [key, value] : {std::pair{"Left", "5000"}, std::pair{"Top", "4000"},
                                     std::pair{"Width", "820"}, std::pair{"Height", "400"}})
        ASSERT_TRUE(WriteSetting(placement, QStringLiteral("FGetMail"), QLatin1String(key),
                                 QLatin1String(value)));
    openWindow(home);
    TFMain& w = *mWindow;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The place the test gives the window, inside the screen, which must come back exactly the
    // next time.
    const QRect chosen(screen.x() + 20, screen.y() + 30, 810, 350);
    QRect first;
    QTimer::singleShot(0, [&] {
        auto* mail = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(mail, nullptr);
        first = mail->geometry();
        mail->setGeometry(chosen);
        mail->reject();
    });
    w.mnuLerCorreio->trigger();
    EXPECT_TRUE(screen.intersects(first)) << "brought back onto the screen";
    // The stored size is bounded by the screen and then raised to at least 800 × 300: 820 × 400
    // stays as it is on a 1920 × 1040 screen, while a 700 × 350 screen would give 700 × 350 and
    // then 800 × 350.
    EXPECT_EQ(first.size(), QSize(820, 400).boundedTo(screen.size()).expandedTo(QSize(800, 300)));
    // Rejecting the window is enough to write the place it had when it closed.
    EXPECT_EQ(ReadSetting(placement, QStringLiteral("FGetMail"), QStringLiteral("Left")),
              QString::number(chosen.x()));
    EXPECT_EQ(ReadSetting(placement, QStringLiteral("FGetMail"), QStringLiteral("Height")),
              QStringLiteral("350"));

    QRect second;
    QTimer::singleShot(0, [&] {
        auto* mail = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(mail, nullptr);
        second = mail->geometry();
        mail->reject();
    });
    w.mnuLerCorreio->trigger();
    EXPECT_EQ(second, chosen);
}

} // namespace

namespace {

// Every attachment of the mailbox's messages that is a zip package: "entry md5" lines,
// read by Python's own mail and zip modules.
QStringList PackagedFiles(const QString& maildir)
{
    // For each message file, sorted by name, in the Maildir's "new" and "cur" folders, every part
    // that carries a file name is opened as a zip, and each entry is printed with the md5 of its
    // content.
    const QString script = QStringLiteral(R"(
import email, hashlib, io, os, sys, zipfile
root = sys.argv[1]
for sub in ("new", "cur"):
    for name in sorted(os.listdir(os.path.join(root, sub))):
        with open(os.path.join(root, sub, name), "rb") as f:
            message = email.message_from_binary_file(f)
        for part in message.walk():
            if part.get_filename():
                z = zipfile.ZipFile(io.BytesIO(part.get_payload(decode=True)))
                for entry in z.namelist():
                    print(entry, hashlib.md5(z.read(entry)).hexdigest())
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, maildir});
    python.waitForFinished(20000);
    // One "entry md5" string per printed line, with empty lines dropped; if python3 cannot run,
    // the list is empty.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Hex md5 of the whole file, in the same form as the Python script's hexdigest, so the two can be
// compared as text.
QString Md5Of(const QString& file)
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return QString::fromLatin1(
        QCryptographicHash::hash(in.readAll(), QCryptographicHash::Md5).toHex());
}

// "Classificar" -> "Partilhar" in the editor sends the photo being edited: with unsaved
// changes the user is asked; "Não" sends the photo as it is on disk, "Sim" saves the
// changes first and sends the saved photo.
TEST_F(SharingWindowTest, TheEditorSharesThePhotoItEdits)
{
    const QString home = path(QStringLiteral("ana"));
    writeMailSettings(home);
    const QString photos = path(QStringLiteral("fotos"));
    QDir().mkpath(photos);
    const QString photo = photos + QStringLiteral("/IMG_0001.jpg");
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/Reagan.jpg"), photo));
    // Every save in the editor goes to the name the editor proposes in the same folder, without
    // asking the user, so the saved copy has a name known in advance.
    SetEditorSaveChooser([](const QString& folder, const QString& proposed, const QStringList&,
                            int*) { return QDir(folder).filePath(proposed); });
    QMessageBox::StandardButton answer = QMessageBox::No;
    QStringList asked;
    // Only the unsaved-changes question gets the answer the test sets in answer; every other
    // question still gets Yes.
    SetMessageHook([&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        asked << text;
        return text.startsWith(QStringLiteral("A foto tem alterações")) ? answer : QMessageBox::Yes;
    });
    openWindow(home);
    TFMain& w = *mWindow;
    listFolder(photos, 1);
    if (HasFatalFailure())
        return;
    w.IVThumb->selectionModel()->setCurrentIndex(w.IVThumb->thumbModel()->index(0),
                                                 QItemSelectionModel::ClearAndSelect);

    // The send dialog, whenever it opens, goes to Ana's own address.
    int dialogs = 0;
    // Fills and sends every send dialog it finds, counting them, because the editor opens one for
    // each share.
    QTimer sendDialog;
    sendDialog.setInterval(30);
    QObject::connect(&sendDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("FSendMailGetText"))
            return;
        ++dialogs;
        dialog->findChild<QLineEdit*>(QStringLiteral("edEMail"))->setText(mServers.user);
        dialog->findChild<QAbstractButton*>(QStringLiteral("btSend"))->click();
    });
    sendDialog.start();
    bool driven = false;
    QTimer editorOpen;
    editorOpen.setInterval(30);
    // The editor is modal too, so this timer drives it from inside its loop; driven makes sure it
    // is driven only once.
    QObject::connect(&editorOpen, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<editor::TFEditPhotos*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible() || driven)
            return;
        driven = true;
        editorOpen.stop();
        auto* share = editor->findChild<QAction*>(QStringLiteral("mnuPartilhar"));
        if (!share) {
            ADD_FAILURE() << "no \"Partilhar\" in the editor";
            editor->close();
            return;
        }
        // A send counts as done when the mailbox holds the expected number of messages and the
        // progress dialog exists and is hidden.
        auto sent = [&](int count) {
            return QTest::qWaitFor(
                [&] {
                    auto* progress = w.findChild<QDialog*>(QStringLiteral("FSendMailMsg"));
                    return mServers.waiting() == count && progress && !progress->isVisible();
                },
                20000);
        };
        // Making the negative gives the editor unsaved changes, so sharing must ask its question.
        editor->findChild<QAction*>(QStringLiteral("mnuNegativo"))->trigger();
        answer = QMessageBox::No;
        // With No, the photo is sent as it is on disk and the changes stay unsaved.
        share->trigger();
        EXPECT_TRUE(sent(1)) << asked.join(u'|').toStdString();
        EXPECT_TRUE(editor->changed()) << "the changes are still there to save";
        answer = QMessageBox::Yes;
        // With Yes, the changes are first saved as a new file, which is what is sent.
        share->trigger();
        EXPECT_TRUE(sent(2)) << asked.join(u'|').toStdString();
        EXPECT_FALSE(editor->changed());
        editor->close();
    });
    editorOpen.start();
    w.btEditPhoto->click();
    ASSERT_TRUE(driven);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(asked.filter(QStringLiteral("A foto tem alterações")).size(), 2);

    const QString saved = photos + QStringLiteral("/IMG_0001_1.jpg");
    ASSERT_TRUE(QFile::exists(saved));
    // The first send must carry the untouched file and the second the saved copy. The list is
    // already in sorted order, because "." sorts before "_" after the shared "IMG_0001" prefix.
    QStringList expected{QStringLiteral("IMG_0001.jpg ") + Md5Of(photo),
                         QStringLiteral("IMG_0001_1.jpg ") + Md5Of(saved)};
    QStringList packaged = PackagedFiles(mServers.maildir());
    // Sorted so the result does not depend on the order in which the two mails were delivered.
    packaged.sort();
    EXPECT_EQ(packaged, expected);
    EXPECT_EQ(Md5Of(photo), Md5Of(kFixtures + QStringLiteral("/Reagan.jpg")))
        << "the photo itself is untouched";
    SetEditorSaveChooser({});
}

} // namespace

namespace {

// The mail notice draws its own caption (no window manager adds buttons to it), rises to
// its full height at the bottom right of the screen, and none of its texts and buttons
// overlap or leave it.
TEST_F(SharingWindowTest, TheMailNoticeRisesFramelessWithRoomForItsTexts)
{
    // A notice for 12 messages, built on its own with a settings file inside the test folder.
    TFHint_CheckMail notice(path(QStringLiteral("VEVEZ.INI")), 12);
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(notice.lbCaption, nullptr);
    EXPECT_EQ(notice.lbCaption->text(), QStringLiteral("Aviso de Correio!"));
    const QList<QWidget*> parts = {notice.lbCaption, notice.lbTot, notice.lbTxt, notice.btView,
                                   notice.btOK};
    // Checks that each part lies inside the notice, is at least as tall as its minimum size hint,
    // and overlaps none of the parts after it in the list, so each pair is compared once.
    const auto apart = [&](const char* when) {
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QRect a = parts[i]->geometry();
            const std::string name = parts[i]->objectName().toStdString() + ' ' + when;
            EXPECT_TRUE(notice.rect().contains(a)) << name;
            EXPECT_GE(a.height(), parts[i]->minimumSizeHint().height()) << name;
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(a.intersects(parts[j]->geometry()))
                    << name << " / " << parts[j]->objectName().toStdString();
        }
    };
    notice.show();
    const QRect screen = notice.screen()->availableGeometry();
    // It starts with its top edge showing just above the bottom of the screen.
    EXPECT_EQ(notice.mask().boundingRect().height(), 30);
    // The notice starts with only 30 pixels shown by its mask and a 10-pixel gap above the
    // screen's bottom edge: with a screen bottom of 1079 its top is at 1039.
    EXPECT_EQ(notice.geometry().top(), screen.bottom() - 30 - 10);
    QTest::qWait(20);
    apart("while rising");
    // The mask is cleared once the notice has fully risen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.mask().isEmpty(); }, 5000));
    EXPECT_EQ(notice.height(), 150);
    EXPECT_EQ(notice.lbTot->text(), QStringLiteral("12"));
    EXPECT_EQ(notice.lbTxt->text(), QStringLiteral("Mensagens de Correio novas!"));
    EXPECT_TRUE(screen.contains(notice.geometry()));
    // Risen to its full 150 pixels: on the same 1079 bottom edge its top moves to 919.
    EXPECT_EQ(notice.geometry().top(), screen.bottom() - 150 - 10) << "risen by its height";
    apart("risen");
    // OK closes the notice, leaving it hidden.
    notice.btOK->click();
    EXPECT_FALSE(notice.isVisible());
}

} // namespace

#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/folderlisting.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "sharing/sharenames.h"
#include "sharing/tfsendmail.h"

#include "mailservers.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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

const QString kFixtures = QStringLiteral(VEVEZ_FIXTURES_DIR);

class SharingWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_sharing_mainwindow";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        QDir().mkpath(path(QStringLiteral("data")));
        // No desktop keyring here: passwords are kept for the run only.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages << text;
                return QMessageBox::Yes;
            });
        const std::string why = mServers.start();
        ASSERT_TRUE(why.empty()) << why;
    }
    void TearDown() override
    {
        closeWindow();
        SetMessageHook({});
    }

    void openWindow(const QString& home)
    {
        mWindow = std::make_unique<TFMain>(home);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !mWindow->mFirstShowPending; }, 10000));
    }
    void closeWindow()
    {
        if (!mWindow)
            return;
        mWindow->mSystemShutdown = true;
        mWindow->close();
        mWindow.reset();
    }
    void writeMailSettings(const QString& home)
    {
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
        for (const auto& [key, value] : values)
            ASSERT_TRUE(WriteSetting(ini, QStringLiteral("Mail"), QLatin1String(key), value));
    }

    MailServers mServers;
    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

TEST_F(SharingWindowTest, PhotosSentFromOneHomeAreReadAndShownInTheOther)
{
    const QString homeA = path(QStringLiteral("ana"));
    const QString homeB = path(QStringLiteral("bruno"));
    QDir().mkpath(homeA);
    QDir().mkpath(homeB);
    writeMailSettings(homeA);
    writeMailSettings(homeB);
    const QString photos = path(QStringLiteral("fotos d'Ana"));
    QDir().mkpath(photos);
    QFile::copy(kFixtures + QStringLiteral("/Reagan.jpg"), photos + QStringLiteral("/Reagan.jpg"));
    QFile::copy(kFixtures + QStringLiteral("/IMGP0006-min.jpg"),
                photos + QStringLiteral("/praia.jpg"));

    openWindow(homeA);
    TFMain& a = *mWindow;
    a.OpenFolder(photos);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !a.mListing->isRunning() && a.IVThumb->thumbModel()->rowCount() == 2; },
        15000));
    a.IVThumb->selectAll();
    ASSERT_TRUE(a.btSendMail->isEnabled());
    bool dialogSeen = false;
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
    ASSERT_TRUE(dialogSeen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mServers.waiting() == 2; }, 20000))
        << mMessages.join(u'|').toStdString();
    auto* progress = a.findChild<QDialog*>(QStringLiteral("FSendMailMsg"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 10000));
    EXPECT_TRUE(mMessages.last().startsWith(
        QStringLiteral("Confirma o envio dos ficheiros seleccionados?")));
    const QString iniA = QDir(homeA).filePath(QStringLiteral("VEVEZ.INI"));
    EXPECT_EQ(ReadSetting(iniA, QStringLiteral("Mail"), QStringLiteral("LastMailSend")),
              mServers.user);
    EXPECT_EQ(ReadSetting(iniA, QStringLiteral("Mail"), QStringLiteral("SMTPPassword")), QString())
        << "the password left the settings file";
    EXPECT_TRUE(QFile::exists(photos + QStringLiteral("/Reagan.jpg")));
    closeWindow();

    openWindow(homeB);
    TFMain& b = *mWindow;
    bool listed = false;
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
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral(" Novo"));
        EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral(" Ana <ana@example.com>"));
        EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral(" Praia"));
        // A new sender's mail is offered for deletion; Bruno wants it read.
        for (int r = 0; r < 2; ++r)
            grid->item(r, 0)->setCheckState(Qt::Checked);
        EXPECT_EQ(grid->item(0, 1)->checkState(), Qt::Unchecked);
        process->click();
    });
    b.mnuLerCorreio->trigger();
    ASSERT_TRUE(listed) << mMessages.join(u'|').toStdString();
    EXPECT_EQ(mServers.waiting(), 0);

    EXPECT_EQ(mMessages.size(), 1) << mMessages.join(u'|').toStdString();
    b.PagC->setCurrentWidget(b.TSPartilha);
    auto* tvPart = b.findChild<QTreeWidget*>(QStringLiteral("tvPart"));
    auto* rec = b.findChild<ThumbView*>(QStringLiteral("IVThumbRec"));
    ASSERT_NE(tvPart, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(tvPart->topLevelItemCount(), 1);
    EXPECT_EQ(tvPart->topLevelItem(0)->text(0), QStringLiteral("ana"));
    EXPECT_TRUE(rec->isVisible());
    ASSERT_EQ(rec->thumbModel()->rowCount(), 2);
    EXPECT_EQ(b.findChild<QLabel*>(QStringLiteral("topNameRec"))->text(),
              QStringLiteral("ana  (2 fotos)"));
    rec->setCurrentIndex(rec->thumbModel()->index(0));
    auto* comment = b.findChild<QTextBrowser*>(QStringLiteral("JvTextMail"));
    EXPECT_TRUE(comment->isVisible());
    EXPECT_EQ(comment->toPlainText().trimmed(), QStringLiteral("Olá Bruno, a praia!"));

    QSqlQuery contact = RunQuery(b.catalogue().database(),
                                 QStringLiteral("SELECT StarNumber FROM PastasPartilhadas"));
    ASSERT_TRUE(contact.next());
    const int n = contact.value(0).toInt();
    const QString folder = ContactFolder(homeB, n);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Reagan.jpg")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/praia.jpg")));

    // "Apagar" on the "Partilha" page: the photo goes to the trash with its row.
    const QString first = rec->thumbModel()->cell(0).bottomText;
    rec->selectionModel()->select(rec->thumbModel()->index(0), QItemSelectionModel::ClearAndSelect);
    b.btApagarFoto->click();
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
    QDir().mkpath(home);
    writeMailSettings(home);
    WriteSetting(QDir(home).filePath(QStringLiteral("VEVEZ.INI")), QStringLiteral("CheckMail"),
                 QStringLiteral("Timer"), QStringLiteral("1"));
    for (int i = 0; i < 3; ++i)
        mServers.deliver(
            QStringLiteral("From: x@example.com\r\nSubject: %1\r\n\r\nola\r\n").arg(i).toUtf8(),
            QStringLiteral("m%1").arg(i));
    QString noticeText;
    int notices = 0;
    int listed = -1;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        if (modal->objectName() == QStringLiteral("FHint_CheckMail")) {
            auto* count = modal->findChild<QLabel*>(QStringLiteral("lbTot"));
            if (count->text().isEmpty())
                return; // still rising
            noticeText =
                count->text() + u' ' + modal->findChild<QLabel*>(QStringLiteral("lbTxt"))->text();
            ++notices;
            modal->findChild<QAbstractButton*>(QStringLiteral("btView"))->click();
        } else if (modal->objectName() == QStringLiteral("FGetMail")) {
            auto* grid = modal->findChild<QTableWidget*>(QStringLiteral("sgMail"));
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
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Contactos"));
        window->findChild<QAbstractButton*>(QStringLiteral("btNovo"))->click();
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("dbLoc"));
        grid->item(grid->rowCount() - 1, 0)->setText(QStringLiteral("Maria d'Óbidos"));
        auto* address = window->findChild<QLineEdit*>(QStringLiteral("DBEdit5"));
        address->setText(QStringLiteral("maria@example.com"));
        emit address->textEdited(address->text());
        window->findChild<QCheckBox*>(QStringLiteral("DBCheckBox1"))->setChecked(true);
        auto* size = window->findChild<QLineEdit*>(QStringLiteral("DBEdit6"));
        size->setText(QStringLiteral("2,5"));
        emit size->textEdited(size->text());
        window->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))
            ->click(); // "Gravar alterações?" Yes
    });
    w.mnuContactos->trigger();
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
    EXPECT_DOUBLE_EQ(dialog.request().volumeMegabytes, 2.5);

    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QAbstractButton*>(QStringLiteral("btDelete"))->click();
        window->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
    });
    mMessages.clear();
    w.mnuContactos->trigger();
    EXPECT_EQ(mMessages, QStringList{QStringLiteral(
                             "Confirma eliminação do Contacto e dos ficheiros recebidos?")});
    EXPECT_EQ(tvPart->topLevelItemCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(ContactFolder(w.ProgramFolderPath(), n)));
    QSqlQuery left = RunQuery(w.catalogue().database(),
                              QStringLiteral("SELECT count(*) FROM PastasPartilhadas"));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

} // namespace

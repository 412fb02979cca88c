/*
 * Tests that mail passwords go to the desktop keyring, and what happens when there is none.
 * startKeyring runs a private dbus-daemon session bus and gnome-keyring-daemon in a throwaway
 * HOME, points this process's DBUS_SESSION_BUS_ADDRESS at that bus, then probes with StorePassword
 * until a store succeeds. The no-keyring test instead points the variable at a socket that doesn't
 * exist. TearDown clears the password prompt, stops any daemons and puts the bus variable back as
 * it was.
 */
#include "core/settings.h"
#include "platform/keyring.h"
#include "sharing/mailsettings.h"

#include "support/tempdir.h"

#include <QProcess>
#include <QThread>

// Mail passwords live in the desktop keyring: a real, private Secret Service (a D-Bus
// session of our own with gnome-keyring-daemon), and the case of a desktop without one.

namespace {

class KeyringTest : public TempDirTest
{
protected:
    void TearDown() override
    {
        vevez::SetPasswordPrompt({});
        // The keyring goes first, while the bus it is attached to is still running.
        for (QProcess* p : {&mKeyring, &mBus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
        // Restores the value saved before the test changed it, or removes the variable if it was
        // unset.
        if (mHadBus)
            qputenv("DBUS_SESSION_BUS_ADDRESS", mOldBus);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Empty when the keyring answers, otherwise why not.
    std::string startKeyring()
    {
        // Saved before anything changes so TearDown can restore it even if start fails partway.
        mHadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        mOldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These variables go only to the child processes, so the keyring files land under the
        // temporary folder.
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        QDir().mkpath(path(QStringLiteral("home/data")));
        QDir().mkpath(path(QStringLiteral("run")));
        // The runtime folder is owner-only, like a real one.
        QFile::setPermissions(path(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
        mBus.setProcessEnvironment(env);
        // --print-address=1 writes the bus address to stdout, read as the first line below.
        mBus.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1"),
                    QStringLiteral("--address=unix:path=") + path(QStringLiteral("run/bus"))});
        if (!mBus.waitForReadyRead(10000))
            return "dbus-daemon did not start";
        const QByteArray address = mBus.readLine().trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        mKeyring.setProcessEnvironment(env);
        // --unlock makes the daemon read the login password from its standard input.
        mKeyring.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                        QStringLiteral("--unlock")});
        if (!mKeyring.waitForStarted(10000))
            return "gnome-keyring-daemon did not start (package gnome-keyring)";
        mKeyring.write("chave-de-teste"); // no line end: it would be part of the password
        mKeyring.waitForBytesWritten(5000);
        // Closing standard input ends the password the daemon reads.
        mKeyring.closeWriteChannel();
        // From here this process's keyring calls go to the private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // The login keyring exists once the daemon has read its password; asking before
        // that finds no default collection.
        const QString login = path(QStringLiteral("home/data/keyrings/login.keyring"));
        // Up to 100 waits of 100 ms, ten seconds at most.
        for (int i = 0; i < 100 && !QFile::exists(login); ++i)
            QThread::msleep(100);
        QString error;
        // The service can still refuse for a moment, so the probe store is tried up to 100 times
        // before giving up with the last error.
        for (int i = 0; i < 100; ++i) {
            if (vevez::StorePassword(QStringLiteral("probe"), QStringLiteral("probe"),
                                     QStringLiteral("x"), &error))
                return {};
            QThread::msleep(100);
        }
        return "the keyring did not answer: " + error.toStdString();
    }

    QProcess mBus;
    QProcess mKeyring;
    bool mHadBus = false;
    QByteArray mOldBus;
};

// A password an older version left in VEVEZ.INI moves into the keyring and out of the
// file; the next read finds it there without asking.
TEST_F(KeyringTest, PasswordsMoveFromTheSettingsFileIntoTheKeyring)
{
    const std::string why = startKeyring();
    ASSERT_TRUE(why.empty()) << why;
    const QString ini = path(QStringLiteral("VEVEZ.INI"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("SMTPServer"),
                        QStringLiteral("smtp.example.com"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("SMTPPort"),
                        QStringLiteral("587"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("SMTPUsername"),
                        QStringLiteral("ana"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("SMTPPassword"),
                        QStringLiteral("s3gr3d0 ç"));
    int asked = 0;
    // The prompt counts calls and returns nothing, so any call shows a password was asked for
    // instead of found.
    vevez::SetPasswordPrompt([&](const QString&, const QString&) {
        ++asked;
        return QString();
    });
    // The first read takes the password from the file, stores it in the keyring and removes it
    // from the file.
    EXPECT_EQ(vevez::ReadMailSettings(ini).smtp.password, QStringLiteral("s3gr3d0 ç"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3gr3d0")) << "no password in clear in the settings file";
    // The second read must find it in the keyring, since the file no longer has it.
    EXPECT_EQ(vevez::ReadMailSettings(ini).smtp.password, QStringLiteral("s3gr3d0 ç"));
    EXPECT_EQ(asked, 0);
    QString stored;
    bool found = false;
    QString error;
    // The keyring entry is keyed by the setting name and an account made from user, server and
    // port.
    ASSERT_TRUE(vevez::LookupPassword(QStringLiteral("SMTPPassword"),
                                      QStringLiteral("ana@smtp.example.com:587"), &stored, &found,
                                      &error));
    EXPECT_TRUE(found);
    EXPECT_EQ(stored, QStringLiteral("s3gr3d0 ç"));
}

// Without a keyring the user is asked once per run, and nothing is written to the file.
TEST_F(KeyringTest, WithoutAKeyringTheUserIsAskedOncePerRun)
{
    mHadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    mOldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The socket path doesn't exist, so no keyring can be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(path(QStringLiteral("no-bus"))));
    const QString ini = path(QStringLiteral("VEVEZ.INI"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("POP3Server"),
                        QStringLiteral("pop.example.com"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("POP3Port"),
                        QStringLiteral("110"));
    vevez::WriteSetting(ini, QStringLiteral("Mail"), QStringLiteral("POP3Username"),
                        QStringLiteral("bruno"));
    QStringList asked;
    vevez::SetPasswordPrompt([&](const QString& key, const QString& account) {
        asked << key + u' ' + account;
        return QStringLiteral("typed");
    });
    EXPECT_EQ(vevez::ReadMailSettings(ini).pop3.password, QStringLiteral("typed"));
    EXPECT_EQ(vevez::ReadMailSettings(ini).pop3.password, QStringLiteral("typed"));
    // Only the first read asks; the second reuses the typed password for the rest of the run.
    EXPECT_EQ(asked, QStringList{QStringLiteral("POP3Password bruno@pop.example.com:110")});
    // Passing false as the second argument still returns the password remembered from this run.
    EXPECT_EQ(vevez::ReadMailSettings(ini, false).pop3.password, QStringLiteral("typed"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The typed password is never written to the settings file.
    EXPECT_FALSE(file.readAll().contains("typed"));
}

} // namespace

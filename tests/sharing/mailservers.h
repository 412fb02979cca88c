/*
 * Test helper that starts dovecot for POP3 and a Python SMTP script on loopback, both working on
 * one Maildir inside a temporary folder. start must run first: it sets up dovecot with a generated
 * config, then launches the script, whose first output line "READY <port>" gives smtpPort, and
 * counts each server as ready only once its greeting arrives. waiting and deliver work straight on
 * the Maildir's new and cur folders. stop ends each running process, and the destructor calls it.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <string>
#include <unistd.h>

// Real mail servers on loopback for the sharing tests: aiosmtpd (SMTP with AUTH LOGIN)
// storing into a Maildir that dovecot serves over POP3, so a message sent is read back.
// Both are stopped when the object goes.

class MailServers
{
public:
    // Credentials the tests read and give to their mail clients; the same pair is written to
    // dovecot's users file and passed to the SMTP script.
    QString user = QStringLiteral("ana@example.com");
    QString password = QStringLiteral("segredo");
    // Both ports stay zero until start has set them.
    int smtpPort = 0;
    int pop3Port = 0;

    ~MailServers() { stop(); }

    // Empty when both answer, otherwise why not.
    std::string start()
    {
        if (!mDir.isValid())
            return "no temporary folder";
        // Others get read and execute on the folder so a server running under a different user can
        // reach the Maildir below it.
        QFile::setPermissions(mDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup);
        // Dovecot goes first because startDovecot creates the Maildir folders that the SMTP script
        // is told to store into.
        const std::string pop = startDovecot();
        if (!pop.empty())
            return pop;
        mSmtp.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(VEVEZ_SHARING_TESTS_DIR "/smtp_server.py"),
                     QStringLiteral("--maildir"), maildir(), QStringLiteral("--user"), user,
                     QStringLiteral("--password"), password});
        // Up to 20 seconds for the first output line; on silence the script's stderr explains the
        // failure.
        if (!mSmtp.waitForReadyRead(20000))
            return "the SMTP server did not start: " + mSmtp.readAllStandardError().toStdString();
        const QByteArray line = mSmtp.readLine().trimmed();
        if (!line.startsWith("READY "))
            return "the SMTP server said " + line.toStdString();
        // mid(6) skips "READY ", so "READY 2525" gives 2525.
        smtpPort = line.mid(6).toInt();
        // An SMTP server greets with 220, so a greeting with that prefix shows it is accepting
        // connections.
        return waitGreeting(smtpPort, "220") ? std::string() : "no SMTP greeting";
    }

    void stop()
    {
        // Each process gets terminate and ten seconds to end, then kill; one already stopped is
        // skipped, so calling stop twice is harmless.
        for (QProcess* p : {&mSmtp, &mDovecot}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    QString maildir() const { return mDir.filePath(QStringLiteral("dovecot/Maildir")); }

    // Messages waiting in the Maildir.
    int waiting() const
    {
        // Messages in cur count too, because a POP3 server moves messages it has seen from new to
        // cur.
        return int(QDir(maildir() + QStringLiteral("/new")).entryList(QDir::Files).size() +
                   QDir(maildir() + QStringLiteral("/cur")).entryList(QDir::Files).size());
    }

    // Puts a raw message (LF line ends) straight into the mailbox, as another mailer would.
    void deliver(const QByteArray& message, const QString& name) const
    {
        QFile f(maildir() + QStringLiteral("/new/") + name);
        f.open(QIODevice::WriteOnly);
        QByteArray lf = message;
        // Lines in the Maildir file are stored with LF ends, so CRLF pairs from a raw message are
        // turned into LF.
        lf.replace("\r\n", "\n");
        f.write(lf);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                         QFileDevice::WriteOther);
        // Under root the file goes to the same ids the userdb gets in root mode, so the server can
        // read it.
        if (::geteuid() == 0)
            (void)::chown(QFile::encodeName(f.fileName()).constData(), 65534, 65534);
    }

    static int freePort()
    {
        QTcpServer probe;
        // Port 0 lets the system choose; the port is free when chosen but is released when probe
        // goes out of scope.
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static bool waitGreeting(int port, const QByteArray& prefix)
    {
        // Up to 1000 tries, 10 ms apart plus each try's timeouts, until a connection's first line
        // starts with the expected prefix.
        for (int i = 0; i < 1000; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (s.waitForConnected(200) && s.waitForReadyRead(2000) &&
                s.readLine().startsWith(prefix))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

private:
    std::string startDovecot()
    {
        const QString dir = mDir.filePath(QStringLiteral("dovecot"));
        // Maildir needs cur, new and tmp; home, run and state are the folders the config below
        // points dovecot at.
        for (const char* sub :
             {"Maildir/cur", "Maildir/new", "Maildir/tmp", "home", "run", "state"})
            QDir().mkpath(dir + u'/' + QLatin1String(sub));
        QFile users(dir + QStringLiteral("/users"));
        users.open(QIODevice::WriteOnly);
        // Builds one passwd-file line of user, scheme and password, matching the PLAIN scheme
        // named in the passdb section.
        users.write((user + QStringLiteral(":{PLAIN}") + password + u'\n').toUtf8());
        users.close();
        // Not root: dovecot runs as the current user and group, with the login name for its
        // service users.
        const bool root = ::geteuid() == 0;
        QString uid = QString::number(::getuid());
        QString gid = QString::number(::getgid());
        QString login = QString::fromLocal8Bit(qgetenv("USER"));
        QString internal = login;
        QString internalGroup = login;
        if (root) {
            // dovecot never reads mail as root: it runs as nobody, which must reach the files.
            uid = gid = QStringLiteral("65534");
            login = QStringLiteral("dovenull");
            internal = internalGroup = QStringLiteral("dovecot");
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("65534:65534"),
                               dir + QStringLiteral("/Maildir"), dir + QStringLiteral("/home")});
            QProcess::execute(
                QStringLiteral("chmod"),
                {QStringLiteral("-R"), QStringLiteral("a+rwX"), dir + QStringLiteral("/Maildir")});
        }
        pop3Port = freePort();
        // .arg(dir) fills every %1 and .arg(pop3Port) every %2 (the port and the instance name),
        // then the multi-argument arg fills %3 to %7 with the login user, internal user and group,
        // uid and gid.
        const QString conf =
            QStringLiteral(
                "protocols = pop3\nlisten = 127.0.0.1\nbase_dir = %1/run\nstate_dir = %1/state\n"
                "instance_name = vevez-test-%2\nlog_path = /dev/stderr\nssl = no\n"
                "disable_plaintext_auth = no\nauth_mechanisms = plain login\n"
                "auth_failure_delay = 0\ndefault_login_user = %3\n"
                "default_internal_user = %4\ndefault_internal_group = %5\n"
                "first_valid_uid = 1\nmail_location = maildir:%1/Maildir\n"
                "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/users\n}\n"
                "userdb {\n  driver = static\n  args = uid=%6 gid=%7 home=%1/home\n}\n"
                "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n"
                "    address = 127.0.0.1\n    port = %2\n  }\n"
                "  inet_listener pop3s {\n    port = 0\n  }\n}\n"
                "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n"
                "    mode = 0\n  }\n}\nservice ipc {\n  chroot =\n}\n"
                "service old-stats {\n  chroot =\n}\n")
                .arg(dir)
                .arg(pop3Port)
                .arg(login, internal, internalGroup, uid, gid);
        QFile file(dir + QStringLiteral("/dovecot.conf"));
        file.open(QIODevice::WriteOnly);
        file.write(conf.toUtf8());
        file.close();
        // Dovecot's stderr, where log_path sends its log, goes to dovecot.log in the same folder.
        mDovecot.setStandardErrorFile(dir + QStringLiteral("/dovecot.log"));
        // -F keeps dovecot in the foreground so QProcess tracks it and stop can end it.
        mDovecot.start(QStringLiteral("dovecot"),
                       {QStringLiteral("-F"), QStringLiteral("-c"), file.fileName()});
        if (!mDovecot.waitForStarted(10000))
            return "dovecot did not start (package dovecot-pop3d)";
        // A POP3 server greets with "+OK".
        return waitGreeting(pop3Port, "+OK") ? std::string() : "dovecot gave no greeting";
    }

    QTemporaryDir mDir;
    QProcess mSmtp;
    QProcess mDovecot;
};

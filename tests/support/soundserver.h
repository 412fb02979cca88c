#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

// A sound server of the test's own: PulseAudio with one null output (it clocks the sound
// and throws it away) on a socket in a scratch folder, started and stopped by the test.
// pointProcessAtIt() sends every sound client of the test process there (Qt Multimedia,
// GStreamer, the program's watcher), so no test plays on the machine's own server and
// none starts one by itself; it must run before anything touches sound.
class TestSoundServer
{
public:
    explicit TestSoundServer(const QString& folder) : mFolder(folder) {}
    ~TestSoundServer() { stop(); }

    void pointProcessAtIt() const
    {
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketIn(mFolder)));
    }

    static bool IsInstalled() { return !QStandardPaths::findExecutable("pulseaudio").isEmpty(); }

    // Starts the server and waits until it takes connections.
    bool start()
    {
        if (isRunning())
            return true;
        const QString runtime = mFolder + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", mFolder);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CONFIG_HOME", mFolder + QStringLiteral("/config"));
        env.insert("PULSE_RUNTIME_PATH", runtime);
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + mFolder + "/no-bus");
        env.remove("PULSE_SERVER");
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.setStandardOutputFile(QProcess::nullDevice());
        // A test that dies must not leave its server behind.
        mProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -n: none of the machine's own configuration; the two modules are all it needs.
        mProcess.start(
            QStringLiteral("pulseaudio"),
            {"-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-level=error", "-L",
             "module-null-sink sink_name=vevez_test", "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + socketIn(mFolder)});
        if (!mProcess.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([this] { return !isRunning() || takesConnections(); }, 20000) &&
               isRunning();
    }

    // Ends the server as a crash or a log-out would, and waits until it is gone.
    void stop()
    {
        if (!isRunning())
            return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(10000)) {
            mProcess.kill();
            mProcess.waitForFinished(10000);
        }
        QFile::remove(socketIn(mFolder));
    }

    bool isRunning() const { return mProcess.state() != QProcess::NotRunning; }

private:
    static QString socketIn(const QString& folder) { return folder + QStringLiteral("/native"); }

    bool takesConnections() const
    {
        const QByteArray path = QFile::encodeName(socketIn(mFolder));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= qsizetype(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return ok;
    }

    QString mFolder;
    QProcess mProcess;
};

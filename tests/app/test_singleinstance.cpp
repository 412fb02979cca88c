#include "app/singleinstance.h"
#include "apptest.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <future>

using namespace vevez;

class SingleInstanceTest : public TempDirTest
{
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(SingleInstanceTest, NamesDependOnTheHomeFolderOnly)
{
    EXPECT_EQ(SingleInstance::ServerName(QStringLiteral("/a/home")),
              SingleInstance::ServerName(QStringLiteral("/a/home/")));
    EXPECT_EQ(SingleInstance::ServerName(QStringLiteral("/a/x/../home")),
              SingleInstance::ServerName(QStringLiteral("/a/home")));
    EXPECT_NE(SingleInstance::ServerName(QStringLiteral("/a/home")),
              SingleInstance::ServerName(QStringLiteral("/b/home")));
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoHandOver)
{
    SingleInstance second(path(QStringLiteral("home")));
    EXPECT_FALSE(second.handOver({QStringLiteral("/x.jpg")}, 500));
}

TEST_F(SingleInstanceTest, HandsFilesToTheRunningInstance)
{
    const QString home = path(QStringLiteral("home"));
    SingleInstance first(home);
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    // The second start blocks waiting for the answer, so it runs on its own thread
    // while this one serves.
    const QStringList files{QStringLiteral("/fotos/férias_ção.jpg"),
                            QStringLiteral("/fotos/O'Neil.png")};
    auto handed = std::async(std::launch::async, [home, files] {
        SingleInstance second(home);
        return second.handOver(files, 5000);
    });
    while (handed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_TRUE(handed.get());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), files);
}

TEST_F(SingleInstanceTest, DifferentHomesDoNotMeet)
{
    SingleInstance first(path(QStringLiteral("one")));
    ASSERT_TRUE(first.listen());
    SingleInstance other(path(QStringLiteral("two")));
    EXPECT_FALSE(other.handOver({}, 500));
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashIsReplaced)
{
    const QString home = path(QStringLiteral("home"));
    {
        // A server that vanishes without cleaning up leaves its socket file behind.
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(crashed.listen(SingleInstance::ServerName(home)));
        const QString socketFile = crashed.fullServerName();
        crashed.close();
        QFile marker(socketFile);
        if (!marker.exists()) {
            // close() removed it; put a plain file there as a crash would leave one.
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
    }
    SingleInstance restarted(home);
    EXPECT_TRUE(restarted.listen());
}

TEST_F(SingleInstanceTest, SecondStartOfTheProgramHandsOverAndEnds)
{
    const QString home = path(QStringLiteral("home"));
    SingleInstance running(home);
    ASSERT_TRUE(running.listen());
    QSignalSpy spy(&running, &SingleInstance::activationRequested);

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VEVEZ_TEST_AUTO_CONFIRM"), QStringLiteral("yes"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(path(QString()));
    // A relative file name is handed over as a full path.
    second.start(QStringLiteral(VEVEZ_BINARY),
                 {QStringLiteral("--home"), home, QStringLiteral("a.jpg"),
                  QStringLiteral("/abs/b.jpg"), QStringLiteral("--quit-after-ms=5000")});
    ASSERT_TRUE(second.waitForStarted());
    while (second.state() != QProcess::NotRunning)
        QTest::qWait(20);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(),
              (QStringList{QDir(path(QString())).filePath(QStringLiteral("a.jpg")),
                           QStringLiteral("/abs/b.jpg")}));
    // It never got as far as its own window: nothing was written in the home folder.
    EXPECT_FALSE(QFile::exists(QDir(home).filePath(QStringLiteral("VEVEZ.INI"))));
}

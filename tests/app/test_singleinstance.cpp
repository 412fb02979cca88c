#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/singleinstance.h"
#include "apptest.h"
#include "browse/folderlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "browse/viewer/tfview.h"
#include "editor/tfeditphotos.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <future>
#include <memory>

#include <signal.h>

using namespace vevez;

class SingleInstanceTest : public TempDirTest
{
protected:
    void SetUp() override { EnsureApplication(); }

    void TearDown() override
    {
        // A failed check must not leave a stopped or running program behind.
        for (QProcess* process : mProcesses) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(pid_t(process->processId()), SIGCONT);
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    // The real program, offscreen, answering Yes to its questions.
    QProcess& startVevez(const QStringList& arguments)
    {
        auto* process = new QProcess;
        mProcesses.push_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VEVEZ_TEST_AUTO_CONFIRM"), QStringLiteral("yes"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path(QString()));
        process->start(QStringLiteral(VEVEZ_BINARY), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return *process;
    }

    // Waits (serving this process's events) until the program has ended.
    static void waitEnded(QProcess& process, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
            QTest::qWait(20);
    }

    // A home folder whose program starts quietly: no tip of the day, an empty photo
    // folder to list.
    QString quietHome()
    {
        const QString home = path(QStringLiteral("home"));
        QDir().mkpath(path(QStringLiteral("fotos")));
        write(QStringLiteral("home/VEVEZ.INI"), "[StartUp]\nTips=OFF\n[Path]\nBaseDir=" +
                                                    path(QStringLiteral("fotos")).toUtf8() + "\n");
        return home;
    }

    // Waits until a program on the home folder answers a later start.
    static bool answers(const QString& home, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (SingleInstance(home).handOver({}, 1000))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    std::vector<QProcess*> mProcesses;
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
    QDir().mkpath(home);
    // This test stands for the running program, so it holds the home folder's lock.
    QLockFile lock(SingleInstance::LockFileName(home));
    ASSERT_TRUE(lock.tryLock(0));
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

TEST_F(SingleInstanceTest, TheLockDecidesWhoRuns)
{
    const QString home = path(QStringLiteral("home"));
    SingleInstance first(home);
    ASSERT_EQ(first.start({}), SingleInstance::Start::Run);
    EXPECT_TRUE(QFile::exists(SingleInstance::LockFileName(home)));

    // A holder that is alive but does not answer (its socket is closed here): the later
    // start neither runs nor takes the socket.
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    QLocalServer::removeServer(first.serverName());
    SingleInstance second(home);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(second.start({QStringLiteral("/f/a.jpg")}, 400), SingleInstance::Start::Busy);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(second.handOver({}, 200)); // second is not listening either
}

TEST_F(SingleInstanceTest, RequestsArriveOnlyAfterTheSocketsSignalHasReturned)
{
    const QString home = path(QStringLiteral("home"));
    SingleInstance first(home);
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    // A second handler on each incoming socket runs after the instance's own, still
    // inside the socket's readyRead: the request must not have been delivered yet, or a
    // receiver's modal window (the viewer) would run with the socket's signal on the stack.
    auto* server = first.findChild<QLocalServer*>();
    ASSERT_NE(server, nullptr);
    bool deliveredInsideTheSignal = false;
    QObject::connect(server, &QLocalServer::newConnection, &first, [&] {
        for (QLocalSocket* socket : first.findChildren<QLocalSocket*>()) {
            QObject::connect(socket, &QLocalSocket::readyRead, &first, [&] {
                if (spy.count() > 0)
                    deliveredInsideTheSignal = true;
            });
        }
    });
    auto handed = std::async(std::launch::async, [home] {
        return SingleInstance(home).handOver({QStringLiteral("/f/a.jpg")}, 5000);
    });
    while (handed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_TRUE(handed.get());
    EXPECT_TRUE(spy.count() == 1 || spy.wait(2000));
    EXPECT_FALSE(deliveredInsideTheSignal);
}

TEST_F(SingleInstanceTest, PhotoFromASecondStartIsViewedAndTheProgramSurvivesClosingIt)
{
    const QString home = quietHome();
    const QString photo = QStringLiteral(VEVEZ_FIXTURES_DIR "/Reagan.jpg");
    ASSERT_TRUE(QFile::exists(photo));
    // The first program closes whatever is modal (the viewer), then itself, after 15 s.
    QProcess& first =
        startVevez({QStringLiteral("--home"), home, QStringLiteral("--quit-after-ms=15000")});
    ASSERT_TRUE(answers(home)) << first.readAll().toStdString();

    // What "Open with Vevez" of a file manager does while Vevez runs.
    QProcess& second = startVevez({QStringLiteral("--home"), home, photo});
    waitEnded(second);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    waitEnded(first);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << first.readAll().toStdString();
    EXPECT_EQ(first.exitCode(), 0);
    // The viewer really was open on the handed photo: it keeps its placement on closing.
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(QStringLiteral("ph.ini"))));
    // And it let go of the home folder.
    EXPECT_FALSE(QFile::exists(SingleInstance::LockFileName(home)));
}

TEST_F(SingleInstanceTest, ASecondStartNeverRunsBesideAProgramThatDoesNotAnswer)
{
    const QString home = quietHome();
    QProcess& first =
        startVevez({QStringLiteral("--home"), home, QStringLiteral("--quit-after-ms=30000")});
    ASSERT_TRUE(answers(home)) << first.readAll().toStdString();
    const QByteArray settingsBefore = read(QDir(home).filePath(QStringLiteral("VEVEZ.INI")));

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    QProcess& second =
        startVevez({QStringLiteral("--home"), home, QStringLiteral("--quit-after-ms=2000")});
    waitEnded(second);
    ::kill(pid_t(first.processId()), SIGCONT);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(second.readAllStandardError()).contains(SingleInstance::BusyText(home)));
    EXPECT_EQ(read(QDir(home).filePath(QStringLiteral("VEVEZ.INI"))), settingsBefore);

    // The first still owns its socket and its home folder.
    EXPECT_TRUE(answers(home, 10000));
    first.kill();
    waitEnded(first);
}

TEST_F(SingleInstanceTest, TheLockOfAProgramThatWasKilledIsStale)
{
    const QString home = quietHome();
    QProcess& killed = startVevez({QStringLiteral("--home"), home});
    ASSERT_TRUE(answers(home)) << killed.readAll().toStdString();
    killed.kill(); // SIGKILL: the lock file and the socket file stay behind
    waitEnded(killed);
    ASSERT_TRUE(QFile::exists(SingleInstance::LockFileName(home)));

    QProcess& next =
        startVevez({QStringLiteral("--home"), home, QStringLiteral("--quit-after-ms=3000")});
    EXPECT_TRUE(answers(home)) << next.readAll().toStdString();
    waitEnded(next);
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();
}

// A later start served by a running main window, in this process: the window, its
// single-instance socket and the hand-overs of later starts, which come through that
// socket from other threads while the window's viewer or editor is open.
class LaterStartJourney : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        AnswerMessages(&mShown, &mAnswer);
        mPhoto = write(QStringLiteral("Fotos/IMG_0001.jpg"), FixtureBytes("Reagan.jpg"));
        mHanded = {write(QStringLiteral("outras/férias_ção.jpg"), FixtureBytes("IPTC.jpg")),
                   write(QStringLiteral("outras/O'Neil.jpg"), FixtureBytes("Reagan.jpg"))};
        const QString home = path(QStringLiteral("home"));
        write(QStringLiteral("home/VEVEZ.INI"), "[StartUp]\nTips=OFF\n[Path]\nBaseDir=" +
                                                    path(QStringLiteral("Fotos")).toUtf8() + "\n");
        mWindow = std::make_unique<TFMain>(home);
        mInstance = std::make_unique<SingleInstance>(home);
        ASSERT_EQ(mInstance->start({}), SingleInstance::Start::Run);
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        // As the program wires them; the spy comes after, so a request it has counted
        // has been served.
        QObject::connect(mInstance.get(), &SingleInstance::activationRequested, mWindow.get(),
                         &TFMain::ServeOpenRequest);
        mServed =
            std::make_unique<QSignalSpy>(mInstance.get(), &SingleInstance::activationRequested);
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return !mWindow->mFirstShowPending && !mWindow->mListing->isRunning() &&
                       mWindow->IVThumb->thumbModel()->rowCount() == 1;
            },
            30000));
        mWindow->IVThumb->selectionModel()->setCurrentIndex(
            mWindow->IVThumb->thumbModel()->index(0), QItemSelectionModel::ClearAndSelect);
    }

    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mServed.reset();
        mInstance.reset();
        mWindow.reset();
        SetMessageHook({});
    }

    // A later start of the program with these files, on a thread of its own.
    void handOver(const QStringList& files)
    {
        const QString home = path(QStringLiteral("home"));
        mHandOver = std::async(std::launch::async, [home, files] {
            return SingleInstance(home).handOver(files, 20000);
        });
    }
    // The n-th hand-over has been acknowledged and served.
    bool served(int n)
    {
        return mHandOver.valid() &&
               mHandOver.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready &&
               mServed->count() == n;
    }

    // Steps run one at a time from the event loop, each once its condition holds, so
    // that the modal windows the main window runs can open and close between them.
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> run;
    };
    void runSteps(std::vector<Step> steps)
    {
        mSteps = std::move(steps);
        mNext = 0;
        mStepper = std::make_unique<QTimer>();
        mStepper->setInterval(20);
        QObject::connect(mStepper.get(), &QTimer::timeout, [this] {
            if (mNext < mSteps.size() && mSteps[mNext].ready())
                mSteps[mNext++].run();
        });
        mStepper->start();
    }
    bool stepsDone() const { return mNext == mSteps.size(); }

    template <typename Window> static Window* openModal()
    {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        return window && window->isVisible() ? window : nullptr;
    }

    int questions() const { return int(mShown.count(QStringLiteral("Gravar alterações?"))); }

    QString mPhoto;
    QStringList mHanded;
    std::unique_ptr<TFMain> mWindow;
    std::unique_ptr<SingleInstance> mInstance;
    std::unique_ptr<QSignalSpy> mServed;
    std::future<bool> mHandOver;
    QStringList mShown;
    QMessageBox::StandardButton mAnswer = QMessageBox::Yes;
    std::vector<Step> mSteps;
    size_t mNext = 0;
    std::unique_ptr<QTimer> mStepper;
};

// A start without files brings the program to the front and leaves the viewer open; a
// start with files puts them in the viewer's place.
TEST_F(LaterStartJourney, TheViewerStaysForAPlainStartAndMakesWayForFiles)
{
    QPointer<TFView> first;
    runSteps({
        {[] { return openModal<TFView>() != nullptr; },
         [&] {
             first = openModal<TFView>();
             handOver({});
         }},
        {[&] { return served(1); },
         [&] {
             EXPECT_TRUE(mHandOver.get());
             EXPECT_TRUE(first && first->isVisible());
             EXPECT_EQ(QApplication::activeModalWidget(), first.data());
             EXPECT_TRUE(mShown.isEmpty());
             handOver(mHanded);
         }},
        {[&] {
             TFView* viewer = openModal<TFView>();
             return viewer && viewer != first;
         },
         [&] {
             EXPECT_TRUE(mHandOver.get());
             EXPECT_TRUE(!first || !first->isVisible());
             EXPECT_EQ(openModal<TFView>()->FileList, mHanded);
             openModal<TFView>()->reject();
         }},
        {[&] { return !QApplication::activeModalWidget() && !mWindow->mViewerOpen; }, [] {}},
    });
    mWindow->btView->click(); // returns once the viewer of the folder has closed
    EXPECT_TRUE(QTest::qWaitFor([&] { return stepsDone(); }, 60000)) << mNext;
    EXPECT_EQ(mWindow->RequestList(), mHanded);
    EXPECT_TRUE(mShown.isEmpty());
}

// The editor with unsaved changes: a start without files asks nothing and closes nothing;
// a start with files asks, "Cancelar" keeps the editor and drops the files, and giving
// the changes up opens the files of that start alone.
TEST_F(LaterStartJourney, TheEditorKeepsItsWorkUnlessTheUserGivesItUp)
{
    const QByteArray original = read(mPhoto);
    // Should the editor ask when it must not, it gives its changes up rather than save.
    mAnswer = QMessageBox::No;
    QPointer<editor::TFEditPhotos> editing;
    runSteps({
        {[] { return openModal<editor::TFEditPhotos>() != nullptr; },
         [&] {
             editing = openModal<editor::TFEditPhotos>();
             editing->findChild<QAction*>(QStringLiteral("mnuNegativo"))->trigger();
             handOver({});
         }},
        {[&] { return served(1); },
         [&] {
             EXPECT_TRUE(mHandOver.get());
             EXPECT_TRUE(editing && editing->isVisible());
             EXPECT_EQ(questions(), 0);
             mAnswer = QMessageBox::Cancel;
             handOver({mHanded[0]});
         }},
        {[&] { return served(2); },
         [&] {
             EXPECT_TRUE(mHandOver.get());
             EXPECT_EQ(questions(), 1);
             EXPECT_TRUE(editing && editing->isVisible());
             EXPECT_EQ(QApplication::activeModalWidget(), editing.data());
             mAnswer = QMessageBox::No;
             handOver({mHanded[1]});
         }},
        {[] { return openModal<TFView>() != nullptr; },
         [&] {
             EXPECT_TRUE(mHandOver.get());
             EXPECT_EQ(questions(), 2);
             EXPECT_TRUE(!editing || !editing->isVisible());
             EXPECT_EQ(openModal<TFView>()->FileList, QStringList{mHanded[1]});
             openModal<TFView>()->reject();
         }},
        {[&] { return !QApplication::activeModalWidget() && !mWindow->mViewerOpen; }, [] {}},
    });
    mWindow->btEditPhoto->click(); // returns once the editor has closed
    EXPECT_TRUE(QTest::qWaitFor([&] { return stepsDone(); }, 60000)) << mNext;
    EXPECT_EQ(mWindow->RequestList(), QStringList{mHanded[1]});
    EXPECT_EQ(read(mPhoto), original);
}

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

// One running Vevez per home folder. A lock file in the home folder says which process
// runs on it; that process also listens on a local socket whose name comes from the home
// folder. A later start with the same home hands its file arguments over that socket and
// ends, and the running one brings itself to the front. Two programs never work on one
// catalogue and one settings file at the same time.

namespace vevez {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& homeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a home folder: stable, and different for different homes.
    static QString ServerName(const QString& homeFolder);
    // The lock file that the running instance holds for as long as it runs.
    static QString LockFileName(const QString& homeFolder);
    // What a later start says when the running instance does not answer.
    static QString BusyText(const QString& homeFolder);

    enum class Start {
        Run,        // this process holds the home folder and listens for later starts
        HandedOver, // the running instance took the files: end now
        Busy,       // another live instance holds the home folder and does not answer
    };
    // Settles who runs on the home folder. The lock decides: whoever holds it runs. A
    // lock whose process no longer exists is stale and taken over. Without the lock,
    // the files go to the running instance; when it has not acknowledged them within
    // answerTimeoutMs, the answer is Busy and this process must not run.
    Start start(const QStringList& files, int answerTimeoutMs = 3000);
    // The first try for the lock, made ahead of start() on any thread (making the lock
    // file waits for the disk); start() then goes on from its outcome.
    void tryLockAhead();

    // Tries to reach a running instance and hand it the files (possibly none). True
    // when the running one acknowledged them within timeoutMs in all.
    bool handOver(const QStringList& files, int timeoutMs = 3000) const;

    // Starts listening; a socket left behind by a crashed instance is removed first.
    bool listen();
    QString serverName() const { return mName; }

signals:
    // A later start asked to be brought to the front and to open these files. Emitted
    // from the event loop once the socket's own work is done, never from inside its
    // signals, so a receiver may run a modal window.
    void activationRequested(const QStringList& files);

private:
    void readRequest();

    QString mHome;
    QString mName;
    QLocalServer* mServer = nullptr;
    std::unique_ptr<QLockFile> mLock;
    // The outcome of tryLockAhead(), used by the first round of start().
    std::optional<bool> mLockedAhead;
};

} // namespace vevez

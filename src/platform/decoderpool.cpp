#include "decoderpool.h"

#include "decodeprotocol.h"
#include "platformlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vevez::platform {
namespace {

constexpr char kHelperName[] = "vevez-decode";

struct Worker
{
    pid_t pid = -1;
    int fd = -1;
};

// Lives until the process ends (never destroyed: reads may still run on pool threads
// while static objects go). Helpers see their socket close when the program ends and
// leave on their own.
class Pool
{
public:
    static Pool& instance()
    {
        static Pool* pool = new Pool;
        return *pool;
    }

    std::mutex mutex;
    std::condition_variable freed;
    std::vector<Worker> idle;
    int live = 0;
    int most = std::max(2, QThread::idealThreadCount());
    QString program;
    QString failureFile;
    bool failuresLoaded = false;
    QSet<QString> failures;
    std::atomic<int> timeoutMs{30'000};
    std::atomic<int> started{0};

    QString helperProgram()
    {
        std::lock_guard lock(mutex);
        if (program.isEmpty()) {
            const QFileInfo self(QStringLiteral("/proc/self/exe"));
            program = QDir(QFileInfo(self.canonicalFilePath()).absolutePath())
                          .filePath(QLatin1String(kHelperName));
        }
        return program;
    }

    bool spawn(Worker* worker, QString* error)
    {
        const QString path = helperProgram();
        if (!QFileInfo(path).isExecutable()) {
            *error = QStringLiteral("O leitor auxiliar de imagens (%1) não foi encontrado junto "
                                    "do programa.")
                         .arg(QLatin1String(kHelperName));
            return false;
        }
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            *error = QStringLiteral("Não foi possível iniciar o leitor auxiliar de imagens.");
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        // The helper starts with a clean signal state whatever this thread blocks.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t reset;
        sigemptyset(&reset);
        sigaddset(&reset, SIGPIPE);
        sigaddset(&reset, SIGCHLD);
        posix_spawnattr_setsigdefault(&attributes, &reset);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        QByteArray program = QFile::encodeName(path);
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        const int rc =
            ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (rc != 0) {
            ::close(ends[0]);
            *error = QStringLiteral("Não foi possível iniciar o leitor auxiliar de imagens: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(rc)));
            return false;
        }
        worker->pid = pid;
        worker->fd = ends[0];
        ++started;
        return true;
    }

    // An idle helper, or a new one. `fresh` asks for a helper started for this request:
    // an idle one may have died unnoticed as well, and a file is only blamed for what a
    // new helper does with it.
    bool acquire(Worker* worker, QString* error, bool fresh)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            while (!idle.empty()) {
                *worker = idle.back();
                idle.pop_back();
                // An idle helper says nothing: an end of file or a hang-up on its socket
                // means it died while idle (killed from outside), not this file's fault.
                pollfd idleCheck{worker->fd, POLLIN, 0};
                if (!fresh && ::poll(&idleCheck, 1, 0) == 0)
                    return true;
                // Dead, or let go to make room for a fresh one.
                ::kill(worker->pid, SIGKILL);
                ::close(worker->fd);
                ::waitpid(worker->pid, nullptr, 0);
                --live;
                if (fresh)
                    break;
            }
            if (live < most) {
                ++live;
                lock.unlock();
                if (spawn(worker, error))
                    return true;
                lock.lock();
                --live;
                freed.notify_one();
                return false;
            }
            freed.wait(lock);
        }
    }

    void release(const Worker& worker)
    {
        std::lock_guard lock(mutex);
        idle.push_back(worker);
        freed.notify_one();
    }

    void discard(const Worker& worker)
    {
        ::kill(worker.pid, SIGKILL);
        ::close(worker.fd);
        ::waitpid(worker.pid, nullptr, 0);
        std::lock_guard lock(mutex);
        --live;
        freed.notify_one();
    }

    void loadFailures()
    {
        if (failuresLoaded)
            return;
        failuresLoaded = true;
        QFile in(failureFile);
        if (failureFile.isEmpty() || !in.open(QIODevice::ReadOnly))
            return;
        while (!in.atEnd()) {
            const QByteArray line = in.readLine().trimmed();
            if (!line.isEmpty())
                failures.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line)));
        }
    }

    bool isFailure(const QString& key)
    {
        std::lock_guard lock(mutex);
        loadFailures();
        return failures.contains(key);
    }

    void remember(const QString& key)
    {
        std::lock_guard lock(mutex);
        loadFailures();
        if (failures.contains(key))
            return;
        failures.insert(key);
        if (failureFile.isEmpty())
            return;
        // One line appended: losing it to a crash only means one more try of the file.
        QFile out(failureFile);
        if (out.open(QIODevice::Append)) {
            out.write(key.toUtf8().toPercentEncoding() + '\n');
            out.flush();
        } else {
            qCWarning(lcPlatform) << "cannot note a decoder crash in" << failureFile
                                  << out.errorString();
        }
    }
};

// A file is known by where it is, its size and its modification time, so that a
// repaired or replaced file is tried again.
QString FailureKey(const QString& file)
{
    const QFileInfo info(file);
    return info.absoluteFilePath() + u'\t' + QString::number(info.size()) + u'\t' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

void SetDecoderHelperProgram(const QString& program)
{
    Pool& pool = Pool::instance();
    std::vector<Worker> stale;
    {
        std::lock_guard lock(pool.mutex);
        pool.program = program;
        stale.swap(pool.idle);
        pool.live -= int(stale.size());
    }
    // Idle helpers of the program named before are let go; the next read starts anew.
    for (const Worker& worker : stale) {
        ::close(worker.fd);
        ::kill(worker.pid, SIGKILL);
        ::waitpid(worker.pid, nullptr, 0);
    }
}

void SetDecoderFailureList(const QString& file)
{
    Pool& pool = Pool::instance();
    std::lock_guard lock(pool.mutex);
    pool.failureFile = file;
    pool.failuresLoaded = false;
    pool.failures.clear();
}

void SetDecoderTimeout(int milliseconds)
{
    Pool::instance().timeoutMs = std::max(100, milliseconds);
}

int DecoderHelpersStarted()
{
    return Pool::instance().started.load();
}

bool IsKnownDecoderCrasher(const QString& file)
{
    return Pool::instance().isFailure(FailureKey(file));
}

QImage DecodeInHelper(const QString& file, const ImageReadRequest& request, QString* error)
{
    Pool& pool = Pool::instance();
    const QString key = FailureKey(file);
    const QString crashed = QStringLiteral("O ficheiro está danificado: fez falhar o leitor de "
                                           "imagens e não volta a ser lido enquanto não mudar.");
    if (pool.isFailure(key)) {
        *error = crashed;
        return {};
    }
    const QByteArray frame = decodeprotocol::EncodeRequest(file, request);
    // A helper may die for a reason of its own (the system ran out of memory); the file
    // is only blamed when a fresh helper dies on it as well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Worker worker;
        if (!pool.acquire(&worker, error, attempt > 0))
            return {};
        QByteArray reply;
        auto result = decodeprotocol::ReadResult::Closed;
        if (decodeprotocol::WriteFrame(worker.fd, frame))
            result = decodeprotocol::ReadFrame(worker.fd, &reply, pool.timeoutMs.load());
        if (result == decodeprotocol::ReadResult::Ok) {
            QImage image;
            QString message;
            if (decodeprotocol::DecodeReply(reply, &image, &message)) {
                pool.release(worker);
                if (image.isNull())
                    *error = message;
                return image;
            }
        }
        pool.discard(worker);
        if (result == decodeprotocol::ReadResult::TimedOut) {
            qCWarning(lcPlatform) << "decoder helper stopped after its time ran out on" << file;
            *error = QStringLiteral("A leitura da imagem demorou demasiado e foi interrompida.");
            return {};
        }
        qCWarning(lcPlatform) << "decoder helper died on" << file;
    }
    pool.remember(key);
    *error = crashed;
    return {};
}

} // namespace vevez::platform

#include "decoderpool.h"

#include "core/durablefile.h"
#include "decodeprotocol.h"
#include "platformlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <csignal>
#include <cstring>
#include <ctime>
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

// A file that made helpers die, as it was then.
struct Failure
{
    qint64 size = -1;
    qint64 modified = 0; // milliseconds since the epoch
    QString reason;      // empty for entries of lists written before reasons were kept
};

// The file as it is on disk now, in the terms of a Failure.
Failure FileState(const QFileInfo& info)
{
    return {info.size(), info.lastModified().toMSecsSinceEpoch(), {}};
}

// One line of the list: the path, size, time and reason, the texts percent-encoded so
// that the line holds no blanks of its own. Lists written before reasons were kept have
// one percent-encoded "path<TAB>size<TAB>time" per line; they are still read.
QByteArray FailureLine(const QString& path, const Failure& failure)
{
    return path.toUtf8().toPercentEncoding() + ' ' + QByteArray::number(failure.size) + ' ' +
           QByteArray::number(failure.modified) + ' ' +
           failure.reason.toUtf8().toPercentEncoding() + '\n';
}

bool ParseFailureLine(const QByteArray& line, QString* path, Failure* failure)
{
    bool sizeOk = false, timeOk = false;
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() == 4) {
        *path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
        failure->size = fields[1].toLongLong(&sizeOk);
        failure->modified = fields[2].toLongLong(&timeOk);
        failure->reason = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
        return sizeOk && timeOk && !path->isEmpty();
    }
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    const qsizetype timeTab = key.lastIndexOf(u'\t');
    const qsizetype sizeTab = timeTab > 0 ? key.lastIndexOf(u'\t', timeTab - 1) : -1;
    if (sizeTab <= 0)
        return false;
    *path = key.left(sizeTab);
    failure->size = key.mid(sizeTab + 1, timeTab - sizeTab - 1).toLongLong(&sizeOk);
    failure->modified = key.mid(timeTab + 1).toLongLong(&timeOk);
    failure->reason.clear();
    return sizeOk && timeOk;
}

// Why a helper ended, from its wait status, in words for the user.
QString EndOfHelper(int status, bool stoppedHere)
{
    if (stoppedHere)
        return QStringLiteral("o leitor auxiliar deixou de responder como devia e foi terminado");
    if (status == -1)
        return QStringLiteral("o leitor auxiliar terminou de forma inesperada");
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* abbreviation = sigabbrev_np(signal);
        const QString name = abbreviation ? QStringLiteral("SIG") + QLatin1String(abbreviation)
                                          : QString::number(signal);
        switch (signal) {
        case SIGKILL:
            return QStringLiteral("o leitor auxiliar foi terminado pelo sistema (sinal %1), o que "
                                  "costuma acontecer quando falta memória")
                .arg(name);
        case SIGSEGV:
        case SIGBUS:
            return QStringLiteral("o descodificador falhou ao aceder à memória (sinal %1)")
                .arg(name);
        case SIGABRT:
            return QStringLiteral("o descodificador abortou (sinal %1)").arg(name);
        default:
            return QStringLiteral("o leitor auxiliar terminou com o sinal %1").arg(name);
        }
    }
    if (WIFEXITED(status))
        return QStringLiteral("o leitor auxiliar terminou com o código %1")
            .arg(WEXITSTATUS(status));
    return QStringLiteral("o leitor auxiliar terminou de forma inesperada");
}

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
    QHash<QString, Failure> failures; // by absolute path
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

    // Lets go of a helper that failed a read; says how it ended. One that closed its
    // socket is on its way out: it is given a moment to be gone, so that its own end
    // (a crash, the system killing it) can be told from the one given here.
    QString discard(const Worker& worker, bool closedByHelper)
    {
        ::close(worker.fd);
        int status = 0;
        pid_t ended = 0;
        // (Up to five seconds: its end is under way, but a busy machine may take a while.)
        for (int wait = 0; closedByHelper && wait < 2500 && ended == 0; ++wait) {
            ended = ::waitpid(worker.pid, &status, WNOHANG);
            if (ended == 0) {
                const timespec pause{0, 2'000'000};
                ::nanosleep(&pause, nullptr);
            }
        }
        // Still there (or not waited for yet): stopped here. Already reaped by someone
        // else (SIGCHLD ignored): its end is not known.
        const bool stoppedHere = ended == 0;
        if (stoppedHere) {
            ::kill(worker.pid, SIGKILL);
            ::waitpid(worker.pid, &status, 0);
        } else if (ended != worker.pid) {
            status = -1;
        }
        {
            std::lock_guard lock(mutex);
            --live;
            freed.notify_one();
        }
        return EndOfHelper(status, stoppedHere);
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
            QString path;
            Failure failure;
            if (!line.isEmpty() && ParseFailureLine(line, &path, &failure))
                failures.insert(path, failure);
        }
    }

    // The whole list written again (an entry went); mutex held.
    void saveFailures()
    {
        if (failureFile.isEmpty())
            return;
        QByteArray contents;
        for (auto it = failures.cbegin(); it != failures.cend(); ++it)
            contents += FailureLine(it.key(), it.value());
        QString error;
        if (!WriteFileDurably(failureFile, contents, &error))
            qCWarning(lcPlatform) << "cannot rewrite" << failureFile << error;
    }

    // The failure remembered for the file as it is now. An entry of a file that has
    // changed since is forgotten: the file is read again.
    std::optional<Failure> failureOf(const QFileInfo& info)
    {
        std::lock_guard lock(mutex);
        loadFailures();
        const auto it = failures.find(info.absoluteFilePath());
        if (it == failures.end())
            return std::nullopt;
        const Failure now = FileState(info);
        if (now.size == it->size && now.modified == it->modified)
            return *it;
        // Changed (repaired, replaced); a file that is not there now keeps its entry,
        // its disk may only be away.
        if (info.exists()) {
            failures.erase(it);
            saveFailures();
        }
        return std::nullopt;
    }

    void remember(const QFileInfo& info, const QString& reason)
    {
        std::lock_guard lock(mutex);
        loadFailures();
        Failure failure = FileState(info);
        failure.reason = reason;
        const bool known = failures.contains(info.absoluteFilePath());
        failures.insert(info.absoluteFilePath(), failure);
        if (failureFile.isEmpty())
            return;
        if (known) {
            saveFailures();
            return;
        }
        // One line appended: losing it to a crash only means one more try of the file.
        QFile out(failureFile);
        if (out.open(QIODevice::Append)) {
            out.write(FailureLine(info.absoluteFilePath(), failure));
            out.flush();
        } else {
            qCWarning(lcPlatform) << "cannot note a decoder crash in" << failureFile
                                  << out.errorString();
        }
    }

    void forget(const QFileInfo& info)
    {
        std::lock_guard lock(mutex);
        loadFailures();
        if (failures.remove(info.absoluteFilePath()))
            saveFailures();
    }
};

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

std::optional<QString> KnownDecoderFailure(const QString& file)
{
    const auto failure = Pool::instance().failureOf(QFileInfo(file));
    if (!failure)
        return std::nullopt;
    return failure->reason;
}

bool IsKnownDecoderCrasher(const QString& file)
{
    return KnownDecoderFailure(file).has_value();
}

void ForgetDecoderFailure(const QString& file)
{
    Pool::instance().forget(QFileInfo(file));
}

QString DecoderFailureMessage(const QString& reason)
{
    QString text = kDecoderFailureSentence;
    if (!reason.isEmpty())
        text += QStringLiteral("\nMotivo: %1.").arg(reason);
    return text;
}

QImage DecodeInHelper(const QString& file, const ImageReadRequest& request, QString* error)
{
    Pool& pool = Pool::instance();
    const QFileInfo info(file);
    if (const auto failure = pool.failureOf(info)) {
        *error = DecoderFailureMessage(failure->reason);
        return {};
    }
    const QByteArray frame = decodeprotocol::EncodeRequest(file, request);
    // A helper may die for a reason of its own (the system ran out of memory); the file
    // is only blamed when a fresh helper dies on it as well.
    QString reason;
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
        reason = pool.discard(worker, result == decodeprotocol::ReadResult::Closed);
        if (result == decodeprotocol::ReadResult::TimedOut) {
            qCWarning(lcPlatform) << "decoder helper stopped after its time ran out on" << file;
            *error = QStringLiteral("A leitura da imagem demorou demasiado e foi interrompida.");
            return {};
        }
        qCWarning(lcPlatform) << "decoder helper died on" << file << reason;
    }
    pool.remember(info, reason);
    *error = DecoderFailureMessage(reason);
    return {};
}

} // namespace vevez::platform

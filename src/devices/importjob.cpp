/*
 * Copies an import plan file by file, checks each copy and never replaces a taken name, and runs
 * the plan off the window's thread. ImportFiles walks the plan in order, checks that each source
 * still exists, works out the target name (from the mask and a counter when renaming) and passes
 * it to CopyOneChecked. CopyOneChecked streams the source into a private temporary file while
 * hashing it, syncs it, hashes it back from disk, compares the two, then gives it a free numbered
 * name. The first failure stops the run with its reason, and cancellation is polled only between
 * files. ImportJob runs ImportFiles through QtConcurrent::run and shares only an atomic cancel
 * flag and copies of the plan and steps with the worker; progress and the final report come back
 * through queued calls.
 */
#include "importjob.h"

#include "core/durablefile.h"
#include "importnaming.h"
#include "platform/safename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace vevez::devices {
namespace {

// Size of every read buffer (1 << 20 = 1048576 bytes), so copies and read-backs stream in 1 MiB
// blocks instead of holding whole files.
constexpr qint64 kBlock = 1 << 20;
// Attempts at a free name for one copy when other programs keep taking the names tried.
constexpr int kPlacingRounds = 100;

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Writes every byte or fails with errno kept.
bool WriteAll(int fd, const char* data, qint64 size)
{
    // A short write is normal for large blocks, so the loop resumes after the bytes already taken.
    // EINTR retries the same call. A zero return becomes ENOSPC, so the caller always has an errno
    // to report.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The default SourceReader: streams the file at source.path into sink in kBlock pieces. When sink
// returns false the read stops without setting *error, because the sink's owner keeps its own
// reason (CopyOneChecked records the write errno).
bool ReadLocal(const ImportSource& source, const std::function<bool(const char*, qint64)>& sink,
               QString* error)
{
    const QByteArray name = QFile::encodeName(source.path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("Não foi possível ler \"%1\": %2")
                     .arg(Native(source.path), DiskErrorText(errno));
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(kBlock));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("Não foi possível ler \"%1\": %2")
                         .arg(Native(source.path), DiskErrorText(errno));
            ok = false;
            break;
        }
        // End of file. An empty source makes no sink calls and still returns true.
        if (n == 0)
            break;
        if (!sink(buffer.get(), n)) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// The checksum of what the file holds now, from its start.
bool HashBack(int fd, XXH64_hash_t* hash, qint64* size)
{
    // Rewinds the same descriptor the copy was written through, so the check covers the bytes the
    // file system hands back after fsync. Any offset other than 0 counts as a failure.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    *size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(kBlock));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A read error partway leaves *hash over only the bytes read so far; the false result
            // makes the caller discard it.
            ok = false;
            break;
        }
        if (n == 0)
            break;
        XXH3_64bits_update(state, buffer.get(), size_t(n));
        *size += n;
    }
    *hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return ok;
}

// Gives the finished temporary file its name without ever replacing a file: renameat2
// refuses a taken name; file systems without it (some network and FAT drivers) get a
// hard link, and failing that a check just before the rename.
int PlaceWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only the "not supported" errors fall through to the fallbacks. EEXIST and real failures such
    // as EACCES or EROFS go straight back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // link also fails with EEXIST on a taken name, so the no-replace rule holds on this path too.
    // After a successful link the temporary name is removed, which leaves only the final one.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st;
    // lstat rather than stat, so that a dangling symlink at the target still counts as taken.
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Flushes the folder itself so the new directory entry reaches the disk along with the data synced
// earlier. Errors are ignored because the copy is already in place by then.
void SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// The order (write, fsync, read back, compare, then name) means a file only appears under its
// final name once its bytes have been confirmed on disk.
bool CopyOneChecked(const ImportSource& source, const QString& folder, const QString& name,
                    const SourceReader& reader, QString* copy, bool* renamed, QString* error)
{
    *renamed = false;
    const QString dir = QDir::cleanPath(folder);
    // The temporary file is created in the destination folder, so the later rename or link stays
    // on one file system. Its leading dot keeps it out of a folder scan, which skips hidden files.
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.vevez-import-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("Não foi possível criar um ficheiro em \"%1\": %2")
                     .arg(Native(dir), DiskErrorText(errno));
        return false;
    }
    bool placed = false;
    // Unlinks the temporary name on every early return. Once placed is set, the file has its final
    // name and the temporary name is gone.
    const auto cleanUp = qScopeGuard([&] {
        if (!placed)
            ::unlink(temp.constData());
    });
    // fail closes the descriptor itself, so fd is closed exactly once: through fail, or through
    // the explicit close before naming.
    const auto fail = [&](const QString& why) {
        *error = why;
        ::close(fd);
        return false;
    };
    const auto writeFailure = [&](int errorNumber) {
        return QStringLiteral("Não foi possível copiar \"%1\" para \"%2\": %3")
            .arg(source.name, Native(dir), DiskErrorText(errorNumber));
    };

    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    qint64 written = 0;
    int writeError = 0;
    QString readError;
    // An empty reader selects ReadLocal. Each chunk is hashed before it is written, so sourceHash
    // covers exactly what the reader delivered.
    const bool read = (reader ? reader : SourceReader(ReadLocal))(
        source,
        [&](const char* data, qint64 size) {
            XXH3_64bits_update(state, data, size_t(size));
            if (!WriteAll(fd, data, size)) {
                // errno is captured at once, before anything else can change it.
                writeError = errno;
                return false;
            }
            written += size;
            return true;
        },
        &readError);
    const XXH64_hash_t sourceHash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    // The write error is checked first because the sink's false also makes the reader return
    // false, and ReadLocal then leaves readError empty.
    if (writeError != 0)
        return fail(writeFailure(writeError));
    if (!read)
        return fail(readError);
    if (::fsync(fd) != 0)
        return fail(writeFailure(errno));

    XXH64_hash_t copyHash = 0;
    qint64 copySize = 0;
    if (!HashBack(fd, &copyHash, &copySize))
        return fail(writeFailure(errno));
    // Three checks. Bytes read back must equal bytes written, to catch truncation. The hash read
    // back must equal the hash sent. When the source announced a size, the bytes written must
    // equal it, e.g. a reader that stopped after 3 MB of a 5 MB photo.
    if (copySize != written || copyHash != sourceHash ||
        (source.size >= 0 && written != source.size)) {
        return fail(QStringLiteral("A cópia de \"%1\" não ficou igual ao original (o suporte "
                                   "foi retirado ou tem erros).")
                        .arg(source.name));
    }
    // The permissions a newly created file gets here (mkostemp makes the file private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // A failing close is reported like a write error; the guard still removes the temporary file.
    if (::close(fd) != 0) {
        *error = writeFailure(errno);
        return false;
    }

    // Each round takes the next free number; a name taken in the meantime costs one round,
    // and the rounds are bounded so that no folder can keep the import going for ever.
    for (int round = 0; round < kPlacingRounds && !placed; ++round) {
        // A name counts as taken when it exists or is a symlink; exists follows links, so a
        // dangling link would otherwise look free.
        const QString free = FreeFileName(name, [&](const QString& candidate) {
            return QFileInfo::exists(dir + u'/' + candidate) ||
                   QFileInfo(dir + u'/' + candidate).isSymLink();
        });
        // An empty result from FreeFileName ends the rounds, and the "no free name" reason below
        // is reported.
        if (free.isEmpty())
            break;
        const int result = PlaceWithoutReplacing(temp, QFile::encodeName(dir + u'/' + free));
        // A name taken by another program since the check costs one round; the next FreeFileName
        // call sees it as taken.
        if (result == EEXIST)
            continue; // taken in the meantime: the next number
        if (result != 0) {
            *error = writeFailure(result);
            return false;
        }
        placed = true;
        *renamed = free != name;
        *copy = dir + u'/' + free;
    }
    if (!placed) {
        *error = QStringLiteral("Não foi possível copiar \"%1\" para \"%2\": não há um nome "
                                "livre para a cópia.")
                     .arg(source.name, Native(dir));
        return false;
    }
    SyncFolder(dir);
    return true;
}

ImportReport ImportFiles(const ImportPlan& plan, const ImportSteps& steps)
{
    ImportReport report;
    const int total = int(plan.files.size());
    qint64 counter = plan.counter;
    for (int i = 0; i < total; ++i) {
        if (steps.cancelRequested && steps.cancelRequested()) {
            report.cancelled = true;
            break;
        }
        const ImportSource& source = plan.files.at(i);
        // Without a probe, a local source must still be a regular file. A vanished one is counted
        // as skipped and reported to progress with an empty copy path.
        const bool exists = steps.exists ? steps.exists(source) : QFileInfo(source.path).isFile();
        if (!exists) {
            ++report.skipped;
            if (steps.progress)
                steps.progress(i + 1, total, QString());
            continue;
        }
        QString name = source.name;
        if (plan.renameByMask) {
            // The original extension, from the last dot, follows the masked name; a name without a
            // dot gets none. E.g. "IMG_0001.JPG" with mask "Foto_#" and counter 7 becomes
            // "Foto_7.JPG".
            const int dot = source.name.lastIndexOf(u'.');
            name = NameFromMask(plan.mask, counter) + (dot >= 0 ? source.name.mid(dot) : QString());
        }
        QString copy;
        bool renamed = false;
        QString error;
        if (!CopyOneChecked(source, plan.destination, name, steps.reader, &copy, &renamed,
                            &error)) {
            // The first failure ends the whole run; copies made earlier stay in report.copied.
            report.error = error;
            break;
        }
        // The counter advances only on a copy, so skipped sources leave no gaps: with mask "Viagem
        // ###" and counter 1, a skip between two copies still gives "Viagem 1" and "Viagem 2".
        if (plan.renameByMask)
            ++counter;
        report.copied.append(copy);
        if (renamed)
            ++report.renamed;
        if (steps.progress)
            steps.progress(i + 1, total, copy);
    }
    return report;
}

ImportJob::ImportJob(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ImportReport>();
    // Runs on this object's thread. The report is stored before the signal, so report() already
    // holds it inside connected slots.
    connect(&mWatcher, &QFutureWatcher<ImportReport>::finished, this, [this] {
        mReport = mWatcher.result();
        emit finished(mReport);
    });
}

// Waiting keeps the worker from outliving the job. With the flag set, the worker finishes at most
// the file under way, since cancellation is checked between files.
ImportJob::~ImportJob()
{
    cancel();
    mWatcher.waitForFinished();
}

bool ImportJob::start(const ImportPlan& plan)
{
    if (mWatcher.isRunning())
        return false;
    mReport = {};
    // Each run gets its own flag. The worker reaches it through a shared_ptr copy, never through
    // this.
    mCancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = mCancel;
    QPointer<ImportJob> self(this);
    ImportSteps steps;
    steps.reader = mReader;
    steps.exists = mProbe;
    steps.cancelRequested = [cancel] { return cancel->load(); };
    // Called on the worker thread. The call is posted to the job's thread through invokeMethod,
    // and the QPointer drops it once the job is gone.
    steps.progress = [self](int done, int total, const QString& copy) {
        if (!self)
            return;
        QMetaObject::invokeMethod(self, [self, done, total, copy] {
            if (self)
                emit self->progress(done, total, copy);
        });
    };
    // plan and steps are captured by value, so the caller may change or drop its own plan right
    // away.
    mWatcher.setFuture(QtConcurrent::run([plan, steps] { return ImportFiles(plan, steps); }));
    return true;
}

void ImportJob::cancel()
{
    // Before the first start there is no flag, and cancel does nothing.
    if (mCancel)
        mCancel->store(true);
}

} // namespace vevez::devices

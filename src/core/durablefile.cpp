#include "durablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vevez {

namespace {

// Writes straight to a descriptor, counting the bytes and keeping the errno of the first
// failure: QFile's buffer is exactly what hides a full disk.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int fd) : mFd(fd)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    qint64 written() const { return mWritten; }
    int failure() const { return mErrno; }
    void fail(int errorNumber)
    {
        if (mErrno == 0)
            mErrno = errorNumber;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (mErrno != 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(mFd, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(n < 0 ? errno : ENOSPC);
                setErrorString(DiskErrorText(mErrno));
                mWritten += done;
                return -1;
            }
            done += n;
        }
        mWritten += done;
        return done;
    }

private:
    int mFd;
    qint64 mWritten = 0;
    int mErrno = 0;
};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Syncs the folder so that the rename itself is on the disk.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString DiskErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("o disco está cheio.");
    case EDQUOT:
        return QStringLiteral("a quota de espaço em disco foi excedida.");
    case EACCES:
    case EPERM:
        return QStringLiteral("não há permissão para escrever nesta pasta.");
    case EROFS:
        return QStringLiteral("o disco só permite leitura.");
    case EIO:
        return QStringLiteral("erro de leitura ou escrita no disco.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta já não existe.");
    case ENAMETOOLONG:
        return QStringLiteral("o nome do ficheiro é demasiado comprido.");
    case EFBIG:
        return QStringLiteral("o ficheiro é demasiado grande para este disco.");
    default:
        return QStringLiteral("erro do sistema (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

struct DurableFile::Private
{
    QString target;
    QString temporary;
    int fd = -1;
    std::unique_ptr<DescriptorDevice> device;
    int writeErrno = 0;

    void discard()
    {
        device.reset();
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!temporary.isEmpty()) {
            ::unlink(Native(temporary).constData());
            temporary.clear();
        }
    }
};

DurableFile::DurableFile(const QString& target) : d(std::make_unique<Private>())
{
    const QFileInfo info(target);
    // Replacing a link by a file would cut it from what it points to.
    d->target = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath()
                                                                        : info.absoluteFilePath();
}

DurableFile::~DurableFile()
{
    d->discard();
}

QString DurableFile::targetPath() const
{
    return d->target;
}

bool DurableFile::open(QString* error)
{
    d->discard();
    d->writeErrno = 0;
    const QString folder = QFileInfo(d->target).absolutePath();
    // A short hidden name: it fits beside a photo whose name already fills the limit, and
    // file managers do not show it while it is being written.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString candidate =
            folder + QStringLiteral("/.vevez-%1.tmp")
                         .arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 10, 36,
                              QLatin1Char('0'));
        // 0666 lets the umask decide the mode of a new file, like any other program.
        const int fd =
            ::open(Native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            d->fd = fd;
            d->temporary = candidate;
            d->device = std::make_unique<DescriptorDevice>(fd);
            return true;
        }
        if (errno != EEXIST) {
            if (error)
                *error = DiskErrorText(errno);
            return false;
        }
    }
    if (error)
        *error = DiskErrorText(EEXIST);
    return false;
}

QIODevice* DurableFile::device()
{
    return d->device.get();
}

bool DurableFile::write(const QByteArray& bytes)
{
    if (!d->device)
        return false;
    return d->device->write(bytes) == bytes.size();
}

bool DurableFile::commit(QString* error)
{
    const auto fail = [&](int errorNumber, const QString& text = {}) {
        if (error)
            *error = text.isEmpty() ? DiskErrorText(errorNumber) : text;
        d->discard();
        return false;
    };
    if (!d->device)
        return fail(EBADF, QStringLiteral("o ficheiro temporário não foi criado."));
    if (d->device->failure() != 0)
        return fail(d->device->failure());
    if (::fsync(d->fd) != 0)
        return fail(errno);
    struct stat written
    {
    };
    if (::fstat(d->fd, &written) != 0)
        return fail(errno);
    if (written.st_size != d->device->written()) {
        return fail(EIO, QStringLiteral("o ficheiro gravado ficou incompleto (%1 de %2 bytes).")
                             .arg(qint64(written.st_size))
                             .arg(d->device->written()));
    }
    struct stat original
    {
    };
    if (::stat(Native(d->target).constData(), &original) == 0) {
        // Same owner (when allowed) and the same mode: a read-only photo stays read-only.
        if (original.st_uid != written.st_uid || original.st_gid != written.st_gid) {
            [[maybe_unused]] const int ignored = ::fchown(d->fd, original.st_uid, original.st_gid);
        }
        if (::fchmod(d->fd, original.st_mode & 07777) != 0)
            return fail(errno);
    }
    d->device.reset();
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(Native(d->temporary).constData(), Native(d->target).constData()) != 0)
        return fail(errno);
    d->temporary.clear();
    // The new contents are complete and in place by now; a folder that cannot be synced
    // only leaves the moment of the rename to the kernel, so it does not undo the save.
    SyncFolder(QFileInfo(d->target).absolutePath());
    return true;
}

void DurableFile::cancel()
{
    d->discard();
}

bool WriteFileDurably(const QString& target, const QByteArray& contents, QString* error)
{
    DurableFile file(target);
    if (!file.open(error))
        return false;
    file.write(contents);
    return file.commit(error);
}

bool WriteFileDurably(const QString& target,
                      const std::function<bool(QIODevice& out, QString* why)>& produce,
                      QString* error)
{
    DurableFile file(target);
    if (!file.open(error))
        return false;
    QString why;
    if (!produce(*file.device(), &why)) {
        // A full disk makes the producer fail too: the disk's reason comes first.
        const int diskError = static_cast<DescriptorDevice*>(file.device())->failure();
        file.cancel();
        if (error) {
            *error = diskError != 0  ? DiskErrorText(diskError)
                     : why.isEmpty() ? QStringLiteral("o ficheiro não pôde ser gravado.")
                                     : why;
        }
        return false;
    }
    return file.commit(error);
}

} // namespace vevez

#include "singleinstance.h"

#include "core/logging.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace vevez {
namespace {
constexpr quint32 kMagic = 0x56455645; // "VEVE"
constexpr char kAck = 'K';
// A request larger than this is not ours: do not let a stray client make us buffer it.
constexpr quint32 kMaxRequestBytes = 4 * 1024 * 1024;
// While the lock's holder is still starting it may not listen yet: ask again this often.
constexpr int kRetryMs = 100;

QString cleanHome(const QString& homeFolder)
{
    return QDir::cleanPath(QDir(homeFolder).absolutePath());
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}
} // namespace

SingleInstance::SingleInstance(const QString& homeFolder, QObject* parent)
    : QObject(parent), mHome(cleanHome(homeFolder)), mName(ServerName(homeFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName(const QString& homeFolder)
{
    const QByteArray key = cleanHome(homeFolder).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("vevez-") + QString::fromLatin1(hash.left(20));
}

QString SingleInstance::LockFileName(const QString& homeFolder)
{
    return QDir(cleanHome(homeFolder)).filePath(QStringLiteral("vevez.lock"));
}

QString SingleInstance::BusyText(const QString& homeFolder)
{
    return QStringLiteral("O Vevez já está a ser executado com a pasta \"%1\", mas não "
                          "responde.\nAguarde que termine o que está a fazer, ou feche-o, e "
                          "volte a abrir o Vevez.")
        .arg(QDir::toNativeSeparators(cleanHome(homeFolder)));
}

void SingleInstance::tryLockAhead()
{
    // The lock file needs its folder; a home folder that cannot be made is reported by
    // the window's create step.
    QDir().mkpath(mHome);
    mLock = std::make_unique<QLockFile>(LockFileName(mHome));
    // Only a holder that no longer exists makes the lock stale: a Vevez that has been
    // open for hours still owns its home folder.
    mLock->setStaleLockTime(0);
    mLockedAhead = mLock->tryLock(0);
}

SingleInstance::Start SingleInstance::start(const QStringList& files, int answerTimeoutMs)
{
    if (!mLockedAhead)
        tryLockAhead();
    const QDeadlineTimer deadline(answerTimeoutMs);
    for (;;) {
        const bool locked = mLockedAhead ? *mLockedAhead : mLock->tryLock(0);
        mLockedAhead.reset();
        if (locked) {
            listen();
            return Start::Run;
        }
        if (mLock->error() != QLockFile::LockFailedError) {
            // No lock can be made (a read-only home folder): nothing can be written
            // there either, so there is nothing two programs could spoil.
            qCWarning(lcApp) << "single instance: cannot lock" << LockFileName(mHome);
            mLock.reset();
            if (handOver(files, qMin(answerTimeoutMs, 500)))
                return Start::HandedOver;
            listen();
            return Start::Run;
        }
        if (handOver(files, remainingMs(deadline)))
            return Start::HandedOver;
        if (deadline.hasExpired())
            return Start::Busy;
        QThread::msleep(qMin(kRetryMs, remainingMs(deadline)));
    }
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(mName);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;

    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << files;
    }
    QByteArray packet;
    {
        QDataStream out(&packet, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << quint32(body.size());
    }
    packet += body;
    socket.write(packet);
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return false;
    // Only an acknowledgement proves that a live instance took the files.
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    char ack = 0;
    return socket.getChar(&ack) && ack == kAck;
}

bool SingleInstance::listen()
{
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!mServer->listen(mName)) {
        // This process holds the home folder, so a socket file that is still there was
        // left by an instance that has gone.
        QLocalServer::removeServer(mName);
        if (!mServer->listen(mName)) {
            qCWarning(lcApp) << "single instance: cannot listen on" << mName
                             << mServer->errorString();
            return false;
        }
    }
    connect(mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = mServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, &SingleInstance::readRequest);
        }
    });
    return true;
}

void SingleInstance::readRequest()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket)
        return;
    constexpr qint64 kHeader = 2 * sizeof(quint32);
    if (socket->bytesAvailable() < kHeader)
        return;
    QDataStream header(socket->peek(kHeader));
    header.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 size = 0;
    header >> magic >> size;
    if (magic != kMagic || size > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeader + qint64(size))
        return;
    socket->read(kHeader);
    const QByteArray body = socket->read(size);
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    QStringList files;
    in >> files;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->putChar(kAck);
    socket->flush();
    // The receiver may open the viewer modally; running that inside this socket's
    // signal would let the socket be deleted under its own signal delivery.
    QMetaObject::invokeMethod(
        this, [this, files] { emit activationRequested(files); }, Qt::QueuedConnection);
}

} // namespace vevez

#include "singleinstance.h"

#include "core/logging.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace vevez {
namespace {
constexpr quint32 kMagic = 0x56455645; // "VEVE"
constexpr char kAck = 'K';
// A request larger than this is not ours: do not let a stray client make us buffer it.
constexpr quint32 kMaxRequestBytes = 4 * 1024 * 1024;
} // namespace

SingleInstance::SingleInstance(const QString& homeFolder, QObject* parent)
    : QObject(parent), mName(ServerName(homeFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName(const QString& homeFolder)
{
    const QByteArray key = QDir::cleanPath(QDir(homeFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("vevez-") + QString::fromLatin1(hash.left(20));
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(mName);
    if (!socket.waitForConnected(timeoutMs))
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
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Only an acknowledgement proves that a live instance took the files; without one
    // this process carries on as the running instance.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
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
        // Nobody answered handOver(), so a socket file that is still there is stale.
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
    emit activationRequested(files);
}

} // namespace vevez

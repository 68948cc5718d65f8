/*
 * Accepts handover connections and keeps a record for each accepted peer: its socket, a message
 * parser and a single-shot deadline. Incoming data, disconnection and the timer all lead to read
 * or drop. read acknowledges a complete message, hangs up and emits the paths. drop aborts. Both
 * go through release, which unhooks the socket so no later signal reaches a deleted record.
 */
#include "platform/InstanceServer.h"

#include "platform/InstanceMessage.h"
#include "platform/PeerCredentials.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

// The deadline's timer belongs to the socket, which outlives the peer's
// record until the event loop deletes it.
class InstanceServer::Peer {
public:
    explicit Peer(QLocalSocket* socket) : socket(socket), deadline(new QTimer(socket)) {}
    QLocalSocket* socket;
    InstanceMessage message;
    QTimer* deadline;
};

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer()
{
    for (Peer* peer : std::as_const(peers_))
        delete peer;
}

QString InstanceServer::nameFor(const QString& folder)
{
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(folder).absolutePath());
    // The name takes the first 32 hex digits of the hash after the effective user id, as in
    // tolvane-1000-<hex>, so each user gets names of their own.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tolvane-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
}

bool InstanceServer::listen(const QString& name)
{
    return server_->listen(name);
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Beyond kMaxPeers open peers, or from another user, the connection is aborted and its
        // socket deleted later.
        if (peers_.size() >= kMaxPeers || !PeerCredentials::isSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* peer = new Peer(socket);
        peers_.append(peer);
        peer->deadline->setSingleShot(true);
        connect(peer->deadline, &QTimer::timeout, this, [this, peer] { drop(peer); });
        connect(socket, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        connect(socket, &QLocalSocket::disconnected, this, [this, peer] { drop(peer); });
        peer->deadline->start(deadlineMs_);
        // Reads at once, as data may have arrived before readyRead was connected.
        read(peer);
    }
}

void InstanceServer::read(Peer* peer)
{
    const InstanceMessage::State state = peer->message.feed(peer->socket->readAll());
    if (state == InstanceMessage::State::Incomplete)
        return;
    if (state == InstanceMessage::State::Invalid) {
        drop(peer);
        return;
    }
    const QStringList paths = peer->message.paths();
    QLocalSocket* socket = release(peer);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(&InstanceMessage::kTaken, 1);
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
    emit received(paths);
}

void InstanceServer::drop(Peer* peer)
{
    // A peer can reach drop more than once, by its timer and by disconnection. This test keeps an
    // already released record from being touched.
    if (!peers_.contains(peer))
        return;
    QLocalSocket* socket = release(peer);
    socket->abort();
    socket->deleteLater();
}

QLocalSocket* InstanceServer::release(Peer* peer)
{
    peers_.removeOne(peer);
    QLocalSocket* socket = peer->socket;
    peer->deadline->stop();
    delete peer;
    socket->disconnect(this);
    return socket;
}

#include "HostileHttpServer.h"

#include <QHostAddress>

namespace {
constexpr qint64 kFloodBlock = 64 * 1024;
constexpr std::chrono::milliseconds kTrickleInterval{200};
}

HostileHttpServer::HostileHttpServer(Mode mode) : mode_(mode)
{
    tick_.setInterval(kTrickleInterval);
    connect(&tick_, &QTimer::timeout, this, &HostileHttpServer::sendMore);
    connect(&server_, &QTcpServer::newConnection, this, &HostileHttpServer::onClient);
}

bool HostileHttpServer::listen()
{
    // No port is given, so the system picks a free one, and baseUrl reads it back.
    return server_.listen(QHostAddress(QStringLiteral("127.0.0.1")));
}

QUrl HostileHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void HostileHttpServer::onClient()
{
    // A later connection replaces this one, and the earlier socket is then no longer fed.
    client_ = server_.nextPendingConnection();
    connect(client_, &QTcpSocket::readyRead, this, &HostileHttpServer::answer);
}

// The trickle announces a long body; the flood announces none and so ends
// only when the connection does.
void HostileHttpServer::answer()
{
    // The request is read and thrown away; its content never changes the answer.
    client_->readAll();
    if (mode_ == Mode::Trickle) {
        client_->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000000\r\n\r\n");
        tick_.start();
    } else {
        client_->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        connect(client_, &QTcpSocket::bytesWritten, this, &HostileHttpServer::sendMore);
    }
    sendMore();
}

void HostileHttpServer::sendMore()
{
    // client_ becomes null once the socket is deleted, so late ticks and signals do nothing.
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState)
        return;
    if (mode_ == Mode::Trickle) {
        client_->write("e");
        ++bodyBytesSent_;
    } else if (client_->bytesToWrite() < kFloodBlock) {
        client_->write(QByteArray(kFloodBlock, 'f'));
        bodyBytesSent_ += kFloodBlock;
    }
}

/*
 * Serves canned HTTP/1.1 answers for tests. setPage and setRedirect store whole responses in
 * answers_, keyed by request path. Each accepted connection waits for its request line, then gets
 * the answer for that path (query dropped) or a default empty page, and is closed.
 */
#include "PageServer.h"

#include <QTcpSocket>

namespace {
QByteArray pageAnswer(const QByteArray& html)
{
    // Connection: close matches the one-request-per-connection serving, and Content-Length is the
    // byte size of html.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: "
        + QByteArray::number(html.size()) + "\r\n\r\n" + html;
}
}

PageServer::PageServer(const QHostAddress& address)
{
    // No port is given, so the system picks a free one. baseUrl reports it, and callers check
    // isListening.
    listen(address);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection())
            serve(socket);
    });
}

QUrl PageServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(serverAddress().toString()).arg(serverPort()));
}

void PageServer::setPage(const QByteArray& path, const QByteArray& html)
{
    answers_.insert(path, pageAnswer(html));
}

void PageServer::setRedirect(const QByteArray& path, const QByteArray& location)
{
    answers_.insert(path, "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// One request per connection; the request line is all that matters.
void PageServer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine())
            return;
        // "GET /case?x=1 HTTP/1.1" gives "/case?x=1" here and "/case" on the next line. A line
        // without a second field gives an empty path and so the default page.
        const QByteArray target = socket->readLine().split(' ').value(1);
        socket->write(answerFor(target.split('?').constFirst()));
        socket->disconnectFromHost();
    });
}

QByteArray PageServer::answerFor(const QByteArray& path) const
{
    return answers_.value(path, pageAnswer("<!DOCTYPE html><title>empty</title>"));
}

#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

// A small web server for pages written by a test: each path answers with
// a fixed page or a redirect; any other path gets an empty page.
class PageServer : public QTcpServer {
public:
    explicit PageServer(const QHostAddress& address);

    QUrl baseUrl() const;
    void setPage(const QByteArray& path, const QByteArray& html);
    void setRedirect(const QByteArray& path, const QByteArray& location);

private:
    void serve(QTcpSocket* socket);
    QByteArray answerFor(const QByteArray& path) const;

    QHash<QByteArray, QByteArray> answers_;
};

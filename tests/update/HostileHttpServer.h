#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// An HTTP server that answers every request with a 200 whose body never
// ends: one byte a tick, or 64 KiB blocks as fast as the client takes them.
class HostileHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode { Trickle, Flood };
    Q_ENUM(Mode)

    explicit HostileHttpServer(Mode mode);

    bool listen();
    QUrl baseUrl() const;
    qint64 bodyBytesSent() const { return bodyBytesSent_; }

private:
    void onClient();
    void answer();
    void sendMore();

    Mode mode_;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QTimer tick_;
    qint64 bodyBytesSent_ = 0;
};

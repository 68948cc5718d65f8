#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

// An FTP server of the test's own, one session at a time, that answers each
// command with the text set for its verb. Its passive data port lies above
// 50000, and a decoy listens on the same port of 127.0.0.2 to catch a
// client that follows the address a 227 reply names.
class ScriptedFtpServer : public QObject {
    Q_OBJECT
public:
    ScriptedFtpServer();

    bool listen();
    QString url(const QString& path) const;
    quint16 dataPort() const { return dataServer_.serverPort(); }

    // Sent as soon as a client connects.
    QByteArray greeting = "220 Scripted server ready\r\n";
    // Reply text by verb; "%PASV%" stands for "(h1,h2,h3,h4,p1,p2)". A RETR
    // answered with a 150 line sends the body over the data connection,
    // closes it and then sends transferEnd.
    QHash<QByteArray, QByteArray> replies;
    QByteArray body;
    // The address the 227 reply names.
    QByteArray namedAddress = "127.0.0.1";
    // Sent on the control connection once the body has gone.
    QByteArray transferEnd = "226 Transfer complete\r\n";
    // Each reply goes out in two pieces, the second a moment later.
    bool splitReplies = false;
    // After this verb the server drops the control connection.
    QByteArray dropOn;
    // Sent on the control connection at every tick from the client's
    // arrival on, for ever.
    QByteArray trickle;
    std::chrono::milliseconds tickInterval{250};
    // How the body goes: whole, one byte a tick, or 64 KiB blocks without end;
    // the last two never close the data connection.
    enum class BodyMode { Whole, Trickle, Endless };
    BodyMode bodyMode = BodyMode::Whole;

    QStringList commands() const { return commands_; }
    int decoyConnections() const { return decoyConnections_; }

private:
    void onClient();
    void onCommandData();
    void answer(const QByteArray& line);
    void sendReply(const QByteArray& reply);
    void sendNextPiece();
    void sendBodyWhenConnected();
    void onTick();
    void keepFlooding();
    QByteArray passiveAddress() const;

    QTcpServer controlServer_;
    QTcpServer dataServer_;
    QTcpServer decoyServer_;
    QPointer<QTcpSocket> control_;
    QPointer<QTcpSocket> data_;
    QByteArray pending_;
    QStringList commands_;
    QList<QByteArray> pieces_;
    QTimer pieceTimer_;
    QTimer tickTimer_;
    qsizetype bodySent_ = 0;
    bool bodyRequested_ = false;
    int decoyConnections_ = 0;
};

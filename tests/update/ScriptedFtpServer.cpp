#include "ScriptedFtpServer.h"

#include <QHostAddress>
#include <QTimer>

namespace {
constexpr quint16 kFirstDataPort = 50001;
constexpr std::chrono::milliseconds kPieceDelay{30};
constexpr qsizetype kFloodBlock = 64 * 1024;
}

ScriptedFtpServer::ScriptedFtpServer()
{
    // SIZE is absent, so its answer is computed from the body unless the test adds its own.
    replies = {
        {"USER", "331 Password please\r\n"},
        {"PASS", "230 Logged in\r\n"},
        {"TYPE", "200 Binary it is\r\n"},
        {"PASV", "227 Entering Passive Mode %PASV%\r\n"},
        {"RETR", "150 Here it comes\r\n"},
        {"QUIT", "221 Goodbye\r\n"},
    };
    pieceTimer_.setInterval(kPieceDelay);
    connect(&pieceTimer_, &QTimer::timeout, this, &ScriptedFtpServer::sendNextPiece);
    connect(&tickTimer_, &QTimer::timeout, this, &ScriptedFtpServer::onTick);
    connect(&controlServer_, &QTcpServer::newConnection, this, &ScriptedFtpServer::onClient);
    // The data connection may arrive before or after RETR, so both paths try to start the body.
    connect(&dataServer_, &QTcpServer::newConnection, this, [this] {
        data_ = dataServer_.nextPendingConnection();
        sendBodyWhenConnected();
    });
    connect(&decoyServer_, &QTcpServer::newConnection, this, [this] {
        ++decoyConnections_;
        // Decoy connections are counted and closed at once.
        delete decoyServer_.nextPendingConnection();
    });
}

bool ScriptedFtpServer::listen()
{
    if (!controlServer_.listen(QHostAddress(QStringLiteral("127.0.0.1"))))
        return false;
    for (quint16 port = kFirstDataPort; port < 60000; ++port) {
        if (!dataServer_.listen(QHostAddress(QStringLiteral("127.0.0.1")), port))
            continue;
        if (decoyServer_.listen(QHostAddress(QStringLiteral("127.0.0.2")), port))
            return true;
        dataServer_.close();
    }
    return false;
}

QString ScriptedFtpServer::url(const QString& path) const
{
    return QStringLiteral("ftp://127.0.0.1:%1%2").arg(controlServer_.serverPort()).arg(path);
}

void ScriptedFtpServer::onClient()
{
    control_ = controlServer_.nextPendingConnection();
    // State left by an earlier control connection is cleared so each client starts fresh.
    pending_.clear();
    bodyRequested_ = false;
    connect(control_, &QTcpSocket::readyRead, this, &ScriptedFtpServer::onCommandData);
    sendReply(greeting);
    tickTimer_.start(tickInterval);
}

void ScriptedFtpServer::onTick()
{
    if (control_ && !trickle.isEmpty())
        control_->write(trickle);
    // After the first byte, each tick sends one more, until the whole body is out.
    if (data_ && bodyMode == BodyMode::Trickle && bodySent_ > 0 && bodySent_ < body.size())
        data_->write(body.mid(bodySent_++, 1));
}

// Refills the socket whenever it has sent most of what it held.
void ScriptedFtpServer::keepFlooding()
{
    if (data_ && data_->bytesToWrite() < kFloodBlock)
        data_->write(QByteArray(kFloodBlock, 'f'));
}

void ScriptedFtpServer::onCommandData()
{
    pending_ += control_->readAll();
    qsizetype end = 0;
    // answer may drop and null control_, so the loop rechecks it before each line.
    while (control_ && (end = pending_.indexOf("\r\n")) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 2);
        commands_.append(QString::fromLatin1(line));
        answer(line);
    }
}

void ScriptedFtpServer::answer(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    // The connection is aborted before any reply, so the client sees it close mid-command.
    if (!dropOn.isEmpty() && verb == dropOn) {
        control_->abort();
        control_->deleteLater();
        control_ = nullptr;
        return;
    }
    // A verb with no reply gives an empty reply, and nothing is written.
    QByteArray reply = verb == "SIZE" && !replies.contains(verb) ? "213 " + QByteArray::number(body.size()) + "\r\n"
                                                                  : replies.value(verb);
    sendReply(reply.replace("%PASV%", passiveAddress()));
    if (verb == "RETR" && reply.startsWith("150")) {
        bodyRequested_ = true;
        sendBodyWhenConnected();
    }
    // With split replies, the pieces may still be queued, so the connection is not closed.
    if (verb == "QUIT" && !splitReplies && !reply.isEmpty())
        control_->disconnectFromHost();
}

// Split replies go out one piece per tick, in order.
void ScriptedFtpServer::sendReply(const QByteArray& reply)
{
    // A reply is cut in two at its midpoint: "221 Goodbye\r\n", 13 bytes, becomes "221 Go" and
    // "odbye\r\n", sent on separate ticks 30 ms apart.
    if (!splitReplies || reply.size() < 2) {
        control_->write(reply);
        return;
    }
    const qsizetype half = reply.size() / 2;
    pieces_ << reply.left(half) << reply.mid(half);
    if (!pieceTimer_.isActive())
        pieceTimer_.start();
}

void ScriptedFtpServer::sendNextPiece()
{
    // The timer stops itself once the queue is empty or the control connection is gone.
    if (pieces_.isEmpty() || !control_) {
        pieceTimer_.stop();
        return;
    }
    control_->write(pieces_.takeFirst());
}

void ScriptedFtpServer::sendBodyWhenConnected()
{
    if (!bodyRequested_ || !data_ || !control_)
        return;
    // Clearing the flag makes each RETR start the body at most once.
    bodyRequested_ = false;
    if (bodyMode == BodyMode::Trickle) {
        data_->write(body.left(1));
        bodySent_ = 1;
        return;
    }
    if (bodyMode == BodyMode::Endless) {
        connect(data_, &QTcpSocket::bytesWritten, this, &ScriptedFtpServer::keepFlooding);
        keepFlooding();
        return;
    }
    // A plain body is written whole, the data connection closes, and the transfer-end reply
    // follows on control.
    data_->write(body);
    data_->disconnectFromHost();
    sendReply(transferEnd);
}

QByteArray ScriptedFtpServer::passiveAddress() const
{
    const quint16 port = dataPort();
    // The address's dots become commas, and the port is split into high and low bytes: port 50001
    // gives 195 and 81, since 195·256 + 81 = 50001.
    return "(" + QByteArray(namedAddress).replace('.', ',') + ',' + QByteArray::number(port / 256) + ','
        + QByteArray::number(port % 256) + ')';
}

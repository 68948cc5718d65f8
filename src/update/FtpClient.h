#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QSaveFile;

// The anonymous FTP client that fetches update files: one control and one
// data connection, driven entirely by socket events. A download ends with
// finished(), from which on the client takes the next one.
// The file is written beside the local path and takes its place only when
// the whole download succeeded.
class FtpClient : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString host;
        quint16 port = 21;
        QString path;
    };

    struct PassiveAddress {
        QString host;
        quint16 port = 0;
    };

    // Every wait of a download ends: the dialogue before the transfer and
    // the one after it each have a deadline, the transfer a minimum rate.
    struct Limits {
        std::chrono::milliseconds dialogueDeadline{30000};
        // The transfer fails when fewer than minimumBytes arrive in a window.
        std::chrono::milliseconds rateWindow{30000};
        qint64 minimumBytes = 1000;
        qint64 largestFile = qint64(512) * 1024 * 1024;
    };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    void setPassword(const QString& password) { password_ = password; }
    void setLimits(const Limits& limits) { limits_ = limits; }
    // Ends a running download at once, without finished().
    void abort();

    // "ftp://host/path", optionally "ftp://host:port/path"; nothing for any
    // other text, or when no "/" follows the host.
    static std::optional<Target> parseUrl(const QString& url);
    // The address and port of a "227" line; nothing when it is malformed.
    static std::optional<PassiveAddress> parsePassiveReply(const QString& line);

    // Starts fetching url into localFile and returns at once. False, with
    // nothing started, for a URL parseUrl refuses or while a download runs.
    bool download(const QString& url, const QString& localFile);

signals:
    void progress(const QString& text);
    void finished(bool ok, const QString& reason);

private:
    enum class State { Idle, LoggingIn, LoggedIn, Transferring, Draining };

    void onControlConnected();
    void onControlReadyRead();
    void onControlDisconnected();
    void onDataReadyRead();
    void onDataDisconnected();

    void handleReplyLine(const QString& line);
    void trackCompletion(const QString& line);
    // shownAs stands for the command in failure messages.
    void sendCommand(const QString& command, const QString& shownAs = QString());
    void openDataConnection(const QString& passiveLine);
    void saveDataBlock();
    void endDataTransfer();
    bool exceedsLimit(qint64 size);
    void checkRate();
    void onDeadline();
    void succeed();
    void fail(const QString& reason);
    void stop();

    QTcpSocket control_;
    QTcpSocket data_;
    std::unique_ptr<QSaveFile> localFile_;
    Limits limits_;
    QTimer deadlineTimer_;
    QTimer rateTimer_;
    qint64 bytesInWindow_ = 0;
    // The size the server reported for this download, if it did.
    std::optional<qint64> announcedSize_;
    QString password_;
    QString remotePath_;
    QString localPath_;
    QByteArray partialLine_;
    // Commands sent and still waiting for their final reply, oldest first.
    QStringList awaitingReply_;
    bool greeted_ = false;
    State state_ = State::Idle;
    qint64 bytesGotten_ = 0;
    // Kept from the previous download when the server reports no size.
    qint64 fileSize_ = 0;
};

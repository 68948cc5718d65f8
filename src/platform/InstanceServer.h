#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The running Tolvane's ear for later starts over the same log folder. It
// listens on a socket in the abstract namespace (no file, so no disk space
// and nothing left behind), named after the user and the folder. Peers of
// another user are hung up on at once; a peer gets a few seconds for its
// whole message, and reading never waits, so a slow or hostile peer never
// holds up the window.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPeers = 8;
    static constexpr int kDefaultDeadlineMs = 3000;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // The socket name for a log folder: user id and a hash of the folder's
    // canonical path.
    static QString nameFor(const QString& folder);

    // False when the name is taken: then later starts cannot reach this one.
    bool listen(const QString& name);
    void setDeadline(int milliseconds) { deadlineMs_ = milliseconds; }

signals:
    // A peer's complete message, already acknowledged to the peer.
    void received(const QStringList& paths);

private:
    class Peer;

    void accept();
    void read(Peer* peer);
    void drop(Peer* peer);
    // Forgets the peer and hands back its socket, unhooked from this server.
    QLocalSocket* release(Peer* peer);

    QLocalServer* server_;
    QList<Peer*> peers_;
    int deadlineMs_ = kDefaultDeadlineMs;
};

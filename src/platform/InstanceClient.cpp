/*
 * Connects to the running instance, checks the peer's user, writes the encoded paths and waits for
 * a one-byte reply. Everything runs against one deadline started on entry, so each wait gets only
 * what remains of it.
 */
#include "platform/InstanceClient.h"

#include "platform/InstanceMessage.h"
#include "platform/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

bool InstanceClient::handOver(const QString& name, const QStringList& paths, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    // Whoever sits on the name must be this user, or the paths would go to
    // a stranger.
    if (!PeerCredentials::isSameUser(socket.socketDescriptor()))
        return false;
    socket.write(InstanceMessage::encode(paths));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // Only the exact byte kTaken counts as the paths taken.
    return socket.read(1) == QByteArray(1, InstanceMessage::kTaken);
}

/*
 * Compares the peer uid that SO_PEERCRED reports for a connected socket with this process's
 * effective uid.
 */
#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

bool PeerCredentials::isSameUser(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

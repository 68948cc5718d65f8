#pragma once

#include <QtGlobal>

// Who is at the other end of a local socket. A socket in the abstract
// namespace has no file permissions to keep other users out, so both ends
// ask the kernel who the peer is before they trust a word of it.
class PeerCredentials {
public:
    // True when the connected local socket's peer runs as this process's
    // effective user; false for another user or a descriptor that is no
    // connected local socket.
    static bool isSameUser(qintptr descriptor);
};

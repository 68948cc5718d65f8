#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// What a second start tells the running one: the absolute paths it was
// given, none to only bring the window to the front. On the wire: "TLV1",
// the number of paths, then each path as its length and its UTF-8 bytes,
// the numbers as 32-bit big-endian. Both numbers are bounded, so a peer
// cannot make the reader hold more than about 40 MB.
class InstanceMessage {
public:
    static constexpr quint32 kMaxPaths = 10000;
    static constexpr quint32 kMaxPathBytes = 4096;
    // The running instance's one-byte answer once it took a message.
    static constexpr char kTaken = 'K';

    enum class State { Incomplete, Complete, Invalid };

    // The message for the paths; paths beyond the bounds are left out, as
    // the list could not take them anyway.
    static QByteArray encode(const QStringList& paths);

    // Takes the next bytes from the peer. Anything that is not a message
    // (wrong start, numbers out of bounds, a path that is not absolute
    // UTF-8, bytes after the end) makes the message invalid for good.
    State feed(QByteArrayView bytes);
    State state() const { return state_; }
    const QStringList& paths() const { return paths_; }

private:
    State parse();
    bool takePath();

    QByteArray buffer_;
    qsizetype position_ = 0;
    bool headerRead_ = false;
    quint32 count_ = 0;
    QStringList paths_;
    State state_ = State::Incomplete;
};

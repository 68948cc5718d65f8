/*
 * Writes and reads the handover message in pieces. encode drops empty and overlong paths, and any
 * beyond kMaxPaths. feed appends new bytes, runs parse, then removes the consumed prefix so that
 * position_ restarts at 0. parse reads the header once, then takes whole paths as they arrive,
 * resuming across calls. A final state stays final.
 */
#include "platform/InstanceMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {
constexpr QByteArrayView kMagic = "TLV1";
constexpr qsizetype kNumberBytes = 4;

void appendNumber(QByteArray& bytes, quint32 value)
{
    char encoded[kNumberBytes];
    qToBigEndian(value, encoded);
    bytes.append(encoded, kNumberBytes);
}

quint32 numberAt(const QByteArray& bytes, qsizetype position)
{
    return qFromBigEndian<quint32>(bytes.constData() + position);
}
}

QByteArray InstanceMessage::encode(const QStringList& paths)
{
    QList<QByteArray> kept;
    for (const QString& path : paths) {
        QByteArray utf8 = path.toUtf8();
        // Bounds are in UTF-8 bytes, the unit the reader checks: 3000 two-byte characters make
        // 6000 bytes, and that path is left out.
        if (!utf8.isEmpty() && quint32(utf8.size()) <= kMaxPathBytes && kept.size() < qsizetype(kMaxPaths))
            kept.append(std::move(utf8));
    }
    QByteArray bytes(kMagic.data(), kMagic.size());
    appendNumber(bytes, quint32(kept.size()));
    for (const QByteArray& path : kept) {
        appendNumber(bytes, quint32(path.size()));
        bytes.append(path);
    }
    return bytes;
}

InstanceMessage::State InstanceMessage::feed(QByteArrayView bytes)
{
    if (state_ != State::Incomplete) {
        if (!bytes.isEmpty())
            state_ = State::Invalid;
        return state_;
    }
    buffer_.append(bytes.data(), bytes.size());
    state_ = parse();
    buffer_.remove(0, position_);
    position_ = 0;
    // Leftover bytes after the last path mean the peer sent more than one message.
    if (state_ == State::Complete && !buffer_.isEmpty())
        state_ = State::Invalid;
    return state_;
}

InstanceMessage::State InstanceMessage::parse()
{
    if (!headerRead_) {
        const qsizetype header = kMagic.size() + kNumberBytes;
        // Garbage is turned away at its first byte.
        const qsizetype known = qMin(kMagic.size(), buffer_.size());
        // Compares only as many magic bytes as have arrived. "TX" is refused after two bytes,
        // while "TL" waits for more.
        if (QByteArrayView(buffer_).first(known) != kMagic.first(known))
            return State::Invalid;
        if (buffer_.size() < header)
            return State::Incomplete;
        count_ = numberAt(buffer_, kMagic.size());
        if (count_ > kMaxPaths)
            return State::Invalid;
        headerRead_ = true;
        position_ = header;
    }
    while (quint32(paths_.size()) < count_) {
        if (buffer_.size() - position_ < kNumberBytes)
            return State::Incomplete;
        const quint32 length = numberAt(buffer_, position_);
        if (length == 0 || length > kMaxPathBytes)
            return State::Invalid;
        // Waits for the whole path before taking it, so takePath always finds length bytes after
        // the prefix.
        if (buffer_.size() - position_ - kNumberBytes < qsizetype(length))
            return State::Incomplete;
        if (!takePath())
            return State::Invalid;
    }
    return State::Complete;
}

bool InstanceMessage::takePath()
{
    const quint32 length = numberAt(buffer_, position_);
    const QByteArrayView utf8(buffer_.constData() + position_ + kNumberBytes, length);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder(utf8);
    if (decoder.hasError() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    paths_.append(path);
    position_ += kNumberBytes + length;
    return true;
}

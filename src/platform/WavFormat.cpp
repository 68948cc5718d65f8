/*
 * Reads a WAV file's RIFF preamble and walks its chunks to fill a WavFormat, without reading any
 * samples. read checks the 12-byte RIFF/WAVE preamble and then steps from one chunk header to the
 * next. Each "fmt " chunk goes through readFormatChunk, which fills in the sample layout and
 * refuses what cannot be read. The first "data" chunk ends the walk with the offset and
 * whole-frame size of the samples. Every refusal passes its reason through fail.
 */
#include "platform/WavFormat.h"

#include <QFile>
#include <QtEndian>

namespace {
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
// In the extensible form the real format tag sits at byte 24 of the chunk, at the start of its
// sub-format identifier.
constexpr quint16 kFormatExtensible = 0xFFFE;
constexpr int kCanonicalHeaderBytes = 44;
constexpr int kMaxChannels = 8;
// The part of the extensible sub-format identifier after its format tag.
const QByteArray kSubFormatTail = QByteArray::fromHex("000000001000800000aa00389b71");

quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Stores the reason only when the caller asked for one, and returns false so that a check can fail
// in one statement.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool supportedSize(WavFormat::Samples samples, int bits)
{
    if (samples == WavFormat::Samples::Float)
        return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads tag, channels, rate, block size and bits at their fixed little-endian offsets 0, 2, 4, 12
// and 14. Requiring at least one channel and a supported sample size keeps bytesPerFrame above
// zero, which read divides by. Example: 2 channels of 16 bits make 4 bytes per frame, so the block
// size must be 4.
bool readFormatChunk(const QByteArray& chunk, WavFormat& format, QString* error)
{
    if (chunk.size() < 16)
        return fail(error, QStringLiteral("its format chunk is too short"));
    quint16 tag = le16(chunk, 0);
    format.channels = le16(chunk, 2);
    format.sampleRate = int(le32(chunk, 4));
    const quint16 blockAlign = le16(chunk, 12);
    format.bitsPerSample = le16(chunk, 14);
    if (tag == kFormatExtensible) {
        // Bytes 26 to 39 must equal kSubFormatTail, which leaves only the two tag bytes at 24 to
        // choose between PCM and float.
        if (chunk.size() < 40 || chunk.mid(26, 14) != kSubFormatTail)
            return fail(error, QStringLiteral("its extensible format names no PCM or float samples"));
        format.extensible = true;
        tag = le16(chunk, 24);
    }
    if (tag != kFormatPcm && tag != kFormatFloat)
        return fail(error, QStringLiteral("it holds compressed audio (format %1), not PCM").arg(tag));
    format.samples = tag == kFormatFloat ? WavFormat::Samples::Float : WavFormat::Samples::Integer;
    if (!supportedSize(format.samples, format.bitsPerSample))
        return fail(error, QStringLiteral("its samples have %1 bits").arg(format.bitsPerSample));
    if (format.channels < 1 || format.channels > kMaxChannels || format.sampleRate <= 0)
        return fail(error, QStringLiteral("it declares %1 channels at %2 Hz").arg(format.channels).arg(format.sampleRate));
    if (blockAlign != format.bytesPerFrame())
        return fail(error, QStringLiteral("its block size does not match its sample format"));
    return true;
}
}

bool WavFormat::isCanonical16Bit() const
{
    return samples == Samples::Integer && bitsPerSample == 16 && !extensible && dataOffset == kCanonicalHeaderBytes;
}

std::optional<WavFormat> WavFormat::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    WavFormat format;
    format.fileSize = file.size();
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        fail(error, QStringLiteral("it is not a RIFF/WAVE file"));
        return std::nullopt;
    }
    bool haveFormat = false;
    while (true) {
        const QByteArray header = file.read(8);
        if (header.size() < 8) {
            fail(error, haveFormat ? QStringLiteral("it has no data chunk") : QStringLiteral("it has no format chunk"));
            return std::nullopt;
        }
        const QByteArray id = header.left(4);
        // Held as qint64 so that 0xFFFFFFFF compares as itself and body + length cannot wrap.
        const qint64 length = le32(header, 4);
        const qint64 body = file.pos();
        if (id == "data") {
            if (!haveFormat) {
                fail(error, QStringLiteral("its data come before its format chunk"));
                return std::nullopt;
            }
            format.dataOffset = body;
            // A recorder that never finished its file leaves 0 or 0xFFFFFFFF
            // there; a cut file claims more than it holds. Its samples then
            // run to the end of the file.
            const qint64 available = format.fileSize - body;
            // Example: 2-channel 16-bit audio with 1003 bytes left and a declared size of 0 gives
            // bytes 1003 and dataBytes 1000; the 3 bytes of a partial frame are dropped.
            format.sizeDeclared = length != 0 && length != 0xFFFFFFFF && length <= available;
            const qint64 bytes = format.sizeDeclared ? length : available;
            format.dataBytes = bytes - bytes % format.bytesPerFrame();
            return format;
        }
        if (id == "fmt ") {
            // At most 64 bytes are read, which covers the 40 the extensible form needs; the seek
            // below still skips the chunk by its declared length.
            if (!readFormatChunk(file.read(qMin<qint64>(length, 64)), format, error))
                return std::nullopt;
            haveFormat = true;
        }
        // Chunks are padded to an even length.
        file.seek(body + length + (length & 1));
    }
}

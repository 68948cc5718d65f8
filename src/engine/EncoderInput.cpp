/*
 * Turns a WAV into the file an encoder reads. Each prepare method first reads the format, which
 * also records the source's length, then uses the WAV as it is or makes a file in the job folder.
 * On any failure the partly made file is removed where it is a copy, the reason is kept through
 * fail, and false is returned for error() to explain.
 */
#include "engine/EncoderInput.h"

#include "engine/FileMessages.h"
#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "platform/FileClone.h"
#include "platform/PcmConverter.h"
#include "platform/WavFormat.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Writes bytes at a position of a file of the program's own.
bool patch(const QString& path, qint64 at, const QByteArray& bytes, QString* error)
{
    // ReadWrite keeps the existing bytes. Open, seek, a full write and flush must each succeed, or
    // the file's error text becomes the reason.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(at) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Four bytes, least significant first, as WAV size fields are stored: 1000 gives E8 03 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
}

// Returns false, so that callers can end with return fail(...).
bool EncoderInput::fail(const QString& reason)
{
    error_ = reason;
    return false;
}

bool EncoderInput::readFormat(const QString& wavPath, WavFormat& format)
{
    QString reason;
    const std::optional<WavFormat> read = WavFormat::read(wavPath, &reason);
    if (!read)
        return fail(QStringLiteral("Cannot read ") + FileMessages::quoted(wavPath) + QStringLiteral(" as PCM audio: ") + reason);
    format = *read;
    // Set before any later step can fail, so sourceSeconds holds for every WAV whose format was
    // read.
    seconds_ = format.seconds();
    return true;
}

bool EncoderInput::prepareNtt(const QString& wavPath, bool ownWav, int channels, const JobFolder& job)
{
    WavFormat format;
    if (!readFormat(wavPath, format))
        return false;
    const QString target = job.file(wavPath, QStringLiteral(".raw"));
    // Any mismatch of sample form, rate or channels goes to conversion: a 48000 Hz stereo WAV in a
    // stereo run is converted.
    if (!(format.isCanonical16Bit() && format.sampleRate == kSampleRate && format.channels == channels))
        return convert(wavPath, format, channels, target);
    // The prefix kept is 44 bytes plus the data, and anything after it is cut off: 1,000,000 data
    // bytes keep 1,000,044.
    const qint64 bytes = kHeaderBytes + format.dataBytes;
    QString reason;
    // A WAV of the run's own becomes the input; the user's is copied.
    const bool made = ownWav ? std::rename(QFile::encodeName(wavPath).constData(), QFile::encodeName(target).constData()) == 0
                                   || (reason = QString::fromLocal8Bit(std::strerror(errno)), false)
                             : FileClone::copyPrefix(wavPath, target, bytes, &reason);
    // A renamed WAV is truncated to the kept size, and every target then has its first 44 bytes
    // zeroed. On failure only a copy is removed, since a renamed target is the run's own WAV.
    if (!made || (ownWav && !QFile::resize(target, bytes)) || !patch(target, 0, QByteArray(kHeaderBytes, '\0'), &reason)) {
        if (!ownWav)
            QFile::remove(target);
        return fail(QStringLiteral("Cannot prepare ") + FileMessages::quoted(wavPath) + QStringLiteral(" for the NTT encoder: ") + reason);
    }
    path_ = target;
    return true;
}

bool EncoderInput::convert(const QString& wavPath, const WavFormat& format, int channels, const QString& target)
{
    logLine_ = QStringLiteral("Converting ") + FileMessages::quoted(wavPath) + QStringLiteral(" to 16-bit ")
        + QString::number(kSampleRate) + QStringLiteral(" Hz ")
        + (channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo")) + QStringLiteral(" for NTT encoder");
    QFile raw(target);
    QString reason;
    // NewOnly makes the open fail on an existing target rather than overwrite it. The zero header
    // is written first, and the samples follow it.
    const bool converted = raw.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        && raw.write(QByteArray(kHeaderBytes, '\0')) == kHeaderBytes
        && PcmConverter(kSampleRate, channels).convert(wavPath, format, raw, &reason) && raw.flush();
    // The converter's reason comes first; without one, the file's own error text is read before
    // close clears it.
    if (reason.isEmpty())
        reason = raw.errorString();
    raw.close();
    if (!converted) {
        QFile::remove(target);
        return fail(QStringLiteral("Cannot convert ") + FileMessages::quoted(wavPath) + QStringLiteral(" for the NTT encoder: ") + reason);
    }
    path_ = target;
    return true;
}

// A WAV whose data chunk gives no usable size would reach the encoder as
// an empty or cut file: it gets a copy with the sizes filled in.
bool EncoderInput::prepareSoundVq(const QString& wavPath, const JobFolder& job)
{
    WavFormat format;
    if (!readFormat(wavPath, format))
        return false;
    // Declared sizes and a path a Windows program can open: the WAV is used in place and nothing
    // is made.
    if (format.sizeDeclared && JobFormats::windowsCanOpen(wavPath)) {
        path_ = wavPath;
        return true;
    }
    const QString target = job.file(wavPath, QStringLiteral(".wav"));
    const qint64 bytes = format.dataOffset + format.dataBytes;
    QString reason;
    // Declared: a hard link, or else a prefix copy. Otherwise the copy's RIFF size at byte 4 and
    // data size before the data are filled in: data at offset 44 with 1000 bytes copies 1044 bytes
    // and writes 1036 and 1000.
    const bool made = format.sizeDeclared ? QFile::link(wavPath, target) || FileClone::copyPrefix(wavPath, target, bytes, &reason)
                                          : FileClone::copyPrefix(wavPath, target, bytes, &reason)
            && patch(target, 4, le32(quint32(bytes - 8)), &reason)
            && patch(target, format.dataOffset - 4, le32(quint32(format.dataBytes)), &reason);
    if (!made) {
        // Removed whichever step failed, including a link or copy that was already made.
        QFile::remove(target);
        return fail(QStringLiteral("Cannot prepare ") + FileMessages::quoted(wavPath) + QStringLiteral(" for the SoundVQ encoder: ") + reason);
    }
    path_ = target;
    return true;
}

// Tolvane's own encoder reads every WAV layout, also one whose data chunk
// gives no usable size, with the same reader as the program.
bool EncoderInput::prepareOwn(const QString& wavPath)
{
    // Reading the format still records the length and turns away a file that cannot be read as
    // PCM.
    WavFormat format;
    if (!readFormat(wavPath, format))
        return false;
    path_ = wavPath;
    return true;
}

#pragma once

#include "platform/FileTime.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Turns a WAV file into the headerless ".raw" form the NTT encoder reads,
// in place: the file is renamed and its first 44 bytes zeroed, and put back
// afterwards. The saved bytes are also kept in a record on disk until the
// restore, so that after a crash the next start can give the user's WAV
// back byte for byte. The restored file keeps its modification time. Only
// one file is stripped at a time.
class WavHeaderStrip {
public:
    static constexpr int kHeaderBytes = 44;

    explicit WavHeaderStrip(QString recordFolder);

    // The ".raw" path, or empty when nothing was changed.
    QString StripWavHeader(const QString& wavPath);
    // The restored WAV's path, or empty on failure.
    QString RestoreWavHeader(const QString& rawPath);
    // Non-empty once a strip has succeeded.
    QString StrippedWavPath() const { return strippedWavPath_; }
    // Restores a file left stripped by an unclean end; its WAV path, or
    // empty when there was nothing to restore.
    QString recoverPending();

    static QString rawPathFor(const QString& wavPath);
    QString recordPath() const { return recordPath_; }

private:
    bool writeRecord(const QString& rawPath, const QString& wavPath) const;
    static bool writeAtStart(const QString& path, const QByteArray& bytes,
        const std::optional<FileTime>& modified = std::nullopt);

    QString recordPath_;
    QByteArray header_;
    // The WAV's own modification time, given back with its header.
    std::optional<FileTime> modified_;
    QString strippedWavPath_;
    QString pendingRawPath_;
};

#pragma once

#include <QString>

// Earlier versions stripped a WAV's header in place for the NTT encoder
// and kept the saved bytes in a record beside the log until the restore.
// A user may upgrade after such a version crashed: the next start gives
// that WAV back byte for byte, with its modification time.
class LegacyHeaderRecord {
public:
    static constexpr int kHeaderBytes = 44;

    explicit LegacyHeaderRecord(const QString& recordFolder);

    struct Outcome {
        // The WAV as it came back, or empty.
        QString restored;
        // The WAV the record named when it could not be given back.
        QString lost;
    };
    // Replays a record left by an unclean end, once: the record goes
    // whether or not the WAV could be given back.
    Outcome recover();
    QString recordPath() const { return recordPath_; }

private:
    QString recordPath_;
};

#pragma once

#include "engine/EncoderBackend.h"

// The SoundVQ batch encoder: a script in the entry's folder, WAV files as
// they are, and its progress in its window's title, which is read through
// the X display.
class SoundVqBackend : public EncoderBackend {
public:
    explicit SoundVqBackend(const RunOptions& options);

    QString program() const override;
    QString preparingLine() const override;
    bool prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const override;
    std::variant<Command, QString> command(const Job& job, const ActivityLog& log) const override;
    bool titleShowsProgress() const override { return titlesReadable_; }
    QString progressNote() const override;
    void cleanUp(const Job& job) const override;

private:
    // A session with only a Wayland display has no titles to read.
    bool titlesReadable_;
};

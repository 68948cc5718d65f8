#pragma once

#include "engine/EncoderBackend.h"

// The SoundVQ batch encoder: a script in the entry's folder, WAV files as
// they are, and its progress in its window's title.
class SoundVqBackend : public EncoderBackend {
public:
    using EncoderBackend::EncoderBackend;

    QString program() const override;
    QString preparingLine() const override;
    bool prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const override;
    std::variant<Command, QString> command(const Job& job, const ActivityLog& log) const override;
    bool titleShowsProgress() const override { return true; }
    int percentFromOutput(qint64, double) const override { return 0; }
    void cleanUp(const Job& job) const override;
};

#pragma once

#include "engine/EncoderBackend.h"

// The NTT encoder: a command line, bare PCM of its own to read, no
// progress of its own, and a readme left where it ran.
class NttBackend : public EncoderBackend {
public:
    using EncoderBackend::EncoderBackend;

    QString program() const override;
    QString preparingLine() const override;
    bool prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const override;
    std::variant<Command, QString> command(const Job& job, const ActivityLog& log) const override;
    bool titleShowsProgress() const override { return false; }
    void cleanUp(const Job& job) const override;
};

#pragma once

#include "engine/EncoderBackend.h"

// Tolvane's own encoder: a native program beside Tolvane that reads the
// WAV as it is, prints its progress, and removes its partial output when
// asked to end.
class OwnBackend : public EncoderBackend {
public:
    using EncoderBackend::EncoderBackend;

    QString program() const override;
    QString preparingLine() const override;
    bool prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const override;
    std::variant<Command, QString> command(const Job& job, const ActivityLog& log) const override;
    bool titleShowsProgress() const override { return false; }
    bool printsProgress() const override { return true; }
    // It writes them as UTF-8.
    bool tagsInWindows1252() const override { return false; }
    void stop(EncoderProcess& process) const override;
    void cleanUp(const Job&) const override {}
};

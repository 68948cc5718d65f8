#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

class ActivityLog;
class EncoderInput;
class EncoderProcess;
class JobFolder;
struct BatchEntry;
struct RunOptions;

// What one encoder asks of a file's pipeline: the input it reads, the job
// handed to it, its start, where its progress shows and what it leaves
// behind. A run has one, for the encoder it was started with.
class EncoderBackend {
public:
    // One file's part in it.
    struct Job {
        const BatchEntry& entry;
        bool fromMp3;
        const JobFolder& folder;
        const EncoderInput& input;
        QString output;
    };

    // How the encoder is started for one file.
    struct Command {
        QString program;
        QStringList arguments;
        // The arguments that are paths, which a Windows program gets in its
        // own form.
        QList<int> pathArguments;
        // The command line as the log shows it; empty when none is told.
        QString line;
        QString launchLine;
        // Its error lines are kept, to tell why it failed.
        bool keepOutput = false;
    };

    explicit EncoderBackend(const RunOptions& options) : options_(options) {}
    virtual ~EncoderBackend() = default;
    static std::unique_ptr<EncoderBackend> forRun(const RunOptions& options);

    // The program that runs; wine sets itself up on a Windows program's
    // first start.
    virtual QString program() const = 0;
    // The log's line before the input is prepared.
    virtual QString preparingLine() const = 0;
    // The file the encoder reads; runs off the user-interface thread.
    // ownWav: the WAV is a temporary file of the run.
    virtual bool prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const = 0;
    // Hands the job over as the encoder takes it; the reason when it
    // cannot.
    virtual std::variant<Command, QString> command(const Job& job, const ActivityLog& log) const = 0;
    // Whether the encoder's window title tells its progress; otherwise the
    // size of its output does.
    virtual bool titleShowsProgress() const = 0;
    // Whether the encoder prints its progress as "progress N" lines.
    virtual bool printsProgress() const { return false; }
    // Whether the encoder tells its percentage by itself, either way.
    bool showsPercent() const { return titleShowsProgress() || printsProgress(); }
    // How far an encoder that shows no progress has come, from the bytes
    // it wrote of a stream of the given length; at most 99 while it runs.
    virtual int percentFromOutput(qint64 bytes, double seconds) const;
    // Why the run's progress is only an estimate, for the log; empty when
    // the encoder tells it.
    virtual QString progressNote() const { return QString(); }
    // Whether the tags reach the VQF in Windows-1252, losing what it cannot
    // hold.
    virtual bool tagsInWindows1252() const { return true; }
    // Ends a running encoder for a cancel or the program's end.
    virtual void stop(EncoderProcess& process) const;
    // Removes what the encoder's job left besides its output.
    virtual void cleanUp(const Job& job) const = 0;

protected:
    const RunOptions& options_;
};

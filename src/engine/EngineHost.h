#pragma once

#include "engine/ConversionStep.h"
#include "engine/FileOutcome.h"
#include "engine/FileStatus.h"
#include "engine/RunProgress.h"
#include "platform/MessageIcon.h"

#include <QString>

struct RunOptions;

// What a conversion run tells whoever shows it: the main window, or the
// terminal of a run without one. The engine hands out data; what it looks
// like, and what follows a file or the run, is the host's to decide.
// `index` counts the run's files from 1, in list order.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    virtual void runStarted(const RunOptions& options) = 0;
    // A message the user must acknowledge.
    virtual void message(const QString& caption, const QString& text, MessageIcon icon) = 0;
    virtual void fileStep(int index, ConversionStep step) = 0;
    // A file's progress while it converts, 0 to 100.
    virtual void fileProgress(int index, int percent) = 0;
    virtual void fileFinished(int index, const FileOutcome& outcome) = 0;
    // What a run of one file at a time shows of the file in hand; over
    // when its decode or its encoder is.
    virtual void showStatus(const FileStatus& status) = 0;
    virtual void statusOver() = 0;
    // Where a run of several files at once stands.
    virtual void showRunProgress(const RunProgress& progress) = 0;
    // The run is over; its messages are in the message center.
    virtual void runEnded() = 0;
};

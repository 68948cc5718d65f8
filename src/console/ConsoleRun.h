#pragma once

#include "console/ConsoleHost.h"
#include "console/ConvertArguments.h"
#include "engine/RunOptions.h"

#include <QSet>
#include <QTextStream>

#include <optional>

class AppContext;

// A conversion without a window: the files and folders of the command line
// admitted as the list admits them, converted by the window's engine with
// its settings, verdicts and log, each file's result on a line of its own;
// the exit status comes from the files' outcomes.
class ConsoleRun {
public:
    // The exit status: every file converted, some not, bad usage or no
    // file, ended by a signal.
    enum Status { kConverted = 0, kNotAllConverted = 1, kBadUsage = 2, kInterrupted = 130 };

    ConsoleRun(AppContext& context, ConvertArguments arguments, QTextStream& out, QTextStream& err);

    int exec();

private:
    std::optional<RunOptions> runOptions();
    int admit(const RunOptions& options);
    void admitPath(const QString& path, const RunOptions& options);
    void admitFile(const QString& path, const RunOptions& options);
    void refuseNotUtf8(const QString& path);
    void recoverEarlierRun();
    int convert(const RunOptions& options);
    void showMessages();

    AppContext& context_;
    ConvertArguments arguments_;
    QTextStream& out_;
    QTextStream& err_;
    QSet<QString> listed_;
    QList<BatchEntry> entries_;
    int refused_ = 0;
    int leftOut_ = 0;
    ConsoleHost::Tally tally_;
    QStringList told_;
};

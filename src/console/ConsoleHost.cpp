/*
 * Reports a batch run on a text console. Per-file result lines go to out, while messages and
 * details go to err, and an optional progress line is redrawn in place on err. Any line that ends
 * in a newline is preceded by clearing the progress line with carriage returns, so the two never
 * share a row. Files are numbered from 1 into entries_, and a tally of outcomes feeds the "files
 * done" count.
 */
#include "console/ConsoleHost.h"

#include "platform/PathHelpers.h"

#include <string_view>

namespace {
constexpr std::string_view kControls = "\a\b\t\n\v\f\r";
constexpr std::string_view kLetters = "abtnvfr";

// One line per file whatever a name holds: control characters are written
// as ls -b writes them, and the backslash that starts them is doubled.
QString escaped(const QString& path)
{
    QString text;
    for (const QChar c : path) {
        const char16_t code = c.unicode();
        if (code == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (code < 0x20 || code == 0x7f) {
            const std::size_t at = kControls.find(char(code));
            // A tab becomes "\t", byte 0x01 becomes "\001" and 0x7f becomes "\177": three octal
            // digits, zero-padded.
            text += at != std::string_view::npos ? QStringLiteral("\\") + QLatin1Char(kLetters[at])
                                                 : QStringLiteral("\\%1").arg(int(code), 3, 8, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}
}

ConsoleHost::ConsoleHost(const QList<BatchEntry>& entries, QTextStream& out, QTextStream& err, bool progressLine,
    std::function<void()> runEnded)
    : entries_(entries), out_(out), err_(err), progressLine_(progressLine), runEnded_(std::move(runEnded))
{
}

void ConsoleHost::message(const QString& caption, const QString& text, MessageIcon)
{
    clearProgressLine();
    QString flat = text;
    // "\r\n" is replaced first; replacing "\n" alone would leave a stray carriage return that
    // sends the cursor back to the line start.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    err_ << "tolvane: " << caption << ": " << flat << Qt::endl;
}

void ConsoleHost::showStatus(const FileStatus& status)
{
    Q_UNUSED(status);
    showProgressLine();
}

void ConsoleHost::showRunProgress(const RunProgress& progress)
{
    runProgress_ = progress;
    runProgressKnown_ = true;
    showProgressLine();
}

void ConsoleHost::fileProgress(int index, int percent)
{
    percent_.insert(index, percent);
    showProgressLine();
}

void ConsoleHost::fileFinished(int index, const FileOutcome& outcome)
{
    // Removed before redrawing, so a finished file no longer keeps the progress line alive.
    percent_.remove(index);
    clearProgressLine();
    // Indices start at 1, hence the -1.
    const QString path = entries_[index - 1].path;
    const QString source = escaped(path);
    switch (outcome.kind) {
    case FileOutcome::Kind::Converted:
        ++tally_.converted;
        out_ << "converted: " << source << " -> " << escaped(PathHelpers::stripExtension(path)) << ".vqf" << Qt::endl;
        tellMore(outcome);
        break;
    case FileOutcome::Kind::Skipped:
        ++tally_.skipped;
        out_ << "skipped: " << source << Qt::endl;
        tellMore(outcome);
        break;
    case FileOutcome::Kind::Failed:
        ++tally_.failed;
        out_ << "failed: " << source << Qt::endl;
        tellMore(outcome);
        break;
    case FileOutcome::Kind::Cancelled:
        ++tally_.cancelled;
        out_ << "cancelled: " << source << Qt::endl;
        tellMore(outcome);
        break;
    }
    showProgressLine();
}

// What the file said besides what its result line says.
void ConsoleHost::tellMore(const FileOutcome& outcome)
{
    // The outcome text is only collected in told_; the details lines are what gets written, each
    // escaped.
    told_ << outcome.text;
    for (const QString& line : outcome.details)
        err_ << "tolvane: " << escaped(line) << Qt::endl;
}

void ConsoleHost::runEnded()
{
    clearProgressLine();
    runEnded_();
}

void ConsoleHost::showProgressLine()
{
    // Nothing shows unless the line is enabled and at least one file has reported a percentage.
    if (!progressLine_ || percent_.isEmpty())
        return;
    QString line;
    if (runProgressKnown_) {
        line = QString::number(runProgress_.percent) + QStringLiteral("% of the run");
        // Minutes round up: 61 seconds gives 2, and 60 gives 1.
        if (runProgress_.secondsLeft >= 0)
            line += QStringLiteral(", about ") + QString::number((runProgress_.secondsLeft + 59) / 60)
                + QStringLiteral(" min left");
    } else {
        // Without run-wide figures, the line shows the first file held in percent_.
        const int index = percent_.constBegin().key();
        line = PathHelpers::fileNameOf(entries_[index - 1].path) + QStringLiteral(": ")
            + QString::number(percent_.value(index)) + QLatin1Char('%');
    }
    const int done = tally_.converted + tally_.failed + tally_.skipped + tally_.cancelled;
    line += QStringLiteral(" (") + QString::number(done) + QStringLiteral(" of ") + QString::number(entries_.size())
        + QStringLiteral(" files done)");
    clearProgressLine();
    // No newline is written, so the next clear can erase the line with a carriage return.
    err_ << line << Qt::flush;
    lineWidth_ = int(line.size());
}

void ConsoleHost::clearProgressLine()
{
    if (lineWidth_ == 0)
        return;
    // Overwrites the old text with spaces and returns to the line start; lineWidth_ 0 means
    // nothing is on screen.
    err_ << '\r' << QString(lineWidth_, QLatin1Char(' ')) << '\r' << Qt::flush;
    lineWidth_ = 0;
}

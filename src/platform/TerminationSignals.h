#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (what logout, a service manager or a closed
// terminal send) delivered as a signal on the event loop, where the
// program can end as cleanly as when the user quits. Only one may exist;
// it gives the signals back as it found them.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // With Ends, SIGPIPE too: output read by a reader that went away
    // ("| head -1") ends a run as cleanly, where it would kill the program.
    enum class BrokenPipe { Kills, Ends };

    explicit TerminationSignals(BrokenPipe brokenPipe = BrokenPipe::Kills, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // From now on a write to a reader that went away fails instead of
    // killing the program, also while it ends (stdio's last flush).
    static void ignoreBrokenPipe();

signals:
    void received(int signalNumber);

private:
    static void handle(int signalNumber);
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

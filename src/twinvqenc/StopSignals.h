#pragma once

#include <csignal>

// SIGTERM, SIGINT, SIGHUP and SIGPIPE ask the encoding to stop: the handler
// only notes the signal, and the encoding loop looks at it between blocks,
// so the partial output is removed outside the handler.
class StopSignals {
public:
    static void install();
    // The signal that asked to stop, or 0.
    static int received();

private:
    static void handle(int signalNumber);
    static volatile std::sig_atomic_t received_;
};

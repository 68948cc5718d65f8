#include "StopSignals.h"

#include <initializer_list>

volatile std::sig_atomic_t StopSignals::received_ = 0;

void StopSignals::install()
{
    struct sigaction action {};
    action.sa_handler = &StopSignals::handle;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write waiting on a slow disk returns at once.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaction(signalNumber, &action, nullptr);
}

int StopSignals::received()
{
    return received_;
}

void StopSignals::handle(int signalNumber)
{
    if (received_ == 0)
        received_ = signalNumber;
}

/*
 * Turns termination signals into the received signal. The handler writes each signal's number as
 * one byte into one end of a socket pair, and a notifier on the other end reads those bytes on the
 * event loop. The destructor puts back each earlier action and closes both ends.
 */
#include "platform/TerminationSignals.h"

#include <QList>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write to a descriptor; the event loop reads it.
std::array<int, 2> pipeEnds{-1, -1};
// Each handled signal with the action it had before.
QList<std::pair<int, struct sigaction>> handled;
}

TerminationSignals::TerminationSignals(BrokenPipe brokenPipe, QObject* parent) : QObject(parent)
{
    // Without the pair, no handler is installed and received never fires.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds.data()) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes a system call that a signal interrupts, where it would otherwise fail
    // with EINTR.
    action.sa_flags = SA_RESTART;
    QList<int> numbers{SIGTERM, SIGINT, SIGHUP};
    if (brokenPipe == BrokenPipe::Ends)
        numbers << SIGPIPE;
    for (int number : numbers) {
        struct sigaction before {};
        ::sigaction(number, &action, &before);
        handled.append({number, before});
    }
}

TerminationSignals::~TerminationSignals()
{
    for (const auto& [number, before] : handled)
        ::sigaction(number, &before, nullptr);
    handled.clear();
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void TerminationSignals::handle(int signalNumber)
{
    // These signal numbers fit in one byte, so one write per signal is enough.
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &number, 1);
}

void TerminationSignals::readPending()
{
    unsigned char number = 0;
    // The socket is non-blocking, so the loop ends once every pending byte has been read.
    while (::read(pipeEnds[1], &number, 1) == 1)
        emit received(number);
}

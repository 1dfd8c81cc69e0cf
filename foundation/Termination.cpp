/*
 * Signal handlers that only note the first termination signal in a flag, which StopIfRequested
 * turns into an XException at a safe point, and a Deferral that blocks the same signals on the
 * calling thread for the length of a scope.
 */
#include "foundation/Termination.h"

#include "foundation/XException.h"

#include <cstring>

#include <pthread.h>

namespace Termination {
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The number of the first signal to arrive, 0 while none has; a volatile sig_atomic_t is what a
// handler may write without a race.
volatile std::sig_atomic_t requested = 0;

void NoteRequest(int signal)
{
    // A later signal leaves the first one's name in place.
    if (requested == 0)
        requested = signal;
}

sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Signals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void Install()
{
    for (int signal : Signals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = NoteRequest;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls resume: the request is acted on at the next safe point only.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool Requested() noexcept
{
    return requested != 0;
}

const char* SignalName() noexcept
{
    switch (requested) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}

void StopIfRequested()
{
    if (requested != 0)
        XException::Raise(0, "The run was stopped by %s.", SignalName());
}

Deferral::Deferral()
{
    const sigset_t set = TerminationSignals();
    // Blocked signals stay pending; restoring the saved mask delivers them, and the handler notes
    // them then.
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

Deferral::~Deferral()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace Termination

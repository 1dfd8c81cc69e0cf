#pragma once

#include <csignal>

// Requests to stop (SIGTERM from a service manager or kill, SIGINT from a terminal, SIGHUP when a
// session ends) turned into a clean failure. Once Install has run, such a signal only notes the
// request; the run stops at its next safe point (a row, a dataset, an attendance window), where
// StopIfRequested raises, so the run fails like any other failure and leaves the previous export
// whole. While a set of files is being put in place, a Deferral holds the signals off: that short
// sequence always completes.
namespace Termination {

// Installs the handlers. A signal the process was started with ignored (nohup) stays ignored.
void Install();

// True once a termination signal has arrived.
bool Requested() noexcept;

// The name of the signal that arrived ("SIGTERM"), or an empty text.
const char* SignalName() noexcept;

// A safe point: raises XException "The run was stopped by <signal>." when a request has arrived.
void StopIfRequested();

// Blocks the termination signals for its lifetime; one arriving meanwhile is noted when it ends.
class Deferral
{
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;

private:
    sigset_t previous_; // the thread's mask before
};

} // namespace Termination

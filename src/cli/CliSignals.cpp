/*
 * Routes each signal the watcher thread reports to onSignal. That handler either ends the process
 * or sets the stop request that a listening command polls through requested().
 */
#include "CliSignals.h"

#include "CliContext.h"

namespace corvane::cli {

CliSignals::CliSignals() : m_watcher([this](int signal, int count) { onSignal(signal, count); }) {}

void CliSignals::onSignal(int signal, int count) {
    // `count` is the number of signals seen so far; the second and any later one end the process
    // whether or not a command listens.
    if (count > 1) {
        app::SignalWatcher::endProcessNow(ExitCancelled, "corvane-cli: a second signal (" +
                                                             app::SignalWatcher::signalName(signal) +
                                                             "): stopped at once; the results of this run "
                                                             "are not saved.");
    }
    // m_listening counts listen(true) calls not yet undone; at zero nothing polls requested().
    if (m_listening == 0)
        app::SignalWatcher::endProcessNow(ExitCancelled, "corvane-cli: stopped by " +
                                                             app::SignalWatcher::signalName(signal) + ".");
    m_requested = true;
}

} // namespace corvane::cli

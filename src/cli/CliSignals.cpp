#include "CliSignals.h"

#include "CliContext.h"

#include <string>

namespace corvane::cli {

namespace {

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace

CliSignals::CliSignals() : m_watcher([this](int signal, int count) { onSignal(signal, count); }) {}

void CliSignals::onSignal(int signal, int count) {
    if (count > 1) {
        app::SignalWatcher::endProcessNow(ExitCancelled, "corvane-cli: a second signal (" +
                                                             SignalName(signal) +
                                                             "): stopped at once; the results of this run "
                                                             "are not saved.");
    }
    if (m_listening == 0)
        app::SignalWatcher::endProcessNow(ExitCancelled,
                                          "corvane-cli: stopped by " + SignalName(signal) + ".");
    m_requested = true;
}

} // namespace corvane::cli

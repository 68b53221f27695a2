#pragma once
// What SIGINT, SIGTERM and SIGHUP do in corvane-cli.

#include "app/SignalWatcher.h"

#include <atomic>

namespace corvane::cli {

/// The process's answer to SIGINT (Ctrl+C), SIGTERM and SIGHUP. The first signal asks the command's run
/// to stop as the Cancel button of a progress window does, when the command listens (CancelSignals); a
/// command that does not listen is ended at once, as the signal's default action would. A second signal
/// ends the process at once in any case: no save, no teardown of the database engine (its working copies
/// are private; the user's files are only ever replaced whole). Either way the exit code is 4. Construct it
/// first thing in main(), before any library starts a thread; one per process.
class CliSignals {
public:
    /// Blocks the signals for every thread started later and starts watching. Throws std::system_error
    /// when the watcher cannot start.
    CliSignals();

    /// True once a signal asked the listening command to stop.
    [[nodiscard]] bool requested() const { return m_requested; }

private:
    friend class CancelSignals;
    void listen(bool on) { m_listening += on ? 1 : -1; }
    void onSignal(int signal, int count);

    std::atomic<bool> m_requested{false};
    std::atomic<int> m_listening{0};
    app::SignalWatcher m_watcher; ///< last: its thread calls onSignal
};

} // namespace corvane::cli

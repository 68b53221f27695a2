#pragma once
// The cancel of a corvane-cli command by SIGINT (Ctrl+C), SIGTERM or SIGHUP.

#include <functional>

namespace corvane::cli {

class CliSignals;
struct CliContext;

/// While it lives, the first SIGINT, SIGTERM or SIGHUP only asks the command's run to stop, as the Cancel
/// button of a progress window does: the run ends in its own way and the command reports it (exit code 4),
/// saving what it is to save. Without one a signal ends the command at once; a second signal always does
/// (see CliSignals). Holds a reference to the process's CliSignals of `ctx`.
class CancelSignals {
public:
    explicit CancelSignals(CliContext& ctx);
    ~CancelSignals();
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    /// True once a signal asked to stop.
    [[nodiscard]] bool requested() const;
    /// Returns when `finished` says so, checking it every few milliseconds; calls `stop` once, as soon as a
    /// signal asked to stop (at once when one already did).
    void waitFor(const std::function<bool()>& finished, const std::function<void()>& stop) const;

private:
    CliSignals& m_signals;
};

} // namespace corvane::cli

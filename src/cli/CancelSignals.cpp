/*
 * Switches the shared CliSignals into stop-request mode while a CancelSignals object lives, and
 * polls a run until it finishes, passing on at most one stop.
 */
#include "CancelSignals.h"

#include "CliContext.h"
#include "CliSignals.h"

#include <chrono>
#include <thread>

namespace corvane::cli {

namespace {

constexpr auto WaitStep = std::chrono::milliseconds(20);

} // namespace

CancelSignals::CancelSignals(CliContext& ctx) : m_signals(ctx.signals) {
    m_signals.listen(true);
}

CancelSignals::~CancelSignals() {
    m_signals.listen(false);
}

bool CancelSignals::requested() const {
    return m_signals.requested();
}

void CancelSignals::waitFor(const std::function<bool()>& finished, const std::function<void()>& stop) const {
    bool stopped = false;
    // A run that has already finished is never stopped, and after stop the loop keeps waiting for
    // the run to end.
    while (!finished()) {
        if (!stopped && requested()) {
            stopped = true;
            stop();
        }
        std::this_thread::sleep_for(WaitStep);
    }
}

} // namespace corvane::cli

#pragma once
// What a transmission did with its mails, counted for the end of the run.

#include <string>

namespace corvane::transmit {

/// The counts of a finished run. A mail counts once, by how it ended; records the run never reached
/// (after a stop) are not counted.
struct RunSummary {
    int sent = 0;              ///< taken by the server, deferred ones included
    int sentAfterDeferral = 0; ///< of `sent`: taken at a try after the server had deferred them
    int failed = 0;            ///< refused, not sent, or deferred until the run gave up on them
    int uncertain = 0;         ///< the server's answer to the end of the mail never came

    bool operator==(const RunSummary&) const = default;
};

/// The line that tells the counts at the end of a run (string table), for the log, the window and the
/// command line.
[[nodiscard]] std::string RunSummaryText(const RunSummary& summary);

} // namespace corvane::transmit

/*
 * Fills the run summary string with four counts, in order: sent, sent after deferral, failed and
 * uncertain.
 */
#include "transmit/RunSummary.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"

namespace corvane::transmit {

std::string RunSummaryText(const RunSummary& summary) {
    return app::FillIn(app::LoadResString(app::text::RunSummaryCounts),
                       {std::to_string(summary.sent), std::to_string(summary.sentAfterDeferral),
                        std::to_string(summary.failed), std::to_string(summary.uncertain)});
}

} // namespace corvane::transmit

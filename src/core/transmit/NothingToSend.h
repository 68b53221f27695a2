#pragma once
// What a run whose selection holds nothing to send says: not "no data in the database" when the database
// has records, but which of them were left out and how to send to them again.

#include "db/SendSelection.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// Why a send selection came out empty.
struct EmptySelection {
    std::int64_t records = 0;     ///< records in the database
    std::int64_t sent = 0;        ///< records "not yet sent" passed over because they were sent (mode Unsent)
    std::int64_t uncertain = 0;   ///< records of the selection left out because their result is uncertain
    std::int64_t neverMailed = 0; ///< members of the Unsubscribe or Bounced group
    bool operator==(const EmptySelection&) const = default;
};

/// Counts why `selection` gave no record to send when the uncertain records were left out. Raises
/// db::DbError when the database cannot be read.
[[nodiscard]] EmptySelection CountEmptySelection(db::TDbData& data, const db::SendSelection& selection);

/// Who is told, for the hint on how to send again.
enum class SendFrom { Window, CommandLine };

/// The message: text 286 for a database without records; otherwise that nothing was sent, why, and how
/// to send to the records left out.
[[nodiscard]] std::string NothingToSendText(const EmptySelection& why, SendFrom from);

} // namespace corvane::transmit

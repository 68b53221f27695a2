#pragma once
// Which records a transmission sends to: read once, before the run, into a MergeRecordSet.

#include "db/SendSelection.h"
#include "merge/MergeRecordSet.h"

#include <cstddef>
#include <set>
#include <string>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// The Transmission dialog's choice (see db::SendSelection).
using SelectionMode = db::SendSelectionMode;

/// Fills `records` (emptied first) with the records of `mode` in database order: every record, the
/// selected ones, the ones not sent yet (unsent or failed), the members of group `groupName`, or those whose
/// address contains `text` ("%" and "_" in it act as wildcards). Members of the Unsubscribe and Bounced
/// groups are always left out, and so are the records of `leaveOut` (ids: the uncertain records the user
/// has not decided on). Returns the count. Raises db::DbError when the database cannot be read;
/// `records` is then empty, so a run never sends to part of a selection.
std::size_t LoadSendRecords(db::TDbData& data, SelectionMode mode, const std::string& groupName,
                            const std::string& text, merge::MergeRecordSet& records,
                            const std::set<int>& leaveOut = {});

} // namespace corvane::transmit

#pragma once
// Which records a transmission sends to: read once, before the run, into a MergeRecordSet.

#include "merge/MergeRecordSet.h"

#include <cstddef>
#include <string>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// The Transmission dialog's choice.
enum class SelectionMode { All = 0, Selected = 1, Unsent = 2, Group = 3, Contains = 4 };

/// Fills `records` (emptied first) with the records of `mode` in database order: every record, the
/// selected ones, the ones not sent yet (unsent or failed), the members of group `groupName`, or those whose
/// address contains `text` ("%" and "_" in it act as wildcards). Members of the Unsubscribe and Bounced
/// groups are always left out. A database error ends the reading early; the set then holds what was read.
/// Returns the count.
std::size_t LoadSendRecords(db::TDbData& data, SelectionMode mode, const std::string& groupName,
                            const std::string& text, merge::MergeRecordSet& records);

} // namespace corvane::transmit

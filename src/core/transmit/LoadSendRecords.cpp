/*
 * Reads the chosen selection through TDbData::ReadSendRecords. It reserves room when the count is
 * reported and adds each record whose id is not in leaveOut, then moves the result into records.
 */
#include "transmit/LoadSendRecords.h"

#include "db/TDbData.h"

namespace corvane::transmit {

std::size_t LoadSendRecords(db::TDbData& data, SelectionMode mode, const std::string& groupName,
                            const std::string& text, merge::MergeRecordSet& records,
                            const std::set<int>& leaveOut) {
    records.Clear();
    // Filled aside and handed over only when the whole selection was read.
    merge::MergeRecordSet loaded;
    data.ReadSendRecords(
        db::SendSelection{mode, groupName, text}, [&](std::size_t count) { loaded.Reserve(count); },
        [&](const db::Record& record) {
            if (!leaveOut.contains(record.id))
                loaded.Add(record.id, record.sent, record.fields);
        });
    // Assigned only after the read has returned, so an exception leaves records as cleared above.
    records = std::move(loaded);
    return records.Count();
}

} // namespace corvane::transmit

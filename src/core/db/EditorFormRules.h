#pragma once
// The rules of the database editor's small forms: how many records the record form may add, where "Next
// Record" goes, and which names "Add Group" refuses.

#include "db/TDbData.h"

#include <optional>
#include <string>

namespace corvane::db {

/// True when the record form may not add another record to a view holding `viewCount` records: the view
/// holds at most MaxViewRecords, so the form refuses once it is full.
[[nodiscard]] bool RecordFormAddRefused(int viewCount);

/// True when the record form holds nothing to add: every field empty or only blanks. "Done" on such a
/// form adds no record.
[[nodiscard]] bool RecordFormEmpty(const RecordFields& fields);

/// The view position "Next Record" moves to from `position` in a view of `viewCount` records; nothing on
/// the last row (the button is then disabled) or outside the view.
[[nodiscard]] std::optional<int> NextRecordPosition(int position, int viewCount);

/// What "Add Group" makes of a name, in the order the dialog and the editor test it.
enum class GroupNameCheck {
    Accepted,
    Empty,    ///< text 548; the dialog closes as cancelled
    Reserved, ///< the name of the root entry or a special group's entry: the box is emptied, the dialog stays
    TooLong,  ///< more characters than the database's text columns hold (text 521)
    Exists,   ///< a group of that name exists (text 636)
};

/// The dialog's own test of a typed name: empty, or equal without regard to letter case to text 147
/// "All Records", 661 "Unsubscribed" or 714 "Bounced Emails".
[[nodiscard]] GroupNameCheck CheckGroupName(const std::string& name);

/// What AddGroupNamed did: the check's outcome and, when Accepted, the new group's id.
struct NewGroup {
    GroupNameCheck check = GroupNameCheck::Empty;
    int id = -1;
};

/// "Add Group" as a whole: CheckGroupName, then a name longer than StringSize characters or already held by
/// a group (compared exactly, the special groups' stored names too) is refused; otherwise the group is
/// added in the main transaction. Raises DbError when the engine fails or no database is open.
NewGroup AddGroupNamed(TDbData& data, const std::string& name);

} // namespace corvane::db

#pragma once
// Clean-up and organising tools of the database editor: the field of an editor column, deleting records
// named in a file, and the automatic grouping. Database errors raise DbError.

#include "db/TDbData.h"
#include "db/import/ImportTable.h"
#include "settings/Settings.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::db {

/// The record field (1 to 20) shown in editor column `column` (2 to 21); nothing for the send result and
/// selection columns 0 and 1 and for no column. Without a field the tools show text 417.
[[nodiscard]] std::optional<int> FieldOfEditorColumn(int column);

/// The field (1 to 20) whose current caption equals `caption` without regard to letter case; nothing
/// when no field has it.
[[nodiscard]] std::optional<int> FieldByCaption(const TDbData& data, const std::string& caption);

/// The cells of 0-based column `column` of every row of `table`, the first row included; rows without
/// that column give nothing.
[[nodiscard]] std::vector<std::string> ColumnValues(const ImportRows& table, int column);

/// What DeleteByValues did.
struct DeleteByValuesResult {
    bool fieldFound = false; ///< a field carries the caption (otherwise nothing was done)
    int deleted = 0;         ///< records deleted: text 427 when above 0, otherwise text 426
};

/// "Delete data using file": deletes, in the main transaction, every record of the whole table whose
/// field with caption `caption` equals one of `values` exactly, with its group memberships. The editor
/// refreshes its view afterwards.
DeleteByValuesResult DeleteByValues(TDbData& data, const std::string& caption,
                                    const std::vector<std::string>& values);

/// The field (1 to 20) of the automatic grouping settings ("AutoGroupEnabled", "AutoGroupField": the
/// 0-based position in the caption list), 0 when the grouping is off or names no record field.
[[nodiscard]] int AutoGroupFieldOf(const settings::Settings& settings);

/// Stores the "Auto Group" dialog's choice: on with the 0-based caption position, or off with field -1.
void SetAutoGroup(settings::Settings& settings, bool on, int captionPosition);

/// The assignment of "Auto Group": every record of the table whose text in `field` (1 to 20) names an
/// existing group becomes a member of it in the main transaction (present members stay; no group is
/// created). `progress` gets the records done and the total. Returns the memberships added.
std::size_t AssignToGroups(TDbData& data, int field,
                           const std::function<void(std::size_t, std::size_t)>& progress = {});

/// The same, stoppable from another thread: once `stop` is set the run ends after the record in hand and
/// takes back every membership it added, so a stopped run leaves the groups as they were. Nothing when it
/// was stopped, otherwise the memberships added.
std::optional<std::size_t> AssignToGroups(TDbData& data, int field, const std::atomic<bool>& stop,
                                          const std::function<void(std::size_t, std::size_t)>& progress);

} // namespace corvane::db

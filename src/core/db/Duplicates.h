#pragma once
// Records whose value in one field repeats: the list of "Find Duplicate Data" and the deletion of every
// repetition. Database errors raise DbError.

#include "db/TDbData.h"

#include <cstdint>
#include <vector>

namespace corvane::db {

/// "Delete All Duplicate Data": redefines the stored procedure AUTODELDUBLIC for the column of `field`
/// (1 to 20) and runs it in the main transaction. Of each set of records of the whole table whose values
/// are equal (the database's equality: exact, case-sensitive; null never equals) one record stays; the
/// memberships of the others go with them. Ends with Refresh. Returns the number of records deleted.
std::int64_t DeleteDuplicates(TDbData& data, int field);

/// The contents of the "Find Duplicate Data" list.
struct DuplicateList {
    std::int64_t tableCount = 0; ///< records of the whole table whose value occurs more than once
    std::vector<Record> records; ///< such records of the current view, ordered by the field
};

/// Collects the values of `field` (1 to 20) that occur more than once in the whole table into
/// TEMP_DUBLIC_VALUES (main transaction) and lists the records of the current view that hold one of them.
[[nodiscard]] DuplicateList FindDuplicates(TDbData& data, int field);

/// The list's "Delete": removes record `id` with its memberships in the main transaction. Run
/// FindDuplicates again for the new list.
void DeleteListedDuplicate(TDbData& data, int id);

} // namespace corvane::db

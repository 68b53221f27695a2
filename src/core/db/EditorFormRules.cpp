/*
 * Pure tests for the record form and the Add Group dialog, plus AddGroupNamed, which runs the
 * dialog's name test and then checks the name's length and the existing groups against the open
 * database before adding the group.
 */
#include "db/EditorFormRules.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"

#include <algorithm>
#include <array>

namespace corvane::db {

bool RecordFormAddRefused(int viewCount) {
    return viewCount >= MaxViewRecords;
}

bool RecordFormEmpty(const RecordFields& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& field) { return app::Trim(field).empty(); });
}

std::optional<int> NextRecordPosition(int position, int viewCount) {
    // With 5 records, position 3 gives 4, while position 4 (the last row) and -1 give nothing.
    if (position < 0 || position + 1 >= viewCount)
        return std::nullopt;
    return position + 1;
}

GroupNameCheck CheckGroupName(const std::string& name) {
    if (name.empty())
        return GroupNameCheck::Empty;
    const std::array reserved = {app::text::AllRecords, app::text::UnsubscribedEntry,
                                 app::text::BouncedEntry};
    const std::string lower = app::AsciiLower(name);
    for (const int id : reserved)
        if (lower == app::AsciiLower(app::LoadResString(id)))
            return GroupNameCheck::Reserved;
    return GroupNameCheck::Accepted;
}

NewGroup AddGroupNamed(TDbData& data, const std::string& name) {
    NewGroup result;
    DbAccess lock = data.access(); // the test and the insert see the same groups
    // This runs before the name test, so a closed database raises DbError even for an empty name.
    lock.requireReady();
    result.check = CheckGroupName(name);
    if (result.check != GroupNameCheck::Accepted)
        return result;
    // Length is counted in UTF-8 characters, not bytes, against the column size; result.id stays
    // -1 unless the group is added.
    if (Utf8Length(name) > static_cast<std::size_t>(data.StringSize()))
        result.check = GroupNameCheck::TooLong;
    else if (data.GroupIdByName(name) != -1)
        result.check = GroupNameCheck::Exists;
    else
        result.id = data.AddGroup(name);
    return result;
}

} // namespace corvane::db

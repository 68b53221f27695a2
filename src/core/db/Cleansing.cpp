/*
 * Helpers of the editor's clean-up tools. Editor columns and captions become field numbers, which
 * DeleteByValues uses to delete records that match a list of values. The automatic grouping reads
 * its field from the settings. AssignToGroups first reads every record's id and field text, then
 * adds the missing memberships inside a savepoint so a stop can take them back.
 */
#include "db/Cleansing.h"

#include <stdexcept>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace corvane::db {

namespace {
// Name of the savepoint that brackets the memberships one grouping run adds.
constexpr std::string_view AssignSavepoint = "AUTO_GROUP_RUN";
} // namespace

std::optional<int> FieldOfEditorColumn(int column) {
    if (column < 2 || column > FieldCount + 1)
        return std::nullopt;
    // Column 2 shows field 1, so column 21 shows field 20.
    return column - 1;
}

std::optional<int> FieldByCaption(const TDbData& data, const std::string& caption) {
    for (int f = 1; f <= FieldCount; ++f) {
        // Index 0 of the captions holds field 1; the first field whose caption matches wins.
        if (strcasecmp(data.Captions()[static_cast<size_t>(f - 1)].c_str(), caption.c_str()) == 0)
            return f;
    }
    return std::nullopt;
}

std::vector<std::string> ColumnValues(const ImportRows& table, int column) {
    std::vector<std::string> values;
    if (column < 0)
        return values;
    values.reserve(table.size());
    for (const auto& row : table) {
        if (static_cast<size_t>(column) < row.size())
            values.push_back(row[static_cast<size_t>(column)]);
    }
    return values;
}

DeleteByValuesResult DeleteByValues(TDbData& data, const std::string& caption,
                                    const std::vector<std::string>& values) {
    DbAccess lock = data.access();
    DeleteByValuesResult result;
    auto field = FieldByCaption(data, caption);
    if (!field)
        return result;
    result.fieldFound = true;
    const std::string column = ColumnName(*field);
    // A value met again finds nothing the second time: look each one up once.
    std::unordered_set<std::string> done;
    // Each distinct value goes to DeleteRecordsByValue once, and the counts it returns are summed.
    for (const auto& value : values) {
        if (done.insert(value).second)
            result.deleted += data.DeleteRecordsByValue(column, value);
    }
    return result;
}

int AutoGroupFieldOf(const settings::Settings& settings) {
    // The settings hold a 0-based position: 0 gives field 1 and FieldCount - 1 the last field.
    // Anything else, or grouping switched off, gives 0.
    if (!settings.autoGroupEnabled || settings.autoGroupField < 0 || settings.autoGroupField >= FieldCount)
        return 0;
    return settings.autoGroupField + 1;
}

void SetAutoGroup(settings::Settings& settings, bool on, int captionPosition) {
    settings.autoGroupEnabled = on ? 1 : 0;
    settings.autoGroupField = on ? captionPosition : -1;
}

std::size_t AssignToGroups(TDbData& data, int field,
                           const std::function<void(std::size_t, std::size_t)>& progress) {
    // The flag is never set, so the run always completes and value_or never supplies its 0.
    const std::atomic<bool> never{false};
    return AssignToGroups(data, field, never, progress).value_or(0);
}

std::optional<std::size_t> AssignToGroups(TDbData& data, int field, const std::atomic<bool>& stop,
                                          const std::function<void(std::size_t, std::size_t)>& progress) {
    if (field < 1 || field > FieldCount)
        throw std::out_of_range("field " + std::to_string(field) + " does not exist");
    DbAccess access = data.access();
    access.requireReady();
    // Read first, write afterwards: the list of (record, text) pairs is small beside the records.
    std::vector<std::pair<int, std::string>> records;
    access.forEachRow("select ID, " + ColumnName(field) + " from MAILS", {}, [&](const DbRow& row) {
        records.emplace_back(static_cast<int>(row.getInt(1)), row.getString(2));
    });
    std::unordered_map<std::string, int> groups; // name -> id, -1 when there is no such group
    DbStatement member = access.prepare("select 1 from GROUP_MAIL where IDGROUP = ? and IDMAIL = ?");
    DbStatement add = access.prepare("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)");
    // A stopped run takes back what it added; earlier unsaved work of the main transaction stays.
    access.execute("SAVEPOINT " + std::string(AssignSavepoint));
    std::size_t added = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Checked before each record: a stop set while one record is being handled takes effect at
        // the next, rolling back every addition.
        if (stop.load()) {
            access.execute("ROLLBACK TO SAVEPOINT " + std::string(AssignSavepoint));
            return std::nullopt;
        }
        const auto& [id, text] = records[i];
        auto found = groups.find(text);
        // Each distinct text is looked up by name once; a miss is remembered as -1 too, so it is
        // not asked again.
        if (found == groups.end())
            found = groups.emplace(text, data.GroupIdByName(text)).first;
        if (found->second != -1) {
            member.bind({found->second, id});
            member.open();
            // A row means the record is already a member, so nothing is inserted for it.
            const bool already = member.next();
            member.close();
            if (!already) {
                add.bind({found->second, id});
                add.execute();
                ++added;
            }
        }
        if (progress)
            progress(i + 1, records.size());
    }
    // Reached only when no stop was seen; the additions stay in the main transaction, still
    // uncommitted.
    access.execute("RELEASE SAVEPOINT " + std::string(AssignSavepoint));
    if (added > 0)
        access.markModified();
    return added;
}

} // namespace corvane::db

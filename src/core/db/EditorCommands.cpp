#include "db/EditorCommands.h"

#include "db/TDbData.h"

#include <algorithm>

namespace corvane::db {

namespace {

constexpr int IdsPerStatement = 1000; ///< the engine takes at most 1500 values in one IN list

bool IsSpecialGroup(int entry) {
    return entry == UnsubscribeGroupId || entry == BouncedGroupId;
}

} // namespace

int EditorCommands::moveColumn(int column, ColumnMove move) {
    const auto fields = MovedFields(column, move);
    if (!fields)
        return column;
    const std::string a = FieldColumn(fields->first);
    const std::string b = FieldColumn(fields->second);
    // Both assignments read the row as it was, so one statement exchanges the values.
    const std::string head = "update Mails set " + a + " = " + b + ", " + b + " = " + a + " where ID in (";
    DbAccess access = m_data.access();
    access.requireReady();
    RecordView& view = m_data.View();
    for (int from = 0; from < view.count(); from += IdsPerStatement) {
        std::string sql = head;
        const int to = std::min(view.count(), from + IdsPerStatement);
        for (int position = from; position < to; ++position)
            sql += (position == from ? "" : ",") + std::to_string(view.idAt(position));
        access.execute(sql + ")");
    }
    access.markModified();
    view.refreshRows();
    return move == ColumnMove::Left ? column - 1 : column + 1;
}

bool EditorCommands::editCell(int position, int column, std::string_view text) {
    const int field = FieldOfColumn(column);
    RecordView& view = m_data.View();
    if (field == 0 || position < 0 || position >= view.count())
        return false;
    DbAccess access = m_data.access();
    Record record = view.row(position);
    record.fields[field - 1] = EditBarValue(text, m_data.StringSize());
    m_data.SetRecordField(record.id, field, record.fields[field - 1]);
    view.updateRow(position, record);
    return true;
}

int EditorCommands::dropRecords(int source, int target, const std::vector<int>& recordIds) {
    int handled = 0;
    DbAccess access = m_data.access();
    try {
        for (int id : recordIds) {
            if (target <= RootEntry) {
                // Every record is in "All Records": dropping there only takes it out of a special group
                // (no membership of a group 0 exists to add).
                if (IsSpecialGroup(source))
                    m_data.DeleteRecord(source, id, false);
            } else if (IsSpecialGroup(target) && source != RootEntry) {
                m_data.MoveToGroup(target, id);
            } else if (IsSpecialGroup(source)) {
                m_data.DeleteRecord(source, id, false);
                m_data.AddToGroup(target, id);
            } else {
                m_data.AddToGroup(target, id);
            }
            ++handled;
        }
    } catch (const DbError&) {
        // the drop ends at its first failure; what was done before it stays
    }
    return handled;
}

} // namespace corvane::db

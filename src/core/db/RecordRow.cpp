/*
 * Reads a whole record from a query row whose columns follow RecordColumns(). The constants are
 * the 1-based positions of the id, the two flags and the first field in that list.
 */
#include "db/RecordRow.h"

namespace corvane::db {

namespace {

constexpr int IdColumn = 1;
constexpr int SentColumn = 2;
constexpr int SelectedColumn = 3;
constexpr int FirstFieldColumn = 4;

} // namespace

const std::string& RecordColumns() {
    // The list is built once, on the first call, and the same string is returned afterwards.
    static const std::string columns = [] {
        std::string list = "ID, SENDED, SENDING";
        for (int f = 1; f <= FieldCount; ++f)
            list += ", " + ColumnName(f);
        return list;
    }();
    return columns;
}

void ReadRecordInto(const DbRow& row, Record& record) {
    record.id = static_cast<int>(row.getInt(IdColumn));
    record.sent = static_cast<int>(row.getInt(SentColumn));
    record.selected = static_cast<int>(row.getInt(SelectedColumn));
    // Field index f is read from column 4 + f, so ADDRESS (index 0) comes from column 4 and
    // FIELD20 from column 23.
    for (int f = 0; f < FieldCount; ++f)
        record.fields[static_cast<size_t>(f)] = row.getString(FirstFieldColumn + f);
}

Record ReadRecord(const DbRow& row) {
    Record record;
    ReadRecordInto(row, record);
    return record;
}

} // namespace corvane::db

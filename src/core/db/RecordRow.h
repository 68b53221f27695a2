#pragma once
// Reading a whole record from a query row.

#include "db/DbStatement.h"
#include "db/Record.h"

#include <string>

namespace corvane::db {

/// "ID, SENDED, SENDING, ADDRESS, NAME, FIELD3, ..., FIELD20": the columns ReadRecord expects, in order.
[[nodiscard]] const std::string& RecordColumns();

/// The record of a row whose columns are RecordColumns() in order.
[[nodiscard]] Record ReadRecord(const DbRow& row);
/// The same into `record`, reusing its texts' room.
void ReadRecordInto(const DbRow& row, Record& record);

} // namespace corvane::db

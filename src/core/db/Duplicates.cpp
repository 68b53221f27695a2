#include "db/Duplicates.h"

#include "db/RecordRow.h"

#include <stdexcept>

namespace corvane::db {

std::int64_t DeleteDuplicates(TDbData& data, int field) {
    const std::string column = FieldColumn(field);
    DbAccess access = data.access();
    access.requireReady();
    const std::int64_t before = data.CountRecords();
    // The variables hold a whole value of the column: StringSize characters in UTF-8, not 255 bytes, so
    // that long values are compared in full.
    const std::string text = "VARCHAR(" + std::to_string(data.StringSize()) + ") CHARACTER SET UTF8";
    const std::string procedure =
        std::string("CREATE OR ALTER PROCEDURE AUTODELDUBLIC AS ") + "DECLARE VARIABLE ID INTEGER; " +
        "DECLARE VARIABLE PREVVALUE " + text + "; " + "DECLARE VARIABLE CURVALUE " + text + "; " +
        "BEGIN ID = -1; " + "FOR SELECT ID, " + column + " FROM MAILS ORDER BY " + column +
        " INTO :ID, :CURVALUE DO " + " BEGIN IF (ID <> -1) THEN BEGIN " +
        " IF (CURVALUE = :PREVVALUE) THEN " + " BEGIN DELETE FROM MAILS WHERE ID=:ID; END " +
        " END PREVVALUE = :CURVALUE; END END;";
    {
        // The definition is committed on its own so that the main transaction runs the new text at once;
        // the deletions themselves stay unsaved work of the main transaction.
        DbWork ddl = access.beginWork();
        ddl.executeImmediate(procedure);
        ddl.commit();
    }
    access.execute("EXECUTE PROCEDURE AUTODELDUBLIC;");
    access.markModified();
    data.Refresh();
    return before - data.CountRecords();
}

DuplicateList FindDuplicates(TDbData& data, int field) {
    const std::string column = FieldColumn(field);
    DuplicateList list;
    DbAccess access = data.access();
    if (!access.ready())
        return list;
    access.execute("delete from TEMP_DUBLIC_VALUES");
    access.execute("insert into TEMP_DUBLIC_VALUES (DUBLIC_VALUE) select " + column +
                   " from MAILS group by " + column + " having count(*)>1");
    access.execute("SET STATISTICS INDEX IDX_DUBLIC_KEYS");
    const std::string condition = " (" + column + " in (select DUBLIC_VALUE from TEMP_DUBLIC_VALUES)) ";
    list.tableCount = access.scalar("select count(ID) from MAILS where " + condition).value_or(0);
    // The editor's current query, narrowed to the duplicates, ordered by the field so that equal values
    // stand together.
    const std::string where = data.ViewWhere();
    access.forEachRow("select " + RecordColumns() + " from MAILS " + where +
                          (where.empty() ? " where " : " and ") + condition + " order by " + column,
                      {}, [&](const DbRow& row) { list.records.push_back(ReadRecord(row)); });
    return list;
}

void DeleteListedDuplicate(TDbData& data, int id) {
    data.DeleteRecord(-1, id, true);
}

} // namespace corvane::db

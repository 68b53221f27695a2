#include "db/Duplicates.h"

#include "db/fb/Statement.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace corvane::db {

namespace {

std::string fieldColumn(int field) {
    if (field < 1 || field > FieldCount)
        throw std::out_of_range("field " + std::to_string(field) + " does not exist");
    return ColumnName(field);
}

void execMain(TDbData& data, const std::string& sql) {
    fb::Statement st(data.database(), data.mainTransaction(), sql);
    st.execute();
}

size_t findNoCase(const std::string& text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

Record readRecord(const fb::Statement& st) {
    Record r;
    r.id = static_cast<int>(st.getInt(st.columnIndex("ID")));
    r.sent = static_cast<int>(st.getInt(st.columnIndex("SENDED")));
    r.selected = static_cast<int>(st.getInt(st.columnIndex("SENDING")));
    for (int f = 1; f <= FieldCount; ++f)
        r.fields[static_cast<size_t>(f - 1)] = st.getString(st.columnIndex(ColumnName(f)));
    return r;
}

} // namespace

std::int64_t DeleteDuplicates(TDbData& data, int field) {
    std::lock_guard lock(data.mutex());
    const std::string column = fieldColumn(field);
    if (!data.Ready())
        return 0;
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
        fb::TransactionOptions options;
        options.wait = false;
        fb::Transaction ddl = fb::Transaction::start(data.database(), options);
        fb::Statement::executeImmediate(data.database(), ddl, procedure);
        ddl.commit();
    }
    fb::Statement::executeImmediate(data.database(), data.mainTransaction(),
                                    "EXECUTE PROCEDURE AUTODELDUBLIC;");
    data.SetModified();
    data.Refresh();
    return before - data.CountRecords();
}

DuplicateList FindDuplicates(TDbData& data, int field) {
    std::lock_guard lock(data.mutex());
    const std::string column = fieldColumn(field);
    DuplicateList list;
    if (!data.Ready())
        return list;
    execMain(data, "delete from TEMP_DUBLIC_VALUES");
    execMain(data, "insert into TEMP_DUBLIC_VALUES (DUBLIC_VALUE) select " + column +
                       " from MAILS group by " + column + " having count(*)>1");
    execMain(data, "SET STATISTICS INDEX IDX_DUBLIC_KEYS");
    const std::string condition = " (" + column + " in (select DUBLIC_VALUE from TEMP_DUBLIC_VALUES)) ";
    {
        fb::Statement count(data.database(), data.mainTransaction(),
                            "select count(ID) from MAILS where " + condition);
        count.executeQuery();
        list.tableCount = count.fetch() ? count.getInt(1) : 0;
    }
    // The editor's current query without its order, narrowed to the duplicates, ordered by the field so
    // that equal values stand together.
    std::string sql = data.SelectSql();
    if (size_t order = findNoCase(sql, " order by "); order != std::string::npos)
        sql.resize(order);
    sql += (findNoCase(sql, " where ") != std::string::npos ? " and " : " where ") + condition +
           " order by " + column;
    fb::Statement st(data.database(), data.mainTransaction(), sql);
    st.executeQuery();
    while (st.fetch())
        list.records.push_back(readRecord(st));
    return list;
}

void DeleteListedDuplicate(TDbData& data, int id) {
    data.DeleteRecord(-1, id, true);
}

} // namespace corvane::db

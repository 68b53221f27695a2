/*
 * Reads and writes recipient records in MAILS and their memberships in GROUP_MAIL, each call
 * through a DbAccess taken from the session. Successful writes mark the database modified. Column
 * names that go into SQL text are first checked against the twenty field columns through
 * FieldColumn or isFieldColumn, while values go in as bound parameters. setSendStatus is the one
 * writer with its own short transaction, falling back to the main one on a lock conflict.
 */
#include "db/RecordStore.h"

#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/DbSession.h"
#include "db/RecordRow.h"

#include <stdexcept>

namespace corvane::db {

namespace {

// Accepts only ADDRESS, NAME and FIELD3 to FIELD20, since the names are compared with ColumnName
// for positions 1 to 20.
bool isFieldColumn(const std::string& name) {
    for (int f = 1; f <= FieldCount; ++f) {
        if (ColumnName(f) == name)
            return true;
    }
    return false;
}

// The record's memberships are deleted together with it, so GROUP_MAIL keeps no id of a removed
// record.
void removeRecord(DbAccess& access, int id) {
    access.execute("delete from MAILS where ID = ?", {id});
    access.execute("DELETE FROM GROUP_MAIL WHERE IDMAIL = ?", {id});
}

} // namespace

int RecordStore::insert(const RecordFields& fields) {
    DbAccess access = m_session.access();
    access.requireReady();
    // The new id is the largest id plus one, and 1 on an empty table. Only the main transaction's
    // view is consulted here.
    const int id = static_cast<int>(access.scalar("select max(ID) from MAILS;").value_or(0) + 1);
    DbStatement insert = access.prepare(
        "insert into MAILS ( ID, ADDRESS, NAME, FIELD3, FIELD4, FIELD5, FIELD6, FIELD7, FIELD8, "
        "FIELD9, FIELD10, FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, FIELD18, "
        "FIELD19, FIELD20) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? ,? ,?);");
    insert.bind(1, id);
    for (int f = 0; f < FieldCount; ++f)
        insert.bind(f + 2, fields[static_cast<size_t>(f)]);
    insert.execute();
    // After the insert, the new record is set to selected (1) and unsent (0).
    access.execute("update Mails set Sending = 1 where ID = ?", {id});
    access.execute("update Mails set Sended = 0 where ID = ?", {id});
    access.markModified();
    return id;
}

void RecordStore::update(int id, const RecordFields& fields) {
    DbAccess access = m_session.access();
    DbStatement update = access.prepare(
        "update MAILS set ADDRESS = ?, NAME = ?, FIELD3 = ?, FIELD4 = ?, FIELD5 = ?, FIELD6 = ?, "
        "FIELD7 = ?, FIELD8 = ?, FIELD9 = ?, FIELD10 = ?, FIELD11 = ?, FIELD12 = ?, FIELD13 = ?, "
        "FIELD14 = ?, FIELD15 = ?, FIELD16 = ?, FIELD17 = ?, FIELD18 = ?, FIELD19 = ?, FIELD20 = ? "
        "where ID = ?");
    for (int f = 0; f < FieldCount; ++f)
        update.bind(f + 1, fields[static_cast<size_t>(f)]);
    // The id is the 21st parameter, after the twenty field values.
    update.bind(21, id);
    update.execute();
    access.markModified();
}

void RecordStore::setField(int id, int fieldIndex, const std::string& text) {
    // FieldColumn runs before any access is taken, so an invalid index throws std::out_of_range
    // without touching the database.
    const std::string column = FieldColumn(fieldIndex);
    DbAccess access = m_session.access();
    access.execute("update Mails set " + column + " = ? where ID = ?", {text, id});
    access.markModified();
}

void RecordStore::setFlag(int id, RecordFlag which, int value) {
    DbAccess access = m_session.access();
    access.execute(std::string("update Mails set ") +
                       (which == RecordFlag::SendResult ? "Sended" : "Sending") + " = ? where ID = ?",
                   {value, id});
    access.markModified();
}

SendStatusWrite RecordStore::setSendStatus(int id, int result, std::string* failure) {
    DbAccess access = m_session.access();
    auto failed = [failure](const std::string& why) {
        if (failure)
            *failure = why;
        return SendStatusWrite::Failed;
    };
    if (!access.ready())
        return failed("No recipient database is open");
    SendStatusWrite written = SendStatusWrite::Committed;
    try {
        // Prepared once: a run records one result per mail, and preparing costs more than the update.
        DbStatement& st = access.cached("UPDATE MAILS SET SENDED=? WHERE ID=?");
        st.bind(1, result).bind(2, id);
        try {
            // Read committed: a transaction of one update needs no snapshot of the others.
            DbWork work = access.beginWork(DbWork::Isolation::ReadCommitted);
            st.execute(work);
            work.commit();
        } catch (const DbError& e) {
            // Any error other than a lock conflict returns Failed, and the result is not written.
            if (e.kind() != DbErrorKind::LockConflict)
                return failed(e.what());
            // The row carries unsaved edits of the main transaction: record the result there instead of
            // losing it; it becomes durable with the next commit.
            st.execute();
            written = SendStatusWrite::Pending;
        }
    } catch (const DbError& e) {
        return failed(e.what());
    }
    // Reached for both Committed and Pending, so the database is marked modified either way.
    access.markModified();
    return written;
}

void RecordStore::swapFields(int id, int fieldA, const std::string& valueA, int fieldB,
                             const std::string& valueB) {
    const std::string sql =
        "update Mails set " + FieldColumn(fieldA) + " = ?, " + FieldColumn(fieldB) + " = ? where ID = ?";
    DbAccess access = m_session.access();
    // The values are bound crosswise. swapFields(id, 1, "a", 2, "b") sets ADDRESS to "b" and NAME
    // to "a".
    access.execute(sql, {valueB, valueA, id});
    access.markModified();
}

void RecordStore::remove(int id) {
    DbAccess access = m_session.access();
    removeRecord(access, id);
    access.markModified();
}

void RecordStore::removeFromGroup(int groupId, int recordId) {
    DbAccess access = m_session.access();
    access.execute("DELETE FROM GROUP_MAIL WHERE IDGROUP = ? AND IDMAIL = ?", {groupId, recordId});
    access.markModified();
}

int RecordStore::removeByValue(const std::string& columnName, const std::string& value) {
    if (!isFieldColumn(columnName))
        throw std::invalid_argument("unknown column " + columnName);
    DbAccess access = m_session.access();
    std::vector<int> found;
    access.forEachRow("select ID from MAILS where " + columnName + " = ?", {value},
                      [&](const DbRow& row) { found.push_back(static_cast<int>(row.getInt(1))); });
    // All matching ids are collected first, and the deletes run only after the select has
    // finished.
    for (int id : found)
        removeRecord(access, id);
    if (!found.empty())
        access.markModified();
    return static_cast<int>(found.size());
}

void RecordStore::removeAll() {
    DbAccess access = m_session.access();
    // Only MAILS is emptied here; GROUP_MAIL rows are left as they are, unlike remove.
    access.execute("DELETE FROM MAILS");
    access.markModified();
}

void RecordStore::bulkUpdate(const std::string& where, const std::string& setClause,
                             const std::string& extraCondition) {
    std::string condition = where;
    // An empty where becomes " where Y"; otherwise " where X" becomes " where X and Y". setClause
    // and the conditions are inserted as text, unbound.
    if (!extraCondition.empty())
        condition = condition.empty() ? " where " + extraCondition : condition + " and " + extraCondition;
    DbAccess access = m_session.access();
    access.execute("update Mails set " + setClause + " " + condition);
    access.markModified();
}

std::int64_t RecordStore::count() {
    DbAccess access = m_session.access();
    // Returns 0 when no database is open.
    return access.ready() ? access.scalar("select count(*) from MAILS").value_or(0) : 0;
}

bool RecordStore::addressExists(const std::string& address) {
    DbAccess access = m_session.access();
    // Any matching row makes the address count as existing, and no open database gives false.
    return access.ready() && access.scalar("select ID from MAILS where ADDRESS=?", {address}).has_value();
}

AddressLookup RecordStore::addressLookup() {
    AddressLookup lookup;
    DbAccess access = m_session.access();
    if (!access.ready())
        return lookup;
    // Rows with a null ADDRESS are skipped, and finish runs once all pairs are added.
    access.forEachRow("select ID, ADDRESS from MAILS where ADDRESS is not null", {}, [&](const DbRow& row) {
        lookup.add(row.getString(2), static_cast<int>(row.getInt(1)));
    });
    lookup.finish();
    return lookup;
}

std::optional<Record> RecordStore::load(int id) {
    DbAccess access = m_session.access();
    std::optional<Record> record;
    if (!access.ready())
        return record;
    // Stays empty when no record has this id or no database is open.
    access.forEachRow("select " + RecordColumns() + " from MAILS where ID = ?", {id},
                      [&](const DbRow& row) { record = ReadRecord(row); });
    return record;
}

std::vector<std::string> RecordStore::distinctValues(const std::string& columnName, std::size_t limit) {
    std::vector<std::string> values;
    DbAccess access = m_session.access();
    // A column outside the field columns or a limit of 0 gives an empty list without a query.
    if (!access.ready() || !isFieldColumn(columnName) || limit == 0)
        return values;
    // The column name is one of the twenty field columns (checked above); the limit is a number.
    access.forEachRow("select first " + std::to_string(limit) + " distinct " + columnName + " from MAILS;",
                      {}, [&](const DbRow& row) { values.push_back(row.getString(1)); });
    return values;
}

std::vector<int> RecordStore::ids(const std::string& idSql, int limit) {
    std::vector<int> ids;
    DbAccess access = m_session.access();
    if (!access.ready())
        return ids;
    DbStatement st = access.prepare(idSql);
    st.open();
    // Reading stops at `limit` ids, so a limit of 0 or less returns none.
    while (static_cast<int>(ids.size()) < limit && st.next())
        ids.push_back(static_cast<int>(st.row().getInt(1)));
    return ids;
}

std::int64_t RecordStore::countSendRecords(const SendSelection& selection, int groupId) {
    DbAccess access = m_session.access();
    if (!access.ready())
        return 0;
    DbStatement count =
        access.prepare("select COUNT(ADDRESS) from MAILS " + selection.whereClause(groupId) + ";");
    // The selection's LIKE text is bound only when its where clause has a parameter.
    if (selection.hasParameter())
        count.bind(1, selection.likeParameter());
    count.open();
    std::int64_t found = 0;
    if (count.next())
        found = count.row().getInt(1);
    count.close();
    return found;
}

void RecordStore::readSendRecords(const SendSelection& selection, int groupId,
                                  const std::function<void(std::size_t)>& expect,
                                  const std::function<void(const Record&)>& each) {
    DbAccess access = m_session.access();
    if (!access.ready())
        return;
    // expect receives the count from a separate query before the rows are read.
    expect(static_cast<std::size_t>(countSendRecords(selection, groupId)));
    DbStatement rows =
        access.prepare("select " + RecordColumns() + " from MAILS " + selection.whereClause(groupId) + ";");
    if (selection.hasParameter())
        rows.bind(1, selection.likeParameter());
    // One Record is reused for every row. The reference passed to `each` is overwritten by the
    // next row, so a caller must copy it to keep it.
    Record record;
    rows.forEach([&](const DbRow& row) {
        ReadRecordInto(row, record);
        each(record);
    });
}

} // namespace corvane::db

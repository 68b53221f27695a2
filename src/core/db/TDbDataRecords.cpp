// Record operations. Text values go to the engine as parameters; column names only ever come from the
// fixed column table.
#include "db/TDbData.h"

#include "db/fb/FbError.h"
#include "db/fb/Statement.h"

#include <stdexcept>

namespace corvane::db {

namespace {

// A column name of the fixed table for field index 1..20; anything else is refused.
std::string fieldColumn(int fieldIndex) {
    if (fieldIndex < 1 || fieldIndex > FieldCount)
        throw std::out_of_range("field index " + std::to_string(fieldIndex) + " does not exist");
    return ColumnName(fieldIndex);
}

// Does an exact, case-sensitive match against the fixed column names 1..FieldCount. It guards each
// caller-given name before that name is spliced into SQL text.
bool isFieldColumn(const std::string& name) {
    for (int f = 1; f <= FieldCount; ++f) {
        if (ColumnName(f) == name)
            return true;
    }
    return false;
}

} // namespace

// Runs in the main transaction. The caller holds m_mutex, and engine errors propagate to it.
void TDbData::execMain(const std::string& sql) {
    fb::Statement st(m_db, m_tx, sql);
    st.execute();
}

// Reads the first column of each row as an int, in the main transaction.
std::vector<int> TDbData::selectIds(const std::string& sql) {
    std::vector<int> ids;
    fb::Statement st(m_db, m_tx, sql);
    st.executeQuery();
    while (st.fetch())
        ids.push_back(static_cast<int>(st.getInt(1)));
    return ids;
}

// Returns the 1-based index of the first field whose UTF-8 length exceeds StringSize(), or 0 when
// all fit. For example, if only fields[2] is too long, the result is 3.
int TDbData::FirstTooLongField(const RecordFields& fields) const {
    for (int f = 0; f < FieldCount; ++f) {
        if (Utf8Length(fields[static_cast<size_t>(f)]) > static_cast<size_t>(StringSize()))
            return f + 1;
    }
    return 0;
}

// The new ID is one above the current maximum, so 41 gives 42. The row is inserted with all twenty
// fields and then set to Sending = 1 and Sended = 0, so a new record starts selected and unsent.
int TDbData::InsertRecord(const RecordFields& fields) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return -1;
    int id;
    {
        fb::Statement max(m_db, m_tx, "select max(ID) from MAILS;");
        max.executeQuery();
        id = static_cast<int>((max.fetch() ? max.getInt(1) : 0) + 1);
    }
    fb::Statement insert(
        m_db, m_tx,
        "insert into MAILS ( ID, ADDRESS, NAME, FIELD3, FIELD4, FIELD5, FIELD6, FIELD7, FIELD8, "
        "FIELD9, FIELD10, FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, FIELD18, "
        "FIELD19, FIELD20) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? ,? ,?);");
    // Parameter 1 is the ID. fields[0..19] fill parameters 2..21 in the column order ADDRESS,
    // NAME, FIELD3..FIELD20.
    insert.setInt(1, id);
    for (int f = 0; f < FieldCount; ++f)
        insert.setString(f + 2, fields[static_cast<size_t>(f)]);
    insert.execute();
    execMain("update Mails set Sending = 1 where ID = " + std::to_string(id));
    execMain("update Mails set Sended = 0 where ID = " + std::to_string(id));
    m_modified = true;
    return id;
}

// The fields fill parameters 1..20 and the ID is parameter 21. An ID with no row changes nothing
// and raises no error.
void TDbData::UpdateRecord(int id, const RecordFields& fields) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    fb::Statement update(
        m_db, m_tx,
        "update MAILS set ADDRESS = ?, NAME = ?, FIELD3 = ?, FIELD4 = ?, FIELD5 = ?, FIELD6 = ?, "
        "FIELD7 = ?, FIELD8 = ?, FIELD9 = ?, FIELD10 = ?, FIELD11 = ?, FIELD12 = ?, FIELD13 = ?, "
        "FIELD14 = ?, FIELD15 = ?, FIELD16 = ?, FIELD17 = ?, FIELD18 = ?, FIELD19 = ?, FIELD20 = ? "
        "where ID = ?");
    for (int f = 0; f < FieldCount; ++f)
        update.setString(f + 1, fields[static_cast<size_t>(f)]);
    update.setInt(21, id);
    update.execute();
    m_modified = true;
}

// Checks lengths before writing anything, so a too-long field leaves the database unchanged and is
// named in tooLongField. Engine errors are caught into m_lastError and saved stays false. Steps
// already executed remain in m_tx.
TDbData::FormResult TDbData::SaveRecordForm(std::optional<int> editId, const RecordFields& fields,
                                            int autoGroupField) {
    std::lock_guard lock(m_mutex);
    FormResult result;
    if (!Ready())
        return result;
    if ((result.tooLongField = FirstTooLongField(fields)) != 0)
        return result;
    try {
        if (editId) {
            UpdateRecord(*editId, fields);
            result.id = *editId;
        } else {
            result.id = InsertRecord(fields);
            // Applies only to new records: the text of field autoGroupField is looked up as a
            // group name. For example, field 5 holding "Clients", with a group of that name at id
            // 7, adds the link (7, new ID). If no such group exists, no link is added.
            if (autoGroupField >= 1 && autoGroupField <= FieldCount) {
                int group = GroupIdByName(fields[static_cast<size_t>(autoGroupField - 1)]);
                if (group != -1)
                    AddToGroup(group, result.id);
            }
        }
        m_modified = true;
        result.saved = true;
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
    }
    return result;
}

// fieldColumn throws std::out_of_range for an index outside 1..FieldCount before any statement is
// built.
void TDbData::SetRecordField(int id, int fieldIndex, const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    fb::Statement st(m_db, m_tx, "update Mails set " + fieldColumn(fieldIndex) + " = ? where ID = ?");
    st.setString(1, text);
    st.setInt(2, id);
    st.execute();
    m_modified = true;
}

// SendResult writes the Sended column; any other flag writes Sending.
void TDbData::SetRecordFlag(int id, Flag which, int value) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    execMain(std::string("update Mails set ") + (which == Flag::SendResult ? "Sended" : "Sending") + " = " +
             std::to_string(value) + " where ID = " + std::to_string(id));
    m_modified = true;
}

// Returns Committed when the status went through its own committed transaction, and Pending when
// it had to be written into m_tx. Otherwise it returns Failed with m_lastError set.
SendStatusWrite TDbData::SetSendStatus(int id, int result) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return SendStatusWrite::Failed;
    SendStatusWrite written = SendStatusWrite::Committed;
    try {
        // Prepared once: a run records one result per mail, and preparing costs more than the update.
        if (!m_sendStatusStatement)
            m_sendStatusStatement =
                std::make_unique<fb::Statement>(m_db, m_tx, "UPDATE MAILS SET SENDED=? WHERE ID=?");
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return SendStatusWrite::Failed;
    }
    // Parameters are bound once, and the same values serve both the first attempt and the retry in
    // m_tx.
    fb::Statement& st = *m_sendStatusStatement;
    st.setInt(1, result);
    st.setInt(2, id);
    try {
        // No wait: the only other writer is our own main transaction, which will not end while we wait.
        // Read committed: a transaction of one update needs no snapshot of the others.
        fb::TransactionOptions options;
        options.wait = false;
        options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
        fb::Transaction tx = fb::Transaction::start(m_db, options);
        st.execute(tx);
        tx.commit();
    } catch (const fb::FbError& e) {
        if (!e.isLockConflict()) {
            m_lastError = e.what();
            return SendStatusWrite::Failed;
        }
        // The row carries unsaved edits of the main transaction: record the result there instead of
        // losing it; it becomes durable with the next commit.
        try {
            st.execute(m_tx);
            written = SendStatusWrite::Pending;
        } catch (const fb::FbError& again) {
            m_lastError = again.what();
            return SendStatusWrite::Failed;
        }
    }
    m_modified = true;
    return written;
}

// Each value lands in the other column: fieldA 3 with "x" and fieldB 4 with "y" leave FIELD3 = "y"
// and FIELD4 = "x". Both indexes go through fieldColumn.
void TDbData::SwapRecordFields(int id, int fieldA, const std::string& valueA, int fieldB,
                               const std::string& valueB) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    fb::Statement st(m_db, m_tx,
                     "update Mails set " + fieldColumn(fieldA) + " = ?, " + fieldColumn(fieldB) +
                         " = ? where ID = ?");
    st.setString(1, valueB);
    st.setString(2, valueA);
    st.setInt(3, id);
    st.execute();
    m_modified = true;
}

// With permanently set, the record and all its links are removed. Otherwise a groupId of at least
// 1 removes only that group's link. A smaller groupId does nothing and leaves m_modified
// unchanged.
void TDbData::DeleteRecord(int groupId, int recordId, bool permanently) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    if (permanently) {
        execMain("delete from MAILS where ID = " + std::to_string(recordId));
        execMain("DELETE FROM GROUP_MAIL WHERE IDMAIL = " + std::to_string(recordId));
    } else if (groupId >= 1) {
        execMain("DELETE FROM GROUP_MAIL WHERE IDGROUP = " + std::to_string(groupId) +
                 " AND IDMAIL = " + std::to_string(recordId));
    } else {
        return;
    }
    m_modified = true;
}

// Unlike DeleteRecord, a groupId of 0 or below deletes the MAILS row but leaves its GROUP_MAIL
// rows.
void TDbData::RemoveFromGroupOrDelete(int groupId, int recordId) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    if (groupId > 0)
        execMain("DELETE FROM GROUP_MAIL WHERE IDGROUP = " + std::to_string(groupId) +
                 " AND IDMAIL = " + std::to_string(recordId));
    else
        execMain("delete from MAILS where ID = " + std::to_string(recordId));
    m_modified = true;
}

// Throws std::invalid_argument for a name outside the fixed columns. The IDs are gathered and the
// query closed before the deletes run. Returns how many records were removed, and sets m_modified
// only when there were any.
int TDbData::DeleteRecordsByValue(const std::string& columnName, const std::string& value) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return 0;
    if (!isFieldColumn(columnName))
        throw std::invalid_argument("unknown column " + columnName);
    std::vector<int> ids;
    {
        fb::Statement st(m_db, m_tx, "select ID from MAILS where " + columnName + " = ?");
        st.setString(1, value);
        st.executeQuery();
        while (st.fetch())
            ids.push_back(static_cast<int>(st.getInt(1)));
    }
    for (int id : ids) {
        execMain("delete from MAILS where ID = " + std::to_string(id));
        execMain("DELETE FROM GROUP_MAIL WHERE IDMAIL = " + std::to_string(id));
    }
    if (!ids.empty())
        m_modified = true;
    return static_cast<int>(ids.size());
}

// The view is closed first because its cursor reads MAILS. Every record is deleted, GROUPS and
// GROUP_MAIL rows are left in place, and DbCommit(false) runs at once.
void TDbData::ClearDatabase() {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    closeView();
    execMain("DELETE FROM MAILS");
    m_modified = true;
    DbCommit(false);
}

std::int64_t TDbData::CountRecords() {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return 0;
    fb::Statement st(m_db, m_tx, "select count(*) from MAILS");
    st.executeQuery();
    return st.fetch() ? st.getInt(1) : 0;
}

// Matches ADDRESS exactly. An engine error yields false and is not stored in m_lastError.
bool TDbData::AddressExists(const std::string& address) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return false;
    try {
        fb::Statement st(m_db, m_tx, "select ID from MAILS where ADDRESS=?");
        st.setString(1, address);
        st.executeQuery();
        return st.fetch();
    } catch (const fb::FbError&) {
        return false;
    }
}

// Columns are found by name, so their order in MAILS does not matter. sent comes from SENDED and
// selected from SENDING.
std::optional<Record> TDbData::LoadRecord(int id) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return std::nullopt;
    fb::Statement st(m_db, m_tx, "select * from MAILS where ID = ?");
    st.setInt(1, id);
    st.executeQuery();
    if (!st.fetch())
        return std::nullopt;
    Record r;
    r.id = id;
    r.sent = static_cast<int>(st.getInt(st.columnIndex("SENDED")));
    r.selected = static_cast<int>(st.getInt(st.columnIndex("SENDING")));
    for (int f = 1; f <= FieldCount; ++f)
        r.fields[static_cast<size_t>(f - 1)] = st.getString(st.columnIndex(ColumnName(f)));
    return r;
}

} // namespace corvane::db

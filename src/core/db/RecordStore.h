#pragma once
// The records of the MAILS table: edits in the main transaction, send results in transactions of their
// own, and the reads of the view, the run and the tools.

#include "db/AddressLookup.h"
#include "db/Record.h"
#include "db/SendSelection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::db {

class DbSession;

/// Where SetSendStatus wrote a result.
enum class SendStatusWrite {
    Committed, ///< in its own transaction, durable at once
    Pending,   ///< the row had unsaved changes of the main transaction: written there (durable at commit)
    Failed,    ///< not attached or the engine refused
};

/// The two flags of a record.
enum class RecordFlag { SendResult, Selected };

/// Record operations on one database. Text values go to the engine as parameters; column names only ever
/// come from the fixed column table (others raise std::invalid_argument or std::out_of_range). Reads of a
/// closed database give nothing; changes raise DbError NotOpen; engine failures raise DbError. Every
/// operation holds the database's lock while it runs. Owned by TDbData.
class RecordStore {
public:
    explicit RecordStore(DbSession& session) : m_session(session) {}

    /// Adds a record with the largest id plus one, unsent and selected; its id.
    int insert(const RecordFields& fields);
    void update(int id, const RecordFields& fields);
    /// Sets field 1 to 20 of one record.
    void setField(int id, int fieldIndex, const std::string& text);
    void setFlag(int id, RecordFlag which, int value);
    /// Records the send result of one record in a transaction of its own (durable at once), or in the main
    /// transaction when that holds unsaved edits of the row. Never raises: Failed says it was not written,
    /// and `failure` (when given) then says why.
    SendStatusWrite setSendStatus(int id, int result, std::string* failure = nullptr);
    /// Writes valueB into fieldA and valueA into fieldB.
    void swapFields(int id, int fieldA, const std::string& valueA, int fieldB, const std::string& valueB);
    /// Deletes the record with its memberships.
    void remove(int id);
    /// Takes the record out of group `groupId` (when >= 1) only.
    void removeFromGroup(int groupId, int recordId);
    /// Deletes every record whose field `columnName` equals `value`; how many.
    int removeByValue(const std::string& columnName, const std::string& value);
    /// Deletes every record.
    void removeAll();
    /// `update Mails set <setClause> <where> [and extraCondition]`: a bulk change of the records the
    /// where clause (of a RecordQuery, or empty for every record) names.
    void bulkUpdate(const std::string& where, const std::string& setClause,
                    const std::string& extraCondition);

    [[nodiscard]] std::int64_t count();
    [[nodiscard]] bool addressExists(const std::string& address);
    /// Every record's address with its id, read in one pass (empty for a closed database).
    [[nodiscard]] AddressLookup addressLookup();
    [[nodiscard]] std::optional<Record> load(int id);
    /// The first `limit` distinct values of one field column, in the column's order.
    [[nodiscard]] std::vector<std::string> distinctValues(const std::string& columnName, std::size_t limit);
    /// The ids `idSql` gives, at most `limit`.
    [[nodiscard]] std::vector<int> ids(const std::string& idSql, int limit);
    /// The number of records of `selection` (`groupId` as for readSendRecords). Raises DbError.
    [[nodiscard]] std::int64_t countSendRecords(const SendSelection& selection, int groupId);
    /// Reads the records of `selection` in database order: `expect` once with their count, then `each`
    /// per record (the record is reused between calls). `groupId` is the id of the selection's group.
    /// Raises DbError when the reading fails, at whatever record it had come to.
    void readSendRecords(const SendSelection& selection, int groupId,
                         const std::function<void(std::size_t)>& expect,
                         const std::function<void(const Record&)>& each);

private:
    DbSession& m_session;
};

} // namespace corvane::db

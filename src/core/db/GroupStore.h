#pragma once
// The groups of a recipient database, the two special groups and the address moves of the mailbox checks.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::db {

class DbSession;

/// One group with its number of members (the editor's group list, `db show`).
struct GroupInfo {
    int id = -1;
    std::string name;
    std::int64_t members = 0;
};

/// Group operations in the main transaction. Reads of a closed database give nothing (-1 for an id);
/// changes raise DbError NotOpen; engine failures raise DbError. Owned by TDbData.
class GroupStore {
public:
    explicit GroupStore(DbSession& session) : m_session(session) {}

    /// Adds a group with the next generated id (never one of the special groups'); its id.
    int add(const std::string& name);
    /// The id of the first group of that name (compared exactly), -1 when there is none.
    [[nodiscard]] int idByName(const std::string& name);
    void rename(int id, const std::string& name);
    void remove(int id);
    /// Raises DbError when the record is a member already.
    void addMember(int groupId, int recordId);
    /// Moves every membership of the record into `groupId`: afterwards it is a member of that group alone.
    void moveMember(int groupId, int recordId);
    /// Adds the group with this fixed id when it is missing. A database that cannot hold it (text columns
    /// too short for its name) is used without it.
    void ensure(int id, const char* name);
    /// Every record with this address leaves its groups for `groupId`; with `groupId` below 0 the records
    /// are deleted instead. False when no record has the address.
    bool moveAddress(const std::string& address, int groupId);
    /// The same for the records `ids` (those that no longer exist are passed over); a record already in
    /// `groupId` alone is left as it is, so moving twice changes nothing. False when none of them exists.
    bool moveRecords(const std::vector<int>& ids, int groupId);
    [[nodiscard]] std::vector<GroupInfo> list();

private:
    DbSession& m_session;
};

} // namespace corvane::db

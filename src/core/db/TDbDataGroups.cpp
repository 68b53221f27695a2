// Group operations, the two special groups and the address moves of the mailbox checks.
#include "db/TDbData.h"

#include "db/fb/FbError.h"
#include "db/fb/Statement.h"

namespace corvane::db {

// Takes the next value of GEN_GROUPS_ID in the main transaction and inserts the group under it.
// Returns -1 when not ready or when the generator query yields no row.
int TDbData::AddGroup(const std::string& name) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return -1;
    int id;
    {
        fb::Statement gen(m_db, m_tx, "SELECT GEN_ID( GEN_GROUPS_ID, 1 ) FROM RDB$DATABASE");
        gen.executeQuery();
        if (!gen.fetch())
            return -1;
        id = static_cast<int>(gen.getInt(1));
    }
    // A generated id equal to one of the two reserved group ids is replaced by 2147483647, the
    // largest int, so an ordinary group never takes a special group's id.
    if (id == BouncedGroupId || id == UnsubscribeGroupId)
        id = 2147483647;
    fb::Statement insert(m_db, m_tx, "insert into GROUPS (ID, NAME, NOTES) values (?, ?, '')");
    insert.setInt(1, id);
    insert.setString(2, name);
    insert.execute();
    m_modified = true;
    return id;
}

// Matches NAME exactly. With duplicate names, the first row fetched wins; -1 means no match.
int TDbData::GroupIdByName(const std::string& name) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return -1;
    fb::Statement st(m_db, m_tx, "select ID from GROUPS where Name = ?");
    st.setString(1, name);
    st.executeQuery();
    return st.fetch() ? static_cast<int>(st.getInt(1)) : -1;
}

void TDbData::RenameGroup(int id, const std::string& name) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    fb::Statement st(m_db, m_tx, "update GROUPS set NAME = ? where ID = ?");
    st.setString(1, name);
    st.setInt(2, id);
    st.execute();
    m_modified = true; // a rename is an unsaved change like any other
}

// Removes only the GROUPS row; GROUP_MAIL links that point at it are not touched here.
void TDbData::DeleteGroup(int id) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    execMain("delete from GROUPS where ID = " + std::to_string(id));
    m_modified = true;
}

// Adds a link row without checking whether one already exists.
void TDbData::AddToGroup(int groupId, int recordId) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    execMain("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( " + std::to_string(groupId) + ", " +
             std::to_string(recordId) + ")");
    m_modified = true;
}

// Repoints every link row of the record, so a record in groups 3 and 5 ends up with both rows on
// groupId.
void TDbData::MoveToGroup(int groupId, int recordId) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    execMain("Update GROUP_MAIL set IDGROUP=" + std::to_string(groupId) +
             " where IDMAIL =" + std::to_string(recordId));
    m_modified = true;
}

// The caller holds m_mutex. Creates the group under its fixed id when no row has that id. Engine
// errors are kept in m_lastError and not rethrown.
void TDbData::ensureGroup(int id, const char* name) {
    if (!Ready())
        return;
    try {
        fb::Statement find(m_db, m_tx, "select ID from GROUPS where ID = " + std::to_string(id));
        find.executeQuery();
        if (find.fetch())
            return;
        find.close();
        execMain("insert into GROUPS (ID, NAME, NOTES) values (" + std::to_string(id) + ", '" + name +
                 "', '')");
    } catch (const fb::FbError& e) {
        m_lastError = e.what(); // work goes on without the group
    }
}

void TDbData::EnsureUnsubscribeGroup() {
    std::lock_guard lock(m_mutex);
    ensureGroup(UnsubscribeGroupId, "Unsubscribe");
}

void TDbData::EnsureBouncedGroup() {
    std::lock_guard lock(m_mutex);
    ensureGroup(BouncedGroupId, "Bounced");
}

// The caller holds m_mutex. Collects every record whose ADDRESS equals the text exactly before
// changing any of them. A negative groupId deletes the records and their links. Otherwise each
// record is left with a single link to groupId, unless its first fetched link already points
// there. Returns whether any record matched; m_modified is set either way.
bool TDbData::moveAddressToGroup(const std::string& address, int groupId) {
    std::vector<int> ids;
    fb::Statement find(m_db, m_tx, "select ID from MAILS where ADDRESS=?");
    find.setString(1, address);
    find.executeQuery();
    while (find.fetch())
        ids.push_back(static_cast<int>(find.getInt(1)));
    for (int id : ids) {
        if (groupId < 0) { // delete the record instead
            execMain("Delete from GROUP_MAIL Where IDMail=" + std::to_string(id));
            execMain("Delete from MAILS Where ID=" + std::to_string(id));
            continue;
        }
        fb::Statement first(m_db, m_tx, "select IDGROUP from GROUP_MAIL where IDMail=" + std::to_string(id));
        first.executeQuery();
        // Only the first link row is checked. If that row points at groupId, the record's other
        // links stay. A record linked to 3 and Bounced, with 3 fetched first, loses both and gets
        // one Bounced link.
        bool already = first.fetch() && first.getInt(1) == groupId;
        first.close();
        if (already)
            continue;
        execMain("Delete from GROUP_MAIL Where IDMail=" + std::to_string(id));
        execMain("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( " + std::to_string(groupId) + ", " +
                 std::to_string(id) + ")");
    }
    m_modified = true;
    return !ids.empty();
}

bool TDbData::MoveAddressToUnsubscribe(const std::string& address) {
    std::lock_guard lock(m_mutex);
    if (address.empty() || !Ready())
        return false;
    try {
        return moveAddressToGroup(address, UnsubscribeGroupId);
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
}

bool TDbData::MoveAddressToBounced(const std::string& address, bool moveBouncedRecipient) {
    std::lock_guard lock(m_mutex);
    if (address.empty() || !Ready())
        return false;
    try {
        // With moveBouncedRecipient false the group id is -1, which deletes the matching records
        // outright.
        return moveAddressToGroup(address, moveBouncedRecipient ? BouncedGroupId : -1);
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
}

// Each GroupInfo carries the id, the name and the number of its link rows, counted by a subquery.
// Groups come back ordered by id.
std::vector<GroupInfo> TDbData::ListGroups() {
    std::lock_guard lock(m_mutex);
    std::vector<GroupInfo> groups;
    if (!Ready())
        return groups;
    fb::Statement st(m_db, m_tx,
                     "select g.ID, g.NAME, (select count(*) from GROUP_MAIL m where m.IDGROUP = g.ID) "
                     "from GROUPS g order by g.ID");
    st.executeQuery();
    while (st.fetch())
        groups.push_back({static_cast<int>(st.getInt(1)), st.getString(2), st.getInt(3)});
    return groups;
}

} // namespace corvane::db

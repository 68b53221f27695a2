#include "db/GroupStore.h"

#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/DbSession.h"
#include "db/Record.h"

#include <limits>

namespace corvane::db {

namespace {

constexpr int FallbackGroupId = std::numeric_limits<int>::max();

} // namespace

int GroupStore::add(const std::string& name) {
    DbAccess access = m_session.access();
    auto generated = access.scalar("SELECT GEN_ID( GEN_GROUPS_ID, 1 ) FROM RDB$DATABASE");
    int id = static_cast<int>(generated.value_or(-1));
    if (id == BouncedGroupId || id == UnsubscribeGroupId)
        id = FallbackGroupId;
    access.execute("insert into GROUPS (ID, NAME, NOTES) values (?, ?, '')", {id, name});
    access.markModified();
    return id;
}

int GroupStore::idByName(const std::string& name) {
    DbAccess access = m_session.access();
    if (!access.ready())
        return -1;
    return static_cast<int>(access.scalar("select ID from GROUPS where Name = ?", {name}).value_or(-1));
}

void GroupStore::rename(int id, const std::string& name) {
    DbAccess access = m_session.access();
    access.execute("update GROUPS set NAME = ? where ID = ?", {name, id});
    access.markModified(); // a rename is an unsaved change like any other
}

void GroupStore::remove(int id) {
    DbAccess access = m_session.access();
    access.execute("delete from GROUPS where ID = ?", {id});
    access.markModified();
}

void GroupStore::addMember(int groupId, int recordId) {
    DbAccess access = m_session.access();
    access.execute("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)", {groupId, recordId});
    access.markModified();
}

void GroupStore::moveMember(int groupId, int recordId) {
    // Not one update of every membership: a record in two groups would get the same membership twice,
    // which the key refuses, and the record would stay where it was.
    DbAccess access = m_session.access();
    access.execute("Delete from GROUP_MAIL Where IDMail=?", {recordId});
    access.execute("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)", {groupId, recordId});
    access.markModified();
}

void GroupStore::ensure(int id, const char* name) {
    DbAccess access = m_session.access();
    if (!access.ready())
        return;
    try {
        if (!access.scalar("select ID from GROUPS where ID = ?", {id}))
            access.execute("insert into GROUPS (ID, NAME, NOTES) values (?, ?, '')", {id, name});
    } catch (const DbError&) {
        // Work goes on without the group (its name does not fit a database made with short texts).
    }
}

bool GroupStore::moveAddress(const std::string& address, int groupId) {
    if (address.empty())
        return false;
    std::vector<int> ids;
    {
        DbAccess access = m_session.access();
        access.forEachRow("select ID from MAILS where ADDRESS=?", {address},
                          [&](const DbRow& row) { ids.push_back(static_cast<int>(row.getInt(1))); });
    }
    return moveRecords(ids, groupId);
}

bool GroupStore::moveRecords(const std::vector<int>& ids, int groupId) {
    DbAccess access = m_session.access();
    access.requireReady();
    bool any = false;
    for (int id : ids) {
        if (!access.scalar("select ID from MAILS where ID=?", {id}))
            continue;
        any = true;
        if (groupId < 0) { // delete the record instead
            access.execute("Delete from GROUP_MAIL Where IDMail=?", {id});
            access.execute("Delete from MAILS Where ID=?", {id});
            continue;
        }
        // Already in that group and in no other: nothing to do. (A record in that group and another one
        // still leaves the other.)
        const auto outside =
            access.scalar("select count(*) from GROUP_MAIL where IDMail=? and IDGROUP<>?", {id, groupId});
        const auto inside =
            access.scalar("select count(*) from GROUP_MAIL where IDMail=? and IDGROUP=?", {id, groupId});
        if (outside.value_or(0) == 0 && inside.value_or(0) > 0)
            continue;
        access.execute("Delete from GROUP_MAIL Where IDMail=?", {id});
        access.execute("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)", {groupId, id});
    }
    access.markModified();
    return any;
}

std::vector<GroupInfo> GroupStore::list() {
    std::vector<GroupInfo> groups;
    DbAccess access = m_session.access();
    if (!access.ready())
        return groups;
    access.forEachRow(
        "select g.ID, g.NAME, (select count(*) from GROUP_MAIL m where m.IDGROUP = g.ID) "
        "from GROUPS g order by g.ID",
        {}, [&](const DbRow& row) {
            groups.push_back({static_cast<int>(row.getInt(1)), row.getString(2), row.getInt(3)});
        });
    return groups;
}

} // namespace corvane::db

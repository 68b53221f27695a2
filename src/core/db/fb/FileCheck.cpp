/*
 * Checks a database file in three ways and repairs indexes. ValidateFile has the service manager
 * run a full validation and returns the report lines. ReadEveryRecord attaches and reads every
 * table step by step, collecting failures instead of stopping. CompareIndexes counts each active
 * column index of the user tables three ways and returns those whose counts disagree.
 * RebuildIndexes reactivates exactly those indexes. Xpb and ServiceManager release their engine
 * objects on every exit, including throws.
 */
#include "db/fb/FileCheck.h"

#include "db/fb/FbApi.h"
#include "db/fb/Statement.h"
#include "db/fb/Transaction.h"

#include <ibase.h>

namespace corvane::db::fb {

using detail::guarded;
using detail::master;

namespace {

// The buffer each line query fills. A line longer than this minus its three header bytes ends the
// report.
constexpr unsigned ServiceReplySize = 16 * 1024;
constexpr unsigned LineLengthBytes = 2;

/// An XPB builder, disposed of however the call ends.
struct Xpb {
    Firebird::IXpbBuilder* builder;
    explicit Xpb(unsigned kind) {
        builder = guarded(
            [&](auto* st) { return master()->getUtilInterface()->getXpbBuilder(st, kind, nullptr, 0); });
    }
    ~Xpb() { builder->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    [[nodiscard]] unsigned length() {
        return guarded([&](auto* st) { return builder->getBufferLength(st); });
    }
    [[nodiscard]] const unsigned char* bytes() {
        return guarded([&](auto* st) { return builder->getBuffer(st); });
    }
};

/// An attachment to the service manager, detached however the call ends.
struct ServiceManager {
    Firebird::IService* service = nullptr;
    ~ServiceManager() {
        // A failed detach still drops the reference.
        if (service && !detail::quietly([&](auto* st) { service->detach(st); }))
            service->release();
    }
};

// Double-quotes an identifier and doubles inner quotes: My"T becomes "My""T". The name is then
// used exactly as stored.
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::vector<std::string> ValidateFile(const std::filesystem::path& path, const ConnectParams& params) {
    Xpb attach(Firebird::IXpbBuilder::SPB_ATTACH);
    guarded([&](auto* st) {
        attach.builder->insertString(st, isc_spb_user_name, params.user.c_str());
        attach.builder->insertString(st, isc_spb_password, params.password.c_str());
    });
    ServiceManager manager;
    // The dispatcher is released on both paths: the catch rethrows only after releasing it.
    Firebird::IProvider* provider = master()->getDispatcher();
    try {
        manager.service = guarded([&](auto* st) {
            return provider->attachServiceManager(st, "service_mgr", attach.length(), attach.bytes());
        });
    } catch (...) {
        provider->release();
        throw;
    }
    provider->release();

    Xpb start(Firebird::IXpbBuilder::SPB_START);
    guarded([&](auto* st) {
        start.builder->insertTag(st, isc_action_svc_repair);
        start.builder->insertString(st, isc_spb_dbname, path.c_str());
        // Full validation of the file named above; the report is then fetched line by line.
        start.builder->insertInt(st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    });
    guarded([&](auto* st) { manager.service->start(st, start.length(), start.bytes()); });

    // The report comes one line per query; an empty line ends it.
    std::vector<std::string> lines;
    const unsigned char request[] = {isc_info_svc_line};
    std::vector<unsigned char> reply(ServiceReplySize);
    for (;;) {
        guarded([&](auto* st) {
            manager.service->query(st, 0, nullptr, sizeof request, request,
                                   static_cast<unsigned>(reply.size()), reply.data());
        });
        // The first byte is the item tag; any other tag means no more lines.
        if (reply[0] != isc_info_svc_line)
            break;
        // The length is two bytes, low byte first: reply[1] = 42 and reply[2] = 1 give 42 + 256 =
        // 298.
        const unsigned length = reply[1] | (reply[2] << 8);
        // Zero is the empty line that ends the report. A length beyond 16384 - 3 = 16381 bytes
        // would run past the buffer, so reading stops.
        if (length == 0 || length > reply.size() - 1 - LineLengthBytes)
            break;
        // The text starts after the tag and the two length bytes.
        lines.emplace_back(reinterpret_cast<const char*>(reply.data()) + 1 + LineLengthBytes, length);
    }
    return lines;
}

std::vector<std::string> ReadEveryRecord(const std::filesystem::path& path, const ConnectParams& params,
                                         bool keepSelection) {
    std::vector<std::string> problems;
    Database db = Database::attach(path, params);
    TransactionOptions options;
    options.isolation = TransactionOptions::Isolation::ReadCommitted;
    options.wait = false;
    Transaction tx = Transaction::start(db, options);
    // Each step on its own: a failure is noted and the next step still reads its part of the file.
    auto step = [&](const std::string& what, auto&& run) {
        try {
            run();
        } catch (const FbError& e) {
            problems.push_back(what + ": " + e.what());
        }
    };
    // Every record of every table is read (count); the columns of our own tables are fetched too (the
    // system tables' blobs would not fit the text form the statement fetches them in).
    std::vector<std::pair<std::string, bool>> tables; // name, a system table
    step("the list of tables", [&] {
        Statement list(db, tx,
                       "select trim(RDB$RELATION_NAME), coalesce(RDB$SYSTEM_FLAG, 0) from RDB$RELATIONS "
                       "where RDB$VIEW_BLR is null and coalesce(RDB$RELATION_TYPE, 0) = 0");
        list.executeQuery();
        while (list.fetch())
            tables.emplace_back(list.getString(1), list.getInt(2) != 0);
    });
    for (const auto& [table, system] : tables) {
        step("table " + table, [&] {
            Statement count(db, tx, "select count(*) from " + quotedName(table));
            count.executeQuery();
            // Draining the result makes the engine go through every record.
            while (count.fetch()) {
            }
            // System tables are only counted; their columns are not fetched.
            if (system)
                return;
            Statement rows(db, tx, "select * from " + quotedName(table));
            rows.executeQuery();
            while (rows.fetch()) {
            }
        });
    }
    step("the order of the recipients", [&] {
        // Reads MAILS in ID order; the rows themselves are only fetched.
        Statement ordered(db, tx, "select ID from MAILS order by ID");
        ordered.executeQuery();
        while (ordered.fetch()) {
        }
    });
    step("marking every recipient", [&] {
        // Rows where Sending is null are not matched, since null <> 1 is not true.
        Statement mark(db, tx, "update Mails set Sending = 1 where (Sending <> 1)");
        (void)mark.execute();
    });
    // Commit keeps the marks set above; rollback discards them and leaves the file as it was read.
    step("ending the check", [&] { keepSelection ? tx.commit() : tx.rollback(); });
    step("detaching", [&] { db.detach(); });
    return problems;
}

namespace {

struct IndexKey {
    std::string index;
    std::string table;
    bool descending = false;
    std::vector<std::string> columns;
};

std::vector<IndexKey> IndexesOfOurTables(Database& db, Transaction& tx) {
    // One row per index segment, ordered by index name and then segment position, so an index's
    // columns arrive together and in order.
    Statement list(db, tx,
                   "select trim(trailing from i.RDB$INDEX_NAME), trim(trailing from i.RDB$RELATION_NAME), "
                   "coalesce(i.RDB$INDEX_TYPE, 0), trim(trailing from s.RDB$FIELD_NAME) from RDB$INDICES i "
                   "join RDB$RELATIONS r on r.RDB$RELATION_NAME = i.RDB$RELATION_NAME "
                   "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                   "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and coalesce(r.RDB$RELATION_TYPE, 0) = 0 "
                   "and r.RDB$VIEW_BLR is null and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 "
                   "and i.RDB$EXPRESSION_BLR is null order by 1, s.RDB$FIELD_POSITION");
    list.executeQuery();
    std::vector<IndexKey> keys;
    while (list.fetch()) {
        // A new key starts whenever the name changes: rows (IX_A, T, C1), (IX_A, T, C2), (IX_B, T,
        // C3) give IX_A with [C1, C2] and IX_B with [C3].
        if (keys.empty() || keys.back().index != list.getString(1))
            keys.push_back({list.getString(1), list.getString(2), list.getInt(3) != 0, {}});
        keys.back().columns.push_back(list.getString(4));
    }
    return keys;
}

std::int64_t Count(Database& db, Transaction& tx, const std::string& sql) {
    Statement count(db, tx, sql);
    count.executeQuery();
    std::int64_t n = 0;
    // An empty result counts as 0. The statement is closed before the next one runs.
    if (count.fetch())
        n = count.getInt(1);
    count.close();
    return n;
}

/// The three counts of one index: a full read, a walk in the index's order, and a lookup of each row's
/// own key through the index (a damaged key is passed over by the walk's count but not found here).
IndexCount CountThrough(Database& db, Transaction& tx, const IndexKey& key) {
    const std::string table = quotedName(key.table);
    const std::string index = quotedName(key.index);
    std::string order;
    std::string same;
    for (const std::string& column : key.columns) {
        const std::string name = quotedName(column);
        // For columns X and Y of a descending index, order becomes a."X" desc, a."Y" desc. same
        // becomes b."X" is not distinct from a."X" and b."Y" is not distinct from a."Y", so null
        // keys also match.
        order += (order.empty() ? "" : ", ") + std::string("a.") + name + (key.descending ? " desc" : "");
        same += (same.empty() ? "" : " and ") + std::string("b.") + name + " is not distinct from a." + name;
    }
    IndexCount counted{key.index, key.table};
    try {
        // plan (a natural) forces a full read of the table, with no index.
        counted.records = Count(db, tx, "select count(*) from " + table + " a plan (a natural)");
    } catch (const FbError&) {
        // The table itself cannot be read: not a fault of the index, and reported by the read of every
        // record; the index is left as it is.
        counted.walked = counted.found = counted.records = 0;
        return counted;
    }
    try {
        // The plan forces the walk to go through the index being checked.
        counted.walked = Count(db, tx,
                               "select count(*) from (select 1 x from " + table + " a plan (a order " +
                                   index + ") order by " + order + ")");
        // Each row of a full read must find its own key through the index. A key the index cannot
        // find lowers this count.
        counted.found = Count(db, tx,
                              "select count(*) from " + table + " a where exists (select 1 from " + table +
                                  " b where " + same + " plan (b index (" + index + "))) plan (a natural)");
    } catch (const FbError&) {
        // An index the engine fails to read is as unsound as one that misses rows: it is rebuilt too.
        counted.walked = counted.found = -1;
    }
    return counted;
}

} // namespace

std::vector<IndexCount> CompareIndexes(const std::filesystem::path& path, const ConnectParams& params) {
    Database db = Database::attach(path, params);
    TransactionOptions options;
    options.write = false;
    options.wait = false;
    // One transaction serves every count, so all of them see the same rows.
    Transaction tx = Transaction::start(db, options);
    std::vector<IndexCount> unsound;
    for (const IndexKey& key : IndexesOfOurTables(db, tx)) {
        IndexCount counted = CountThrough(db, tx, key);
        if (!counted.sound())
            unsound.push_back(std::move(counted));
    }
    tx.commit();
    db.detach();
    return unsound;
}

void RebuildIndexes(const std::filesystem::path& path, const ConnectParams& params,
                    const std::vector<IndexCount>& indexes) {
    Database db = Database::attach(path, params);
    for (const IndexCount& index : indexes) {
        Transaction tx = Transaction::start(db);
        // Reactivating an index rebuilds it. Each index commits on its own, so a later failure
        // throws without undoing the indexes already rebuilt.
        Statement::executeImmediate(db, tx, "alter index " + quotedName(index.index) + " active");
        tx.commit();
    }
    db.detach();
}

} // namespace corvane::db::fb

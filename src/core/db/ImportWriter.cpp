#include "db/ImportWriter.h"

#include "db/fb/FbError.h"
#include "db/fb/Statement.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace corvane::db {

namespace {

constexpr const char* InsertSql =
    "insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, FIELD3, FIELD4, FIELD5, FIELD6, FIELD7, FIELD8, "
    "FIELD9, FIELD10, FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, FIELD18, FIELD19, "
    "FIELD20) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::int64_t maxId(fb::Database& db, fb::Transaction& tx) {
    fb::Statement st(db, tx, "select max(ID) from MAILS;");
    st.executeQuery();
    return st.fetch() ? st.getInt(1) : 0;
}

} // namespace

// The open insertion: its transaction, the prepared insert and the memberships still to be made.
struct ImportWriter::Pending {
    fb::Transaction tx;
    std::unique_ptr<fb::Statement> insert;
    int autoGroupField = 0;
    int firstId = 0;
    std::int64_t lastId = 0;
    std::size_t count = 0;
    std::unordered_map<std::string, int> groupIds; ///< group name -> id, -1 when there is no such group
    std::vector<std::pair<int, int>> memberships;  ///< (group, record) for the automatic grouping
    std::string error;
};

ImportWriter::ImportWriter(TDbData& data) : m_data(data) {}

ImportWriter::~ImportWriter() {
    std::lock_guard lock(m_data.mutex());
    m_pending.reset(); // the statement first, then the transaction rolls back
}

void ImportWriter::Begin(int autoGroupField) {
    std::lock_guard lock(m_data.mutex());
    if (!m_data.Ready())
        throw std::logic_error("The database is not open.");
    auto pending = std::make_unique<Pending>();
    fb::Database& db = m_data.database();
    // No wait: the only other writer is our own main transaction, which cannot end while we wait.
    fb::TransactionOptions options;
    options.wait = false;
    pending->tx = fb::Transaction::start(db, options);
    // The main transaction sees its own unsaved inserts, ours the rows it has deleted but not saved: the
    // next id must be free for both, or the insert would collide with unsaved work.
    pending->lastId = std::max(maxId(db, pending->tx), maxId(db, m_data.mainTransaction()));
    pending->firstId = static_cast<int>(pending->lastId + 1);
    pending->insert = std::make_unique<fb::Statement>(db, pending->tx, InsertSql);
    pending->insert->setInt(2, 0);
    pending->insert->setInt(3, 1);
    pending->autoGroupField = autoGroupField >= 1 && autoGroupField <= FieldCount ? autoGroupField : 0;
    m_pending = std::move(pending);
}

void ImportWriter::Add(const std::vector<std::string>& row, const ImportLayout& layout) {
    std::lock_guard lock(m_data.mutex());
    if (!m_pending)
        throw std::logic_error("ImportWriter::Add without Begin");
    Pending& p = *m_pending;
    static const std::string empty;
    auto cell = [&](int field) -> const std::string& {
        int column = layout[static_cast<size_t>(field - 1)];
        return column < 0 || static_cast<size_t>(column) >= row.size() ? empty
                                                                       : row[static_cast<size_t>(column)];
    };
    try {
        const int id = static_cast<int>(++p.lastId);
        p.insert->setInt(1, id);
        for (int f = 1; f <= FieldCount; ++f)
            p.insert->setString(f + 3, cell(f));
        p.insert->execute();
        ++p.count;
        if (p.autoGroupField) {
            const std::string& name = cell(p.autoGroupField);
            auto found = p.groupIds.find(name);
            if (found == p.groupIds.end())
                found = p.groupIds.emplace(name, m_data.GroupIdByName(name)).first;
            if (found->second != -1)
                p.memberships.emplace_back(found->second, id);
        }
    } catch (...) {
        m_pending.reset(); // rolled back: nothing of this import stays
        throw;
    }
}

ImportResult ImportWriter::Finish() {
    std::lock_guard lock(m_data.mutex());
    ImportResult result;
    if (!m_pending) {
        result.error = "The import was not started or has failed.";
        return result;
    }
    std::unique_ptr<Pending> p = std::move(m_pending);
    try {
        p->insert.reset();
        p->tx.commit();
    } catch (const fb::FbError& e) {
        result.error = e.what();
        return result;
    }
    result.inserted = p->count;
    result.firstId = p->count > 0 ? p->firstId : 0;
    if (p->count > 0)
        m_data.SetModified();
    if (p->memberships.empty())
        return result;
    try {
        fb::Statement add(m_data.database(), m_data.mainTransaction(),
                          "insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)");
        for (const auto& [group, record] : p->memberships) {
            add.setInt(1, group);
            add.setInt(2, record);
            add.execute();
            ++result.grouped;
        }
    } catch (const fb::FbError& e) {
        result.error = e.what(); // the records stay; only memberships are missing
    }
    if (result.grouped > 0)
        m_data.SetModified();
    return result;
}

ImportResult ImportWriter::ImportRows(const PreparedImport& prepared, int autoGroupField,
                                      const std::function<void(std::size_t)>& progress) {
    try {
        Begin(autoGroupField);
        for (std::size_t r = 0; r < prepared.rows.size(); ++r) {
            Add(prepared.rows[r], prepared.layout);
            if (progress)
                progress(r + 1);
        }
    } catch (const std::exception& e) {
        m_pending.reset();
        ImportResult failed;
        failed.error = e.what();
        return failed;
    }
    return Finish();
}

bool ImportWriter::ApplyHeaderCaptions(const std::array<std::string, FieldCount>& header) {
    std::lock_guard lock(m_data.mutex());
    if (!m_data.Ready())
        return false;
    std::array<std::string, CaptionCount> captions = m_data.Captions();
    bool differs = false;
    for (int f = 0; f < FieldCount; ++f) {
        // A caption is a text column of the same size as the fields.
        std::string text(
            CutToCharacters(header[static_cast<size_t>(f)], static_cast<std::size_t>(m_data.StringSize())));
        if (text != captions[static_cast<size_t>(f)]) {
            captions[static_cast<size_t>(f)] = std::move(text);
            differs = true;
        }
    }
    if (!differs)
        return false;
    return m_data.EditCaptions(captions);
}

} // namespace corvane::db

#include "db/ImportWriter.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace corvane::db {

namespace {

constexpr const char* InsertSql =
    "insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, FIELD3, FIELD4, FIELD5, FIELD6, FIELD7, FIELD8, "
    "FIELD9, FIELD10, FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, FIELD18, FIELD19, "
    "FIELD20) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* MaxIdSql = "select max(ID) from MAILS;";

} // namespace

// The open insertion: its transaction, the prepared insert and the memberships still to be made.
struct ImportWriter::Pending {
    explicit Pending(DbWork work) : work(std::move(work)) {}
    DbWork work;
    std::optional<DbStatement> insert; ///< declared after the work: dropped before it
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
    DbAccess lock = m_data.access();
    m_pending.reset(); // the statement first, then the transaction rolls back
}

void ImportWriter::Begin(int autoGroupField) {
    DbAccess access = m_data.access();
    access.requireReady();
    auto pending = std::make_unique<Pending>(access.beginWork());
    // The main transaction sees its own unsaved inserts, ours the rows it has deleted but not saved: the
    // next id must be free for both, or the insert would collide with unsaved work.
    pending->lastId =
        std::max(pending->work.scalar(MaxIdSql).value_or(0), access.scalar(MaxIdSql).value_or(0));
    pending->firstId = static_cast<int>(pending->lastId + 1);
    pending->insert.emplace(pending->work.prepare(InsertSql));
    pending->insert->bind(2, 0).bind(3, 1);
    pending->autoGroupField = autoGroupField >= 1 && autoGroupField <= FieldCount ? autoGroupField : 0;
    m_pending = std::move(pending);
}

void ImportWriter::Add(const std::vector<std::string>& row, const ImportLayout& layout) {
    DbAccess lock = m_data.access();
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
        p.insert->bind(1, id);
        for (int f = 1; f <= FieldCount; ++f)
            p.insert->bind(f + 3, cell(f));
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
    DbAccess access = m_data.access();
    ImportResult result;
    if (!m_pending) {
        result.error = "The import was not started or has failed.";
        return result;
    }
    std::unique_ptr<Pending> p = std::move(m_pending);
    try {
        p->insert.reset();
        p->work.commit();
    } catch (const DbError& e) {
        result.error = e.what();
        return result;
    }
    result.inserted = p->count;
    result.firstId = p->count > 0 ? p->firstId : 0;
    if (p->count > 0)
        access.markModified();
    if (p->memberships.empty())
        return result;
    try {
        DbStatement add = access.prepare("insert into GROUP_MAIL ( IDGROUP, IDMAIL) values  ( ?, ?)");
        for (const auto& [group, record] : p->memberships) {
            add.bind({group, record});
            add.execute();
            ++result.grouped;
        }
    } catch (const DbError& e) {
        result.error = e.what(); // the records stay; only memberships are missing
    }
    if (result.grouped > 0)
        access.markModified();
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
    DbAccess lock = m_data.access();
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

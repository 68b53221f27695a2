/*
 * Implements the facade's compound operations and the DbFile events. attached() resets the query,
 * loads the captions and makes sure the two special groups exist; committing() saves the captions
 * before a commit; releasing() empties the view. The view methods change RecordQuery, and
 * Refresh() turns it into RecordView's id list while storing the where clause and select text that
 * BulkUpdate, SelectSql and ViewWhere use.
 */
#include "db/TDbData.h"

namespace corvane::db {

namespace {

constexpr int SendResultColumn = 0;
constexpr int SelectedColumn = 1;
constexpr int FirstFieldColumn = 2;
constexpr int LastFieldColumn = FirstFieldColumn + FieldCount - 1;
constexpr const char* InitialOrder = " ID asc ";

} // namespace

TDbData::TDbData(DbConfig config, DbObserver* observer)
    : m_observer(observer), m_session([&config] {
          fb::ConnectParams params;
          params.password = config.password;
          params.forcedWrites = false; // working copies are private scratch files; saving copies and flushes
          return params;
      }()),
      m_file(std::move(config), m_session, *this, observer), m_captions(m_session, observer) {}

TDbData::~TDbData() {
    // Detaches without deleting the working file.
    m_file.disconnect(false);
}

void TDbData::setObserver(DbObserver* observer) {
    m_observer = observer;
    m_file.setObserver(observer);
    m_captions.setObserver(observer);
}

void TDbData::attached() {
    // Group -1, an empty filter and ID order, so each newly attached file starts from the same
    // query.
    m_query.setGroup(-1);
    m_query.addFilterCondition(false, "");
    m_query.setOrder(InitialOrder);
    m_captions.load();
    // Runs on every attach, since every send selection leaves out the members of these two groups.
    EnsureUnsubscribeGroup();
    EnsureBouncedGroup();
}

void TDbData::committing() {
    m_captions.save();
}

void TDbData::releasing() noexcept {
    m_view.clear();
}

// ---- records ----

void TDbData::DeleteRecord(int groupId, int recordId, bool permanently) {
    if (permanently)
        m_records.remove(recordId);
    else if (groupId >= 1)
        m_records.removeFromGroup(groupId, recordId);
}

void TDbData::RemoveFromGroupOrDelete(int groupId, int recordId) {
    // Unlike DeleteRecord, a groupId of 0 or less deletes the record itself.
    if (groupId > 0)
        m_records.removeFromGroup(groupId, recordId);
    else
        m_records.remove(recordId);
}

void TDbData::ClearDatabase() {
    DbAccess lock = access();
    lock.requireReady();
    // The view is cleared first, since its ids would name deleted records; the commit then makes
    // the deletion durable.
    m_view.clear();
    m_records.removeAll();
    DbCommit(false);
}

int TDbData::FirstTooLongField(const RecordFields& fields) const {
    for (int f = 0; f < FieldCount; ++f) {
        // Counts UTF-8 characters, not bytes: with StringSize 50, a 50-letter text with accented
        // letters fits even though it has more than 50 bytes.
        if (Utf8Length(fields[static_cast<size_t>(f)]) > static_cast<size_t>(StringSize()))
            return f + 1;
    }
    return 0;
}

TDbData::FormResult TDbData::SaveRecordForm(std::optional<int> editId, const RecordFields& fields,
                                            int autoGroupField) {
    DbAccess lock = access();
    FormResult result;
    if (!lock.ready())
        return result;
    // Refused before anything is written, so saved stays false and id stays -1.
    if ((result.tooLongField = FirstTooLongField(fields)) != 0)
        return result;
    if (editId) {
        UpdateRecord(*editId, fields);
        result.id = *editId;
    } else {
        result.id = InsertRecord(fields);
        // Only a new record joins a group. Example: autoGroupField 3 looks up the group named by
        // fields[2]; a name with no group (-1) adds the record to none.
        if (autoGroupField >= 1 && autoGroupField <= FieldCount) {
            const int group = GroupIdByName(fields[static_cast<size_t>(autoGroupField - 1)]);
            if (group != -1)
                AddToGroup(group, result.id);
        }
    }
    result.saved = true;
    return result;
}

std::int64_t TDbData::CountSendRecords(const SendSelection& selection) {
    DbAccess lock = access();
    // Only Group mode needs an id; the other modes pass -1, which whereClause does not use.
    const int group = selection.mode == SendSelectionMode::Group ? GroupIdByName(selection.groupName) : -1;
    return m_records.countSendRecords(selection, group);
}

void TDbData::ReadSendRecords(const SendSelection& selection, const std::function<void(std::size_t)>& expect,
                              const std::function<void(const Record&)>& each) {
    DbAccess lock = access();
    const int group = selection.mode == SendSelectionMode::Group ? GroupIdByName(selection.groupName) : -1;
    m_records.readSendRecords(selection, group, expect, each);
}

// ---- view ----

void TDbData::Refresh() {
    DbAccess lock = access();
    if (!lock.ready())
        return;
    // The where and select texts are stored only after the id read returns, so a failing query
    // keeps the previous ones.
    std::vector<int> ids = m_records.ids(m_query.idSql(), MaxViewRecords);
    m_shownWhere = m_query.whereClause();
    m_shownSelect = m_query.selectSql();
    m_view.reset(std::move(ids));
}

void TDbData::SetCurrentGroup(int groupId) {
    DbAccess lock = access();
    m_query.setGroup(groupId);
}

int TDbData::CurrentGroup() const {
    DbAccess lock = m_session.access();
    return m_query.group();
}

void TDbData::SetDisplayMode(DisplayMode mode) {
    DbAccess lock = access();
    m_query.setDisplayMode(mode);
    Refresh();
}

DisplayMode TDbData::CurrentDisplayMode() const {
    DbAccess lock = m_session.access();
    return m_query.displayMode();
}

void TDbData::AddFilterCondition(bool joinWithOr, const std::string& condition) {
    DbAccess lock = access();
    m_query.addFilterCondition(joinWithOr, condition);
}

std::string TDbData::FilterCondition() const {
    DbAccess lock = m_session.access();
    return m_query.filter();
}

void TDbData::SetOrder(const std::string& orderClause) {
    DbAccess lock = access();
    m_query.setOrder(orderClause);
}

bool TDbData::SetOrderColumn(int column, bool ascending) {
    DbAccess lock = access();
    std::string name;
    const auto& fieldCaptions = m_captions.fieldCaptions();
    if (column == SendResultColumn) {
        name = "SENDED";
    } else if (column == SelectedColumn) {
        name = "SENDING";
    } else if (column >= FirstFieldColumn && column <= LastFieldColumn &&
               static_cast<size_t>(column - FirstFieldColumn) < fieldCaptions.size()) {
        // An entry "NAME=Caption" gives NAME, and an entry without "=" is taken whole. Example:
        // column 4 reads entry 2.
        const std::string& entry = fieldCaptions[static_cast<size_t>(column - FirstFieldColumn)];
        name = entry.substr(0, entry.find('='));
    } else {
        return false;
    }
    m_query.setOrder(" " + name + (ascending ? " asc" : " desc"));
    Refresh();
    return true;
}

std::string TDbData::OrderClause() const {
    DbAccess lock = m_session.access();
    return m_query.order();
}

std::string TDbData::SelectSql() const {
    DbAccess lock = m_session.access();
    return m_shownSelect;
}

std::string TDbData::ViewWhere() const {
    DbAccess lock = m_session.access();
    return m_shownWhere;
}

void TDbData::BulkUpdate(bool useCurrentView, const std::string& setClause,
                         const std::string& extraCondition) {
    DbAccess lock = access();
    m_records.bulkUpdate(useCurrentView ? m_shownWhere : std::string(), setClause, extraCondition);
}

void TDbData::SelectAll() {
    // The extra condition leaves out rows that already hold the new value.
    BulkUpdate(true, " Sending = 1 ", " (Sending <> 1) ");
    Refresh();
}

void TDbData::SelectNone() {
    BulkUpdate(true, " Sending = 0 ", " (Sending <> 0) ");
    Refresh();
}

void TDbData::SelectUnsent() {
    // Unsent records (0) are selected and delivered ones (1) deselected; any other result, such as
    // a failure (2), keeps its selection.
    BulkUpdate(true, " Sending = 1 ", " (Sended = 0) ");
    BulkUpdate(true, " Sending = 0 ", " (Sended = 1) ");
    Refresh();
}

void TDbData::ClearTransmissionResult() {
    // Resets every shown send result to 0, skipping rows already at 0.
    BulkUpdate(true, " Sended = 0 ", " (Sended <> 0) ");
    Refresh();
}

} // namespace corvane::db

#pragma once
// The recipient database of one run: a private working copy of the user's .klb file, attached through the
// embedded Firebird engine with one long-lived main transaction. Every record, group, caption and view
// operation of the program goes through this facade; behind it DbFile keeps the file's life cycle,
// RecordStore the records and their send results, GroupStore the groups, CaptionStore the captions, and
// RecordQuery with RecordView the editor's view. One DbSession holds the lock, the attachment and the main
// transaction for all of them; other code gets at them only through access().
//
// Errors: every failure raises DbError (db/DbError.h). A false result is an answer (declined, not found,
// nothing to attach), never a failure. Reading a closed database gives nothing; changing one raises
// DbError NotOpen.

#include "db/CaptionStore.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/DbFile.h"
#include "db/DbObserver.h"
#include "db/DbSession.h"
#include "db/GroupStore.h"
#include "db/Record.h"
#include "db/RecordQuery.h"
#include "db/RecordStore.h"
#include "db/RecordView.h"
#include "db/SendSelection.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace corvane::db {

/// Owned by the window or the command that works on the database; safe to use from several threads (the
/// send thread records results while the window reads the view).
class TDbData : private DbFile::Events {
public:
    explicit TDbData(DbConfig config, DbObserver* observer = nullptr);
    ~TDbData() override;
    TDbData(const TDbData&) = delete;
    TDbData& operator=(const TDbData&) = delete;

    void setObserver(DbObserver* observer);
    void setStrFieldSize(int size) { m_file.setStrFieldSize(size); }

    /// Holds the database's lock for a batch of work and runs SQL in the main transaction (see DbAccess).
    [[nodiscard]] DbAccess access() { return m_session.access(); }

    // ---- file life cycle (see DbFile) ----
    bool DbCreate(const std::filesystem::path& path) { return m_file.create(path); }
    bool DbConnect() { return m_file.connect(); }
    void DbDisconnect(bool deleteWorkingFile) { m_file.disconnect(deleteWorkingFile); }
    std::filesystem::path DbMakeWorkingPath() { return m_file.makeWorkingPath(); }
    /// Removes a working file this object made (not attached) and gives up its owner lock.
    void DbRemoveWorkingFile(const std::filesystem::path& path) { m_file.removeWorkingFile(path); }
    void DbOpenCopy(const std::filesystem::path& source) { m_file.openCopy(source); }
    void DbCommit(bool final) { m_file.commit(final); }
    void DbSaveAs(const std::filesystem::path& target) { m_file.saveAs(target); }
    bool DbQuerySave() { return m_file.querySave(); }
    void DbLoadStringSize() { m_file.loadStringSize(); }
    bool OpenDatabaseFile(const std::filesystem::path& path, bool projectOpen = false) {
        return m_file.openFile(path, projectOpen);
    }
    /// OpenDatabaseFile in three steps, the long middle one on another thread (see DbFile::prepareOpen).
    bool MayOpenDatabaseFile(const std::filesystem::path& path, bool projectOpen) {
        return m_file.mayOpen(path, projectOpen);
    }
    PreparedFile PrepareDatabaseFile(const std::filesystem::path& path, const OpenControl& control) {
        return m_file.prepareOpen(path, control);
    }
    void OpenPreparedDatabaseFile(const PreparedFile& file) { m_file.openPrepared(file); }
    void DiscardPreparedDatabaseFile(const PreparedFile& file) noexcept { m_file.discardPrepared(file); }
    bool OpenDefaultDatabase(const std::string& defaultDbPath) { return m_file.openDefault(defaultDbPath); }
    void DbWriteEmbedded(std::ostream& out) { m_file.writeEmbedded(out); }
    void DbReadEmbedded(std::istream& in, std::uint64_t streamSize) { m_file.readEmbedded(in, streamSize); }

    [[nodiscard]] bool IsConnected() const { return m_session.attached(); }
    /// Attached with the main transaction started.
    [[nodiscard]] bool Ready() const { return m_session.ready(); }
    [[nodiscard]] int StringSize() const { return m_file.stringSize(); }
    [[nodiscard]] bool DbModified() const { return m_session.modified(); }
    void SetModified() { m_session.setModified(true); }
    [[nodiscard]] const std::filesystem::path& WorkingPath() const { return m_file.workingPath(); }
    void SetWorkingPath(std::filesystem::path path) { m_file.setWorkingPath(std::move(path)); }
    /// The user file the working copy came from (empty for a new database).
    [[nodiscard]] const std::filesystem::path& CurrentFilePath() const { return m_file.currentFile(); }

    // ---- records (see RecordStore) ----
    using Flag = RecordFlag;
    int InsertRecord(const RecordFields& fields) { return m_records.insert(fields); }
    void UpdateRecord(int id, const RecordFields& fields) { m_records.update(id, fields); }
    void SetRecordField(int id, int fieldIndex, const std::string& text) {
        m_records.setField(id, fieldIndex, text);
    }
    void SetRecordFlag(int id, Flag which, int value) { m_records.setFlag(id, which, value); }
    /// Records the send result of one record; safe to call from the send thread.
    SendStatusWrite SetSendStatus(int id, int result) { return m_records.setSendStatus(id, result); }
    /// The same; when the result is Failed, `failure` says why.
    SendStatusWrite SetSendStatus(int id, int result, std::string& failure) {
        return m_records.setSendStatus(id, result, &failure);
    }
    void SwapRecordFields(int id, int fieldA, const std::string& valueA, int fieldB,
                          const std::string& valueB) {
        m_records.swapFields(id, fieldA, valueA, fieldB, valueB);
    }
    /// Deletes the record when `permanently`, otherwise takes it out of group `groupId` (>= 1; else nothing).
    void DeleteRecord(int groupId, int recordId, bool permanently);
    /// Takes the record out of the group (`groupId` > 0), or deletes it in the root view.
    void RemoveFromGroupOrDelete(int groupId, int recordId);
    int DeleteRecordsByValue(const std::string& columnName, const std::string& value) {
        return m_records.removeByValue(columnName, value);
    }
    /// Deletes every record and commits.
    void ClearDatabase();
    [[nodiscard]] std::int64_t CountRecords() { return m_records.count(); }
    [[nodiscard]] bool AddressExists(const std::string& address) { return m_records.addressExists(address); }
    /// Every address with its records, read once (see AddressLookup).
    [[nodiscard]] AddressLookup LoadAddressLookup() { return m_records.addressLookup(); }
    [[nodiscard]] std::optional<Record> LoadRecord(int id) { return m_records.load(id); }
    /// The first field (1-based) whose text has more characters than StringSize, or 0.
    [[nodiscard]] int FirstTooLongField(const RecordFields& fields) const;
    /// The record form's save: refuses too long texts (returns that field), inserts or updates, and puts
    /// an added record into the group named by its `autoGroupField` (1-based, 0 = none) when that exists.
    /// Not saved when no database is open.
    struct FormResult {
        bool saved = false;
        int tooLongField = 0;
        int id = -1;
    };
    FormResult SaveRecordForm(std::optional<int> editId, const RecordFields& fields, int autoGroupField);
    /// The number of records a run of `selection` sends to. Raises DbError.
    [[nodiscard]] std::int64_t CountSendRecords(const SendSelection& selection);
    /// Reads the records a run sends to (see RecordStore::readSendRecords). Raises DbError.
    void ReadSendRecords(const SendSelection& selection, const std::function<void(std::size_t)>& expect,
                         const std::function<void(const Record&)>& each);

    // ---- groups (see GroupStore) ----
    int AddGroup(const std::string& name) { return m_groups.add(name); }
    [[nodiscard]] int GroupIdByName(const std::string& name) { return m_groups.idByName(name); }
    void RenameGroup(int id, const std::string& name) { m_groups.rename(id, name); }
    void DeleteGroup(int id) { m_groups.remove(id); }
    void AddToGroup(int groupId, int recordId) { m_groups.addMember(groupId, recordId); }
    void MoveToGroup(int groupId, int recordId) { m_groups.moveMember(groupId, recordId); }
    void EnsureUnsubscribeGroup() { m_groups.ensure(UnsubscribeGroupId, "Unsubscribe"); }
    void EnsureBouncedGroup() { m_groups.ensure(BouncedGroupId, "Bounced"); }
    bool MoveAddressToUnsubscribe(const std::string& address) {
        return m_groups.moveAddress(address, UnsubscribeGroupId);
    }
    /// Moves into the Bounced group when `moveBouncedRecipient`, otherwise deletes the records.
    bool MoveAddressToBounced(const std::string& address, bool moveBouncedRecipient) {
        return m_groups.moveAddress(address, moveBouncedRecipient ? BouncedGroupId : -1);
    }
    /// MoveAddressToUnsubscribe and MoveAddressToBounced for records already found (AddressLookup).
    bool MoveRecordsToUnsubscribe(const std::vector<int>& ids) {
        return m_groups.moveRecords(ids, UnsubscribeGroupId);
    }
    bool MoveRecordsToBounced(const std::vector<int>& ids, bool moveBouncedRecipient) {
        return m_groups.moveRecords(ids, moveBouncedRecipient ? BouncedGroupId : -1);
    }
    [[nodiscard]] std::vector<GroupInfo> ListGroups() { return m_groups.list(); }

    // ---- captions (see CaptionStore) ----
    void LoadFieldCaptions() { m_captions.load(); }
    void SaveFieldCaptions() { m_captions.save(); }
    void SetFieldCaption(const std::string& columnName, const std::string& caption) {
        m_captions.setFieldCaption(columnName, caption);
    }
    /// The caption table, position 1 to 24 at index 0 to 23.
    [[nodiscard]] const std::array<std::string, CaptionCount>& Captions() const {
        return m_captions.captions();
    }
    void SetCaption(int position, std::string caption) {
        m_captions.setCaption(position, std::move(caption));
    }
    /// Entries "COLUMN=Caption" in ORDER_F order.
    [[nodiscard]] const std::vector<std::string>& FieldCaptions() const { return m_captions.fieldCaptions(); }
    /// Applies the "Edit Field Names" dialog: every changed caption is stored and committed at once.
    /// Returns true when something changed.
    bool EditCaptions(const std::array<std::string, CaptionCount>& edited) { return m_captions.edit(edited); }

    // ---- view: group, filter, display mode, order (see RecordQuery, RecordView) ----
    /// Runs the query and gives the view its ids (rows are read when shown).
    void Refresh();
    void SetCurrentGroup(int groupId);
    [[nodiscard]] int CurrentGroup() const;
    /// Sets the display mode and refreshes.
    void SetDisplayMode(DisplayMode mode);
    [[nodiscard]] DisplayMode CurrentDisplayMode() const;
    void AddFilterCondition(bool joinWithOr, const std::string& condition);
    [[nodiscard]] std::string FilterCondition() const;
    void SetOrder(const std::string& orderClause);
    /// The sort commands: column 0 send result, 1 selected, 2..21 the fields. False for other columns.
    bool SetOrderColumn(int column, bool ascending);
    [[nodiscard]] std::string OrderClause() const;
    /// The SQL of the records shown since the last Refresh ("select * from MAILS" before the first).
    [[nodiscard]] std::string SelectSql() const;
    /// The where clause of the records shown since the last Refresh (empty before the first: every record).
    [[nodiscard]] std::string ViewWhere() const;
    /// `update Mails set <setClause>` on the shown records (`useCurrentView`) or all, narrowed by
    /// `extraCondition` when given.
    void BulkUpdate(bool useCurrentView, const std::string& setClause, const std::string& extraCondition);
    // The editor's selection commands on the displayed records (each refreshes the view).
    void SelectAll();
    void SelectNone();
    void SelectUnsent();
    void ClearTransmissionResult();
    [[nodiscard]] RecordView& View() { return m_view; }
    /// The values the text lists of the filter and automatic-text dialogs offer: at most this many, so
    /// that a field with a distinct value in each of a million records does not stall the dialog.
    static constexpr std::size_t MaxListedValues = 1000;
    /// Distinct values of one column (the filter dialog's text lists), the first `limit` of them.
    [[nodiscard]] std::vector<std::string> DistinctValues(const std::string& columnName,
                                                          std::size_t limit = MaxListedValues) {
        return m_records.distinctValues(columnName, limit);
    }

private:
    void attached() override;
    void committing() override;
    void releasing() noexcept override;

    DbObserver* m_observer;
    mutable DbSession m_session; ///< mutable: the const queries take its lock too
    DbFile m_file;
    RecordStore m_records{m_session};
    GroupStore m_groups{m_session};
    CaptionStore m_captions;
    RecordQuery m_query;
    std::string m_shownWhere;                          ///< of the last Refresh
    std::string m_shownSelect = "select * from MAILS"; ///< of the last Refresh
    RecordView m_view{m_session};
};

} // namespace corvane::db

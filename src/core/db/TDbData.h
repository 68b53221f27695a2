#pragma once
// The recipient database of one run: a private working copy of the user's .klb file, attached through the
// embedded Firebird engine with one long-lived write transaction. Every record, group, caption and view
// operation of the program goes through this object.

#include "db/DbObserver.h"
#include "db/Record.h"
#include "db/RecordView.h"
#include "db/fb/Database.h"
#include "db/fb/Transaction.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::db {

namespace fb {
class Statement;
}

/// Where and how databases are made and attached; filled from the folders and the settings.
struct DbConfig {
    std::filesystem::path stateFolder; ///< working copies "KLV_data_<n>.klb"
    std::filesystem::path dbLogFile;   ///< diagnostic log of the last creation ("db_log.txt")
    /// The engine's lock files (a private folder; the system-wide one may belong to another user). Takes
    /// effect only when set before the process first uses the engine and FIREBIRD_LOCK is not set.
    std::filesystem::path lockFolder;
    std::string password = "rivetlamp"; ///< the database password setting
    int strFieldSize = 100;             ///< text column length of new databases
};

/// One group with its number of members (the editor's group list, `db show`).
struct GroupInfo {
    int id = -1;
    std::string name;
    std::int64_t members = 0;
};

/// The record view's display modes.
enum class DisplayMode { All = 0, Selected = 1, Sent = 2, Unsent = 3, Errors = 4 };

/// Where SetSendStatus wrote a result.
enum class SendStatusWrite {
    Committed, ///< in its own transaction, durable at once
    Pending,   ///< the row had unsaved changes of the main transaction: written there (durable at commit)
    Failed,    ///< not attached or the engine refused
};

class TDbData {
public:
    explicit TDbData(DbConfig config, DbObserver* observer = nullptr);
    ~TDbData();
    TDbData(const TDbData&) = delete;
    TDbData& operator=(const TDbData&) = delete;

    void setObserver(DbObserver* observer) { m_observer = observer; }
    void setStrFieldSize(int size) { m_config.strFieldSize = size; }

    // ---- file lifecycle ----
    /// Builds a new database at `path` (normally the working path) with the full schema and leaves it
    /// closed. Asks before replacing an existing file. Returns false when refused or when the engine
    /// failed; the engine's message is then in lastError() and in the creation log.
    bool DbCreate(const std::filesystem::path& path);
    /// Attaches to the working file and starts the main transaction; false when already attached or the
    /// file is missing. Throws fb::FbError when the engine refuses the file.
    bool DbConnect();
    /// Rolls back and detaches; optionally deletes the working file. Unsaved changes are lost.
    void DbDisconnect(bool deleteWorkingFile);
    /// Picks the next free working-file name (numbered from 1) and makes it the working path.
    std::filesystem::path DbMakeWorkingPath();
    /// A new working path holding a copy of `source`. Throws std::filesystem::filesystem_error.
    void DbOpenCopy(const std::filesystem::path& source);
    /// Writes the captions and commits the main transaction (ending it when `final`).
    bool DbCommit(bool final);
    /// Commits and copies the working file to `target` (atomically, flushed to disk), then re-attaches.
    bool DbSaveAs(const std::filesystem::path& target);
    /// Asks whether to keep unsaved changes; false when the user cancelled or the commit failed.
    bool DbQuerySave();
    void DbLoadStringSize();
    /// Opens a user file: a working copy, attached, every record selected. `projectOpen` makes it ask
    /// before replacing a project's database. False when the file is missing, the user declined, or the
    /// file is no database (lastError() says why; the database that was open stays open).
    bool OpenDatabaseFile(const std::filesystem::path& path, bool projectOpen = false);
    /// Opens `defaultDbPath` when that file exists (true), otherwise starts an empty database (false;
    /// an unreachable non-empty setting is reported through the observer first).
    bool OpenDefaultDatabase(const std::string& defaultDbPath);
    /// Appends the embedded block "DBYH", length (little-endian), database file. False on failure.
    bool DbWriteEmbedded(std::ostream& out);
    /// Reads an embedded block at the stream's position into a new working file (not attached yet).
    /// `streamSize` is the whole file's size. False for an unknown tag or a block that does not fit.
    bool DbReadEmbedded(std::istream& in, std::uint64_t streamSize);

    [[nodiscard]] bool IsConnected() const;
    [[nodiscard]] int StringSize() const { return m_stringSize < 0 ? 100 : m_stringSize; }
    [[nodiscard]] bool DbModified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    [[nodiscard]] const std::filesystem::path& WorkingPath() const { return m_workingPath; }
    void SetWorkingPath(std::filesystem::path path) { m_workingPath = std::move(path); }
    /// The user file the working copy came from (empty for a new database).
    [[nodiscard]] const std::filesystem::path& CurrentFilePath() const { return m_currentFile; }
    [[nodiscard]] const std::string& lastError() const { return m_lastError; }

    // ---- records ----
    int InsertRecord(const RecordFields& fields);
    void UpdateRecord(int id, const RecordFields& fields);
    void SetRecordField(int id, int fieldIndex, const std::string& text);
    enum class Flag { SendResult, Selected };
    void SetRecordFlag(int id, Flag which, int value);
    /// Records the send result of one record; safe to call from the send thread.
    SendStatusWrite SetSendStatus(int id, int result);
    void SwapRecordFields(int id, int fieldA, const std::string& valueA, int fieldB,
                          const std::string& valueB);
    void DeleteRecord(int groupId, int recordId, bool permanently);
    void RemoveFromGroupOrDelete(int groupId, int recordId);
    int DeleteRecordsByValue(const std::string& columnName, const std::string& value);
    void ClearDatabase();
    [[nodiscard]] std::int64_t CountRecords();
    [[nodiscard]] bool AddressExists(const std::string& address);
    [[nodiscard]] std::optional<Record> LoadRecord(int id);
    /// The first field (1-based) whose text has more characters than StringSize, or 0.
    [[nodiscard]] int FirstTooLongField(const RecordFields& fields) const;
    /// The record form's save: refuses too long texts (returns that field), inserts or updates, and puts
    /// an added record into the group named by its `autoGroupField` (1-based, 0 = none) when that exists.
    struct FormResult {
        bool saved = false;
        int tooLongField = 0;
        int id = -1;
    };
    FormResult SaveRecordForm(std::optional<int> editId, const RecordFields& fields, int autoGroupField);

    // ---- groups ----
    int AddGroup(const std::string& name);
    [[nodiscard]] int GroupIdByName(const std::string& name);
    void RenameGroup(int id, const std::string& name);
    void DeleteGroup(int id);
    void AddToGroup(int groupId, int recordId);
    void MoveToGroup(int groupId, int recordId);
    void EnsureUnsubscribeGroup();
    void EnsureBouncedGroup();
    bool MoveAddressToUnsubscribe(const std::string& address);
    /// Moves into the Bounced group when `moveBouncedRecipient`, otherwise deletes the records.
    bool MoveAddressToBounced(const std::string& address, bool moveBouncedRecipient);
    [[nodiscard]] std::vector<GroupInfo> ListGroups();

    // ---- captions ----
    void LoadFieldCaptions();
    void SaveFieldCaptions();
    void SetFieldCaption(const std::string& columnName, const std::string& caption);
    /// The caption table, position 1 to 24 at index 0 to 23.
    [[nodiscard]] const std::array<std::string, 24>& Captions() const { return m_captions; }
    void SetCaption(int position, std::string caption) { m_captions.at(position - 1) = std::move(caption); }
    /// Entries "COLUMN=Caption" in ORDER_F order.
    [[nodiscard]] const std::vector<std::string>& FieldCaptions() const { return m_fieldCaptions; }
    /// Applies the "Edit Field Names" dialog: every changed caption is stored and committed at once.
    /// Returns true when something changed.
    bool EditCaptions(const std::array<std::string, 24>& edited);

    // ---- view: group, filter, display mode, order ----
    void Refresh();
    void SetCurrentGroup(int groupId) { m_currentGroup = groupId; }
    [[nodiscard]] int CurrentGroup() const { return m_currentGroup; }
    void SetDisplayMode(DisplayMode mode);
    [[nodiscard]] DisplayMode CurrentDisplayMode() const { return m_displayMode; }
    void AddFilterCondition(bool joinWithOr, const std::string& condition);
    [[nodiscard]] const std::string& FilterCondition() const { return m_filterCondition; }
    void SetOrder(const std::string& orderClause) { m_orderClause = orderClause; }
    /// The sort commands: column 0 send result, 1 selected, 2..21 the fields. False for other columns.
    bool SetOrderColumn(int column, bool ascending);
    [[nodiscard]] const std::string& OrderClause() const { return m_orderClause; }
    [[nodiscard]] const std::string& SelectSql() const { return m_selectSql; }
    void BulkUpdate(bool useCurrentView, const std::string& setClause, const std::string& extraCondition);
    // The editor's selection commands on the displayed records (each refreshes the view).
    void SelectAll();
    void SelectNone();
    void SelectUnsent();
    void ClearTransmissionResult();
    [[nodiscard]] RecordView& View() { return *m_view; }
    /// Distinct values of one column (the filter dialog's text lists).
    [[nodiscard]] std::vector<std::string> DistinctValues(const std::string& columnName);

    // ---- for the other parts of the database layer ----
    /// True when attached with the main transaction started.
    [[nodiscard]] bool Ready() const;
    fb::Database& database() { return m_db; }
    fb::Transaction& mainTransaction() { return m_tx; }
    std::recursive_mutex& mutex() { return m_mutex; }

private:
    fb::ConnectParams connectParams() const;
    void execMain(const std::string& sql);
    std::vector<int> selectIds(const std::string& sql);
    bool moveAddressToGroup(const std::string& address, int groupId);
    void ensureGroup(int id, const char* name);
    void closeView();
    void freeStatements() noexcept;

    DbConfig m_config;
    DbObserver* m_observer;
    mutable std::recursive_mutex m_mutex;
    fb::Database m_db;
    fb::Transaction m_tx;
    /// SetSendStatus's UPDATE, prepared at its first use on an attachment (a run records thousands of
    /// results) and freed before the attachment ends.
    std::unique_ptr<fb::Statement> m_sendStatusStatement;
    std::filesystem::path m_workingPath;
    std::filesystem::path m_currentFile;
    bool m_modified = false;
    int m_stringSize = -1;
    std::string m_lastError;
    std::vector<std::string> m_createScripts;
    std::array<std::string, 24> m_captions;
    std::vector<std::string> m_fieldCaptions;
    int m_currentGroup = -1;
    std::string m_filterCondition;
    std::string m_orderClause = " ID asc ";
    std::string m_displayCondition;
    DisplayMode m_displayMode = DisplayMode::All;
    std::string m_selectSql = "select * from MAILS";
    std::unique_ptr<RecordView> m_view;
};

} // namespace corvane::db

#pragma once
// The life cycle of the recipient database file: working copies, creation, attach and detach, commit,
// saving, and the embedded block of project files.

#include "app/OwnerLock.h"
#include "db/DbFileCheck.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace corvane::db {

class DbObserver;
class DbSession;

/// Where and how databases are made and attached; filled from the folders and the settings.
struct DbConfig {
    std::filesystem::path stateFolder; ///< working copies "KLV_data_<n>.klb"
    std::filesystem::path dbLogFile;   ///< diagnostic log of the last creation ("db_log.txt")
    /// The engine's lock files (a private folder; the system-wide one may belong to another user). Takes
    /// effect only when set before the process first uses the engine and FIREBIRD_LOCK is not set.
    std::filesystem::path lockFolder;
    std::string password = "rivetlamp"; ///< the database password setting
    int strFieldSize = 100;             ///< text column length of new databases
    DbCheckSettings check;              ///< the check of files from the user before they are attached
};

/// The steps of preparing a user file for opening, as a progress display names them.
enum class OpenStage {
    Copying,   ///< the working copy is written (a percentage is known)
    Checking,  ///< the checker reads the copy in its own process
    Selecting, ///< every record of the copy is selected
};

/// How the thread that prepares an opening reports and is stopped.
struct OpenControl {
    /// Set from another thread to stop the preparation (within a few hundredths of a second, except
    /// while the records are selected, which is not interrupted).
    const std::atomic<bool>* stop = nullptr;
    /// Called on the preparing thread at each step; `percent` is -1 when unknown.
    std::function<void(OpenStage stage, int percent)> progress;

    [[nodiscard]] bool stopped() const { return stop && stop->load(); }
    void report(OpenStage stage, int percent) const {
        if (progress)
            progress(stage, percent);
    }
};

/// A user file's working copy made ready for opening: copied, checked and every record selected, not
/// attached. prepareOpen makes it; openPrepared attaches it or discardPrepared removes it.
struct PreparedFile {
    std::filesystem::path source;      ///< the user's file
    std::filesystem::path copy;        ///< the working copy
    std::vector<RebuiltIndex> rebuilt; ///< damaged indexes the check rebuilt in the copy
};

/// The program works on a private working copy of the user's file, attached through the session. The
/// parts that keep state per attachment hear of its changes through Events. Every failure raises DbError;
/// a false result is an answer (declined, nothing to attach), never a failure. Owned by TDbData.
class DbFile {
public:
    /// What the owner does at the turns of the life cycle.
    class Events {
    public:
        virtual ~Events() = default;
        /// The main transaction has just started on a new attachment.
        virtual void attached() = 0;
        /// A commit is about to write the main transaction.
        virtual void committing() = 0;
        /// The main transaction's work is about to end or be discarded: drop what was read from it.
        virtual void releasing() noexcept = 0;
    };

    DbFile(DbConfig config, DbSession& session, Events& events, DbObserver* observer);
    void setObserver(DbObserver* observer) { m_observer = observer; }
    void setStrFieldSize(int size) { m_config.strFieldSize = size; }

    /// Builds a new database at `path` (normally the working path) with the full schema and leaves it
    /// closed. Asks before replacing an existing file: false when the user declines. Raises DbError when
    /// the engine fails (the engine's message is also in the creation log).
    bool create(const std::filesystem::path& path);
    /// Attaches to the working file and starts the main transaction; false when already attached or the
    /// file is missing. Raises DbError when the engine refuses the file. When the check of this copy
    /// rebuilt damaged indexes, the observer is told once the copy is attached.
    bool connect();
    /// Rolls back and detaches; optionally deletes the working file. Unsaved changes are lost.
    void disconnect(bool deleteWorkingFile) noexcept;
    /// Picks the next free working-file name (numbered from 1) and makes it the working path. This object
    /// holds the name's owner lock (see WorkingCopies.h) until the file is removed through it or it ends.
    std::filesystem::path makeWorkingPath();
    /// Removes a working file this object made (not attached) and gives up its owner lock.
    void removeWorkingFile(const std::filesystem::path& path) noexcept;
    /// A new working path holding a copy of the user's file `source`, checked (DbFileCheck.h) and not
    /// attached yet. Raises DbError File when it cannot be copied, NotADatabase when the check refuses it;
    /// then the copy is gone and the working path is what it was.
    void openCopy(const std::filesystem::path& source);
    /// Writes the captions and commits the main transaction (ending it when `final`).
    void commit(bool final);
    /// Commits and copies the working file to `target` (atomically, flushed to disk), then re-attaches.
    void saveAs(const std::filesystem::path& target);
    /// Asks whether to keep unsaved changes; false when the user cancelled.
    bool querySave();
    /// Reads the text column length of the attached file.
    void loadStringSize();
    /// Opens a user file: a working copy, checked (DbFileCheck.h), attached, every record selected.
    /// `projectOpen` makes it ask before replacing a project's database. False when the file is missing or
    /// the user declined; raises DbError NotADatabase for a file that is no database or that the check
    /// refuses (the database that was open stays open), File when the check cannot run. No working copy
    /// is left behind by a failure.
    bool openFile(const std::filesystem::path& path, bool projectOpen);
    /// openFile's first step: whether `path` exists and, with `projectOpen`, the user agrees to replace the
    /// project's database.
    bool mayOpen(const std::filesystem::path& path, bool projectOpen);
    /// The long part of openFile, safe to run on another thread while this object is used meanwhile: the
    /// open database is not touched. Raises DbError as openFile does, Stopped when `control` was stopped;
    /// no copy is left behind then.
    PreparedFile prepareOpen(const std::filesystem::path& path, const OpenControl& control = {});
    /// Closes the open database (its unsaved changes are lost) and attaches the prepared copy. Raises
    /// DbError when the engine refuses it; then no database is open and the copy is gone.
    void openPrepared(const PreparedFile& file);
    /// Removes a prepared copy that is not to be opened.
    void discardPrepared(const PreparedFile& file) noexcept;
    /// Opens `defaultDbPath` when that file exists (true), otherwise starts an empty database (false; an
    /// unreachable non-empty setting is reported through the observer first).
    bool openDefault(const std::string& defaultDbPath);
    /// Appends the embedded block "DBYH", length (little-endian), database file; re-attaches afterwards.
    void writeEmbedded(std::ostream& out);
    /// Reads an embedded block at the stream's position into a new working file (checked, not attached
    /// yet). `streamSize` is the whole file's size. Raises DbError NotADatabase for an unknown tag, a block
    /// that does not fit or a database the check refuses, File when the working file cannot be written;
    /// then no new working file is left.
    void readEmbedded(std::istream& in, std::uint64_t streamSize);

    [[nodiscard]] int stringSize() const;
    [[nodiscard]] const std::filesystem::path& workingPath() const { return m_workingPath; }
    void setWorkingPath(std::filesystem::path path) { m_workingPath = std::move(path); }
    /// The user file the working copy came from (empty for a new database).
    [[nodiscard]] const std::filesystem::path& currentFile() const { return m_currentFile; }

private:
    /// The next free working-file name, with its owner lock held here; the working path stays as it is.
    std::filesystem::path reserveWorkingPath();
    /// Moves the owner lock of a working file this object named onto the file itself, now that it exists.
    void adoptWorkingFile(const std::filesystem::path& path);
    /// Checks the user file's working copy `copy`; on refusal removes it, makes `previous` the working
    /// path again and raises.
    void checkCopy(const std::filesystem::path& copy, const std::filesystem::path& previous);

    DbConfig m_config;
    DbSession& m_session;
    Events& m_events;
    DbObserver* m_observer;
    std::filesystem::path m_workingPath;
    std::filesystem::path m_currentFile;
    int m_stringSize = -1;
    /// The indexes the check of the copy about to be attached rebuilt; told and cleared at its attachment.
    std::vector<RebuiltIndex> m_rebuilt;
    /// The owner locks of the working files made here: on the name until the file exists, then on the file.
    struct OwnerLocks {
        app::OwnerLock name;
        app::OwnerLock file;
    };
    std::map<std::filesystem::path, OwnerLocks> m_ownerLocks;
};

} // namespace corvane::db

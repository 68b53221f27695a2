#pragma once
// The journal of the send runs on one user file: an append-only file in the state folder that says, before
// the server can take each mail, which record it belongs to, and after the reply what became of it. A run
// killed at any point leaves there what the next open needs to record every result and to send no mail
// twice.

#include "transmit/RunJournalContents.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::transmit {

/// The kernel's id of the running boot of the machine (empty when it cannot be read).
[[nodiscard]] std::string CurrentBootId();

/// The journal of one user file (a project or a database), open and locked by this process while the
/// object lives: a second process gets RunJournalError Busy until this one ends, by any death. One thread
/// uses it at a time, except that intents() may run on another thread beside dot() and result() (each
/// call is one write to a file opened for appending). Every failure raises RunJournalError.
class RunJournal {
public:
    /// The journal file of `userFile` in `stateFolder`: named after a hash of the file's full path.
    [[nodiscard]] static std::filesystem::path pathFor(const std::filesystem::path& stateFolder,
                                                       const std::filesystem::path& userFile);
    /// True when `userFile` has a journal (of a live run or a run that ended without retiring it).
    [[nodiscard]] static bool exists(const std::filesystem::path& stateFolder,
                                     const std::filesystem::path& userFile);

    /// Opens the journal of `userFile`, creating it (mode 0600) when there is none, and locks it; locks
    /// `userFile` itself too (when it exists), so that a run of another user, with another state folder or
    /// through another name of the same file (a hard link) is refused as well. Raises Busy when another
    /// live run holds either, Io when the journal cannot be made.
    RunJournal(const std::filesystem::path& stateFolder, const std::filesystem::path& userFile);
    /// Unlocks; a journal that holds nothing is removed.
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    /// Everything written so far, by this process or by runs before it.
    [[nodiscard]] RunJournalContents contents() const;
    /// Starts a run: its start time and the working copy it records its results in; flushed to disk.
    void beginRun(const std::filesystem::path& workingCopy, std::chrono::system_clock::time_point started);
    /// The mails of `recordIds` may be taken from now on: written and flushed to disk (once for all of
    /// them) before it returns. A run declares its next mails ahead, so that one flush serves many.
    void intents(const std::vector<int>& recordIds);
    /// The final "." of the record's mail is about to go out. Written, not flushed: it survives the death
    /// of the process, and the intent before it covers a restart of the machine.
    void dot(int recordId);
    /// What became of the record's mail. Written (it survives the death of the process) and flushed with
    /// the next intent.
    void result(int recordId, JournalOutcome outcome);
    /// Flushes what was written to disk.
    void flush();
    /// Deletes the journal: its results are in the saved file. The object holds nothing afterwards.
    void remove();

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] const std::filesystem::path& userFile() const { return m_userFile; }

private:
    void append(const std::string& line, bool flushToDisk);
    /// Takes the lock on the user's file itself; raises Busy when another run holds it.
    void lockUserFile();
    void close() noexcept;

    std::filesystem::path m_path;
    std::filesystem::path m_userFile;
    int m_fd = -1;
    int m_userFd = -1; ///< the user's file, locked for the run (-1: the file does not exist)
};

} // namespace corvane::transmit

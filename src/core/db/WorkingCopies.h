#pragma once
// The working copies of recipient databases in the state folder ("KLV_data_<n>.klb"), each with the owner
// lock of the process that works on it, and the clean-up after runs that were killed: what a process that
// is gone left behind is found at the next start.

#include "app/Folders.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// The name of working copy number `n` (from 1): "KLV_data_<n>.klb".
[[nodiscard]] std::string WorkingCopyName(int n);
/// True for the names WorkingCopyName gives.
[[nodiscard]] bool IsWorkingCopyName(std::string_view name);
/// The owner lock file of the working copy `copy` (app::OwnerLock): its path with ".owner" appended.
[[nodiscard]] std::filesystem::path WorkingCopyLockPath(const std::filesystem::path& copy);

/// True when a run journal ("*.journal") in `stateFolder` names `copy` (its text holds the copy's full
/// path): the journal's recovery records that copy's results and removes it, nobody else. Also true when
/// a journal cannot be read, so that nothing a journal may need is moved.
[[nodiscard]] bool JournalNamesCopy(const std::filesystem::path& stateFolder,
                                    const std::filesystem::path& copy);

/// What SweepLeftovers found of processes that are gone.
struct LeftoverReport {
    /// Working copies that no live process owns and no journal names, moved into a dated folder of the
    /// state folder ("Leftovers YYYY-MM-DD"); their new paths. Never deleted: they may hold unsaved work.
    std::vector<std::filesystem::path> keptCopies;
    /// Temporary folders of ended processes, removed (they hold only previews and HTML copies).
    std::vector<std::filesystem::path> removedFolders;
};

/// Clears up after processes that ended without cleaning up (killed, crashed): in `folders.temp` the
/// folders of ended owners are removed (app::OwnedFolder::removeAbandoned); in `folders.state` each
/// working copy whose owner lock nobody holds is left where it is when a journal names it, otherwise moved
/// aside and reported; lock files of copies that are gone are removed. Live processes' files are never
/// touched. `now` dates the folder. Errors leave a file for the next time; nothing is thrown.
LeftoverReport SweepLeftovers(const app::Folders& folders, std::chrono::system_clock::time_point now);

} // namespace corvane::db

#pragma once
// Before the window opens a project: the results of a send run on that project that was killed, or whose
// save failed, are written into the project file first, as corvane-cli does before it opens one.

#include "app/Folders.h"
#include "db/DbFile.h"

#include <filesystem>
#include <string>

namespace corvane::session {

/// What applying a project's run journal did.
struct ProjectRecovery {
    bool failed = false; ///< the journal's results could not be written into the file; they stay for later
    std::string text;    ///< for the user: what was recovered, or why it failed; empty when nothing to say
};

/// Applies the journal an interrupted send run left for `project` (read and written back with the mail
/// code page `codePage`, on a database of its own made with `config`): its results go into the file, its
/// uncertain records into the file's list, and the journal is retired. Nothing happens when the file has
/// no journal or a live run holds it. Never raises.
[[nodiscard]] ProjectRecovery RecoverProjectRun(const app::Folders& folders, const db::DbConfig& config,
                                                const std::filesystem::path& project, int codePage);

} // namespace corvane::session

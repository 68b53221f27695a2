#pragma once
// Before a command of corvane-cli opens a project or a recipient database: the results of a send run on
// that file that was killed or whose save failed are written into the file first.

#include "CliContext.h"

#include <filesystem>

namespace corvane::cli {

/// Applies the journal an interrupted send run left for `file` (a project or a database): its results go
/// into the file, which is written back, its uncertain records into the file's list, and the user is told
/// on the error stream. When the file cannot be written the journal stays for the next open, and the user
/// is told that too. A journal held by a run still going is left to that run. Never raises.
void RecoverInterruptedRun(CliContext& ctx, const std::filesystem::path& file);

} // namespace corvane::cli

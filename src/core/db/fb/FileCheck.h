#pragma once
// A thorough look at a database file through the engine: its own full validation and a read of every
// record. Meant for a separate process (corvane-dbcheck): on a damaged file the engine may crash or hang
// instead of reporting an error, and that must not take the program down.

#include "db/fb/Database.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::db::fb {

/// Runs the engine's full validation of `path` (pages, records, blobs, indexes; nothing is mended) through
/// the embedded service manager. The file must not be attached meanwhile. Returns what the validation
/// reported, one line each (empty for a sound file). Throws FbError when the engine stops the validation.
[[nodiscard]] std::vector<std::string> ValidateFile(const std::filesystem::path& path,
                                                    const ConnectParams& params);

/// Attaches `path` and reads every record of every table, walks the primary index of the recipient
/// table and runs the change an open makes: every recipient selected. That change is kept when
/// `keepSelection` (the copy is about to be opened) and rolled back otherwise; a large rolled-back change
/// leaves old record versions that slow the next change of those records, so it is kept where it is
/// wanted. Returns the engine's complaints, one each (empty when every read succeeded). Throws FbError
/// when the file cannot be attached.
[[nodiscard]] std::vector<std::string>
ReadEveryRecord(const std::filesystem::path& path, const ConnectParams& params, bool keepSelection = false);

} // namespace corvane::db::fb

#pragma once
// A thorough look at a database file through the engine: its own full validation and a read of every
// record. Meant for a separate process (corvane-dbcheck): on a damaged file the engine may crash or hang
// instead of reporting an error, and that must not take the program down.

#include "db/fb/Database.h"

#include <cstdint>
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

/// What one index of a table finds against a full read of the table.
struct IndexCount {
    std::string index;
    std::string table;
    std::int64_t records = 0; ///< rows a full read of the table finds
    std::int64_t walked = 0;  ///< rows a walk along the index finds
    std::int64_t found = 0;   ///< rows whose own key the index finds
    [[nodiscard]] bool sound() const { return walked == records && found == records; }
};

/// Compares every active index of our own tables with a full read of its table: a damaged index can
/// leave rows out of a view without any error. Returns the indexes that do not find every row.
/// Throws FbError when the file cannot be read.
[[nodiscard]] std::vector<IndexCount> CompareIndexes(const std::filesystem::path& path,
                                                     const ConnectParams& params);

/// Rebuilds `indexes` of `path` from the table's rows (the engine builds an active index anew when it is
/// set active again), one commit each. Throws FbError when the engine refuses.
void RebuildIndexes(const std::filesystem::path& path, const ConnectParams& params,
                    const std::vector<IndexCount>& indexes);

} // namespace corvane::db::fb

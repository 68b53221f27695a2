#pragma once
// The check of a database file from the user before the engine attaches it in our process: the engine
// crashes or hangs on some damaged files instead of reporting an error, so a separate process of ours
// (corvane-dbcheck) reads the file first under a time limit.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::db {

/// The checker program's file name; it lies beside the program's executable.
inline constexpr const char* CheckerProgramName = "corvane-dbcheck";

/// Where the checker is and how long it may take.
struct DbCheckSettings {
    std::filesystem::path checker; ///< empty: CheckerProgramName beside the running executable
    /// The time any file may take; every byte adds time at CheckBytesPerSecond (see CheckTimeLimit).
    std::chrono::milliseconds baseTime{std::chrono::seconds(10)};
};

/// The slowest reading speed the check allows for: a file of 1 GiB may take 1024 s beyond the base time.
/// The check (full validation, then every record) read a 257 MiB file of 1,000,000 records in 28 s on a
/// busy two-core machine (db_check_bench), about 9 MiB/s: a sound file ends far within its limit and
/// only a hang reaches it.
inline constexpr std::uint64_t CheckBytesPerSecond = 1024 * 1024;

/// How long the check of a file of `bytes` may run: `base` plus one second per CheckBytesPerSecond.
[[nodiscard]] std::chrono::milliseconds CheckTimeLimit(std::uint64_t bytes, std::chrono::milliseconds base);

/// An index of the file that did not find every row of its table (a view through it would have left rows
/// out) and was rebuilt in the working copy.
struct RebuiltIndex {
    std::string index;
    std::string table;
    std::int64_t found = 0;   ///< rows the damaged index found; -1 when the engine failed to read it
    std::int64_t records = 0; ///< rows of the table
    bool operator==(const RebuiltIndex&) const = default;
};

/// Reads `file`, a working copy of the user's file, in a child process (the database `password` goes to it
/// on its standard input). Returns normally when the engine read it to the end, even when it reported
/// errors (the engine then reports them in our process too, where they are handled), with the indexes it
/// rebuilt because they missed rows. Raises DbError NotADatabase when the engine crashed on the file, did
/// not finish within the limit, or an index still misses rows after its rebuild; File when the checker
/// cannot be found or started, Stopped when another thread set `stop` (the checker is killed then). With
/// `selectAll` the copy is about to be opened: the checker leaves every recipient selected in it, as
/// opening does.
[[nodiscard]] std::vector<RebuiltIndex> CheckUserDatabaseFile(const std::filesystem::path& file,
                                                              const DbCheckSettings& settings,
                                                              const std::string& password,
                                                              const std::atomic<bool>* stop = nullptr,
                                                              bool selectAll = false);

/// What the user is told about `rebuilt` indexes (empty when there are none).
[[nodiscard]] std::string RebuiltIndexNotice(const std::vector<RebuiltIndex>& rebuilt);

} // namespace corvane::db

/*
 * Runs the database checker as a child process on a working copy and turns the way it ended into
 * the list of indexes it rebuilt or a DbError. The checker's path comes from the settings or lies
 * beside the running program; it gets the file's absolute path as an argument, the password on its
 * standard input, and a time limit that grows with the file's size. Its tab-separated output lines
 * about rebuilt or damaged indexes become the texts of RebuiltIndexNotice and of the damage
 * errors.
 */
#include "db/DbFileCheck.h"

#include "app/ChildProcess.h"
#include "app/Folders.h"
#include "db/DbError.h"

#include <csignal>
#include <cstring>
#include <sstream>
#include <system_error>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

// The checker's exit codes; CheckerSound and CheckerProblems both count as a usable file with
// nothing rebuilt.
constexpr int CheckerSound = 0;
constexpr int CheckerProblems = 3;
constexpr int CheckerUsage = 2;
constexpr int CheckerIndexesRebuilt = 4;
constexpr int CheckerIndexDamaged = 5;
// The most bytes of the checker's output kept as an error's engine text.
constexpr std::size_t MaxDetail = 2000;

std::string seconds(std::chrono::milliseconds limit) {
    // Rounds up to whole seconds: 1500 ms gives "2", 2000 ms gives "2".
    return std::to_string((limit.count() + 999) / 1000);
}

/// The checker's lines "<what>\tindex\ttable\tfound\trows" for `what`.
std::vector<RebuiltIndex> IndexLines(const std::string& output, const std::string& what) {
    std::vector<RebuiltIndex> indexes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        RebuiltIndex index;
        // A line with another tag, too few fields or counts that are not numbers is skipped; e.g.
        // "rebuilt\tIDX\tMails\t12\t40" gives index IDX of Mails with 12 found of 40 rows.
        if (std::getline(fields, tag, '\t') && tag == what && std::getline(fields, index.index, '\t') &&
            std::getline(fields, index.table, '\t') && fields >> index.found >> index.records)
            indexes.push_back(std::move(index));
    }
    return indexes;
}

std::string IndexFigures(const RebuiltIndex& index) {
    // A negative found count marks an index that could not be read at all.
    if (index.found < 0)
        return "its index " + index.index + " of " + index.table + " could not be read";
    return "its index " + index.index + " found " + std::to_string(index.found) + " of the " +
           std::to_string(index.records) + " rows of " + index.table;
}

} // namespace

std::chrono::milliseconds CheckTimeLimit(std::uint64_t bytes, std::chrono::milliseconds base) {
    constexpr std::uint64_t MillisecondsPerSecond = 1000;
    // The base time plus one second for each CheckBytesPerSecond bytes, in milliseconds; e.g. a
    // file of three times that rate adds 3000 ms.
    return base + std::chrono::milliseconds(bytes * MillisecondsPerSecond / CheckBytesPerSecond);
}

std::string RebuiltIndexNotice(const std::vector<RebuiltIndex>& rebuilt) {
    if (rebuilt.empty())
        return {};
    std::string figures;
    for (size_t i = 0; i < rebuilt.size(); ++i)
        figures += (i == 0 ? "" : i + 1 == rebuilt.size() ? " and " : ", ") + IndexFigures(rebuilt[i]);
    return "The database file was damaged: " + figures +
           ", so a view would have left rows out. The index was rebuilt in the working copy and every row "
           "is shown; saving the database writes the mended file.";
}

std::vector<RebuiltIndex> CheckUserDatabaseFile(const fs::path& file, const DbCheckSettings& settings,
                                                const std::string& password, const std::atomic<bool>* stop,
                                                bool selectAll) {
    fs::path checker = settings.checker;
    // With no checker set, the program named CheckerProgramName in the running executable's folder
    // is used.
    if (checker.empty())
        checker = app::currentExecutablePath().parent_path() / CheckerProgramName;
    std::error_code ec;
    if (!fs::is_regular_file(checker, ec))
        throw DbError(DbErrorKind::File, "The database checker " + checker.string() + " is missing");
    // A size that cannot be read counts as 0, which leaves just the base time.
    const auto size = fs::file_size(file, ec);
    const auto limit = CheckTimeLimit(ec ? 0 : size, settings.baseTime);
    std::vector<std::string> arguments;
    if (selectAll)
        arguments.emplace_back("--select-all");
    arguments.push_back(fs::absolute(file).string());
    // The password goes on the child's standard input instead of its arguments.
    const auto outcome = app::RunChild(checker, arguments, password + "\n", limit, stop);
    std::string detail = outcome.output.substr(0, MaxDetail);
    // Drops trailing newlines and spaces so the kept text ends cleanly.
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
        detail.pop_back();
    using End = app::ChildOutcome::End;
    switch (outcome.end) {
    case End::Exited:
        if (outcome.exitCode == CheckerSound || outcome.exitCode == CheckerProblems)
            return {};
        if (outcome.exitCode == CheckerIndexesRebuilt)
            return IndexLines(outcome.output, "rebuilt");
        if (outcome.exitCode == CheckerIndexDamaged) {
            const auto damaged = IndexLines(outcome.output, "damaged");
            throw DbError(
                DbErrorKind::NotADatabase,
                "The file is damaged: " +
                    (damaged.empty() ? std::string("an index misses rows") : IndexFigures(damaged[0])) +
                    ", and rebuilding the index did not mend it",
                detail);
        }
        // Exit code 2 means the checker itself could not work, so it is File, not a damaged
        // database.
        if (outcome.exitCode == CheckerUsage)
            throw DbError(DbErrorKind::File, "The database checker could not be run", detail);
        // Anything else is the engine ending the process (a sanitizer's report, an exit of its own).
        throw DbError(DbErrorKind::NotADatabase,
                      "The file is damaged: the database engine crashed while reading it (exit status " +
                          std::to_string(outcome.exitCode) + ")",
                      detail);
    case End::Signalled:
        throw DbError(DbErrorKind::NotADatabase,
                      "The file is damaged: the database engine crashed while reading it (" +
                          std::string(::strsignal(outcome.signal)) + ")",
                      detail);
    case End::TimedOut:
        throw DbError(DbErrorKind::NotADatabase,
                      "The file is damaged: the database engine did not finish reading it within " +
                          seconds(limit) + " seconds",
                      detail);
    case End::Stopped:
        throw DbError(DbErrorKind::Stopped, "The check of the database file was stopped");
    // Falls out of the switch to the File error below, as does any end not handled above.
    case End::NotStarted:
        break;
    }
    throw DbError(DbErrorKind::File, "The database checker could not be run", detail);
}

} // namespace corvane::db

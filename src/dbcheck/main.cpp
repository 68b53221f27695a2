// corvane-dbcheck: reads a recipient database file through the embedded engine in a process of its own,
// so that a file which crashes or hangs the engine takes only this process down. The program runs it
// (db/DbFileCheck) before it attaches a file from the user; nobody else needs to.
//
//   corvane-dbcheck [--select-all] FILE   (the database password on standard input, one line)
//
// The file is always a working copy, never the user's own file: an index that does not find every row of
// its table (a damaged index hides records from views without any error) is rebuilt in it. With
// --select-all the copy is about to be opened and keeps every recipient selected.
//
// Exit status: 0 the engine read everything, 3 the engine reported problems (printed one per line),
// 4 damaged indexes were rebuilt (a line "rebuilt<TAB>index<TAB>table<TAB>found<TAB>rows" each),
// 5 an index still misses rows after its rebuild or cannot be rebuilt (a line "damaged<TAB>..." each, the
// same fields), 2 bad usage; any other end counts as a crash. A crash or a hang is seen by the caller as a
// signal or as the time limit passing.
#include "db/fb/FbError.h"
#include "db/fb/FileCheck.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

constexpr int ExitSound = 0;
constexpr int ExitProblems = 3;
constexpr int ExitUsage = 2;
constexpr int ExitIndexesRebuilt = 4;
constexpr int ExitIndexDamaged = 5;

std::string IndexLine(const char* what, const corvane::db::fb::IndexCount& index) {
    return std::string(what) + "\t" + index.index + "\t" + index.table + "\t" +
           std::to_string(std::min(index.walked, index.found)) + "\t" + std::to_string(index.records);
}

} // namespace

int main(int argc, char** argv) {
    // Die with the caller, and leave no core file behind when the engine crashes on the file.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const bool selectAll = argc == 3 && std::string(argv[1]) == "--select-all";
    if (argc != 2 && !selectAll) {
        std::cerr << "usage: corvane-dbcheck [--select-all] FILE (password on standard input)\n";
        return ExitUsage;
    }
    const char* file = argv[argc - 1];
    corvane::db::fb::ConnectParams params;
    std::getline(std::cin, params.password);
    params.forcedWrites = false;
    std::vector<std::string> problems;
    try {
        problems = corvane::db::fb::ValidateFile(file, params);
    } catch (const corvane::db::fb::FbError& e) {
        problems.push_back(std::string("validation: ") + e.what());
    }
    std::vector<std::string> rebuilt;
    std::vector<std::string> damaged;
    try {
        const auto unsound = corvane::db::fb::CompareIndexes(file, params);
        if (!unsound.empty()) {
            try {
                corvane::db::fb::RebuildIndexes(file, params, unsound);
            } catch (const corvane::db::fb::FbError& e) {
                problems.push_back(std::string("rebuilding the indexes: ") + e.what());
            }
            const auto still = corvane::db::fb::CompareIndexes(file, params);
            for (const auto& index : unsound) {
                const auto left = std::find_if(still.begin(), still.end(),
                                               [&](const auto& s) { return s.index == index.index; });
                if (left == still.end())
                    rebuilt.push_back(IndexLine("rebuilt", index));
                else
                    damaged.push_back(IndexLine("damaged", *left));
            }
        }
    } catch (const corvane::db::fb::FbError& e) {
        problems.push_back(std::string("the indexes: ") + e.what());
    }
    try {
        auto more = corvane::db::fb::ReadEveryRecord(file, params, selectAll);
        problems.insert(problems.end(), more.begin(), more.end());
    } catch (const corvane::db::fb::FbError& e) {
        problems.push_back(std::string("attach: ") + e.what());
    }
    for (const auto* lines : {&damaged, &rebuilt, &problems})
        for (const std::string& line : *lines)
            std::cout << line << "\n";
    if (!damaged.empty())
        return ExitIndexDamaged;
    if (!rebuilt.empty())
        return ExitIndexesRebuilt;
    return problems.empty() ? ExitSound : ExitProblems;
}

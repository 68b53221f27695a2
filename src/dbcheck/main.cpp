// corvane-dbcheck: reads a recipient database file through the embedded engine in a process of its own,
// so that a file which crashes or hangs the engine takes only this process down. The program runs it
// (db/DbFileCheck) before it attaches a file from the user; nobody else needs to.
//
//   corvane-dbcheck [--select-all] FILE   (the database password on standard input, one line)
//
// With --select-all the file is a copy about to be opened and keeps every recipient selected.
//
// Exit status: 0 the engine read everything, 3 the engine reported problems (printed one per line),
// 2 bad usage; any other end counts as a crash. A crash or a hang is seen by the caller as a signal or as the
// time limit passing.
#include "db/fb/FbError.h"
#include "db/fb/FileCheck.h"

#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

constexpr int ExitSound = 0;
constexpr int ExitProblems = 3;
constexpr int ExitUsage = 2;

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
    try {
        auto more = corvane::db::fb::ReadEveryRecord(file, params, selectAll);
        problems.insert(problems.end(), more.begin(), more.end());
    } catch (const corvane::db::fb::FbError& e) {
        problems.push_back(std::string("attach: ") + e.what());
    }
    for (const std::string& problem : problems)
        std::cout << problem << "\n";
    return problems.empty() ? ExitSound : ExitProblems;
}

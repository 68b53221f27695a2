// What the check of a user's database file costs beside opening it.
//
//   build/bin/db_check_bench [--records N] [--keep DIR]
//
// Makes (or reuses, with --keep) a database of N records (default 1,000,000) through db_view_bench's
// generator, then prints: the file's size and the check's time limit for it; the check alone
// (corvane-dbcheck in its own process: the engine's full validation and a read of every record); and the
// whole open the program does (copy, check, attach, marking every record), with the open's share without
// the check. The check's figure is the reference: it is the open's cost above what it was before.
#include "BenchSupport.h"
#include "db/DbFileCheck.h"
#include "db/TDbData.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

/// CPU seconds of the child processes ended so far.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const auto bench = OpenLargeDatabase(argc, argv, "db_check_bench");
    if (!bench)
        return 2;
    const fs::path& scratch = bench->scratch;
    const fs::path& file = bench->file;
    db::DbConfig config;
    config.stateFolder = scratch / "state";
    config.lockFolder = scratch / "lock";
    ::setenv("FIREBIRD_LOCK", config.lockFolder.c_str(), 0);
    const auto size = fs::file_size(file);
    std::printf("File: %.1f MiB; the check may take %.0f s\n", static_cast<double>(size) / (1 << 20),
                static_cast<double>(db::CheckTimeLimit(size, config.check.baseTime).count()) / 1000);

    const double childCpuBefore = childCpuSeconds();
    auto start = Clock::now();
    try {
        (void)db::CheckUserDatabaseFile(file, config.check, config.password);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "the check refused the file: %s\n", e.what());
        return 1;
    }
    const double check = Seconds(start);
    const double checkCpu = childCpuSeconds() - childCpuBefore;

    Quiet quiet;
    double open = 0;
    {
        db::TDbData data(config, &quiet);
        start = Clock::now();
        try {
            if (!data.OpenDatabaseFile(file))
                return 1;
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "the open failed: %s\n", e.what());
            return 1;
        }
        open = Seconds(start);
        data.DbDisconnect(true);
    }
    std::printf("Check alone (child process):        %7.2f s wall, %6.2f s CPU\n", check, checkCpu);
    std::printf("Open with the check (copy ... mark): %7.2f s wall\n", open);
    std::printf("Open without the check (difference): %7.2f s wall; the check adds %.0f %%\n", open - check,
                open > check ? 100.0 * check / (open - check) : 0.0);
    bench->removeScratch();
    return 0;
}

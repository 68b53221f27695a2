#pragma once
// What the benchmark programs share: a database observer that answers every question with yes and
// shows nothing, the clocks, the memory figures and the bytes of made-up files.

#include "db/DbObserver.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

class Quiet : public db::DbObserver {
public:
    Answer ask(int, bool) override { return Answer::Yes; }
    void info(int) override {}
    void infoText(const std::string&) override {}
};

/// Wall seconds since `start`.
inline double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// CPU seconds this process has used so far (the machine may be shared: wall time alone misleads).
inline double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The largest resident size of this process so far, in KiB.
inline long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// The resident size of this process now, in KiB (0 when it cannot be read).
inline long CurrentRssKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

/// Points the window program's folders into `scratch` and runs its windows offscreen (the main window
/// holds a web view: as root its engine runs only without its sandbox). Call before the QApplication.
inline void UseWindowFoldersIn(const std::filesystem::path& scratch) {
    ::setenv("APPDATA", (scratch / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

/// A benchmark on a large database file: its arguments "[--records N] [--keep DIR]", the scratch folder
/// (DIR, or a temporary folder the benchmark removes at its end) and the database file "bench.klb" in it.
struct LargeDatabase {
    int count = 1000000;
    std::filesystem::path keep;
    std::filesystem::path scratch;
    std::filesystem::path file;
    /// Removes the scratch folder unless it was given with --keep.
    void removeScratch() const {
        if (keep.empty())
            std::filesystem::remove_all(scratch);
    }
};

/// Reads the arguments of `program`, makes the scratch folder and, unless it is there already, the database
/// of `count` records, through db_view_bench --populate beside this program (a process of its own, so that
/// the peak memory of the benchmark is its own). Nothing (after saying why) on wrong arguments or when the
/// database could not be made.
inline std::optional<LargeDatabase> OpenLargeDatabase(int argc, char** argv, const std::string& program) {
    LargeDatabase bench;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--records" && i + 1 < argc) {
            bench.count = std::atoi(argv[++i]);
        } else if (a == "--keep" && i + 1 < argc) {
            bench.keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--records N] [--keep DIR]\n", program.c_str());
            return std::nullopt;
        }
    }
    bench.scratch = bench.keep.empty() ? std::filesystem::temp_directory_path() /
                                             ("corvane-" + program + "-" + std::to_string(getpid()))
                                       : bench.keep;
    std::filesystem::create_directories(bench.scratch);
    bench.file = bench.scratch / "bench.klb";
    if (std::filesystem::exists(bench.file))
        return bench;
    std::printf("Populating %d records...\n", bench.count);
    std::fflush(stdout);
    const auto start = Clock::now();
    const std::filesystem::path populate =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "db_view_bench";
    const std::string command =
        "'" + populate.string() + "' --populate '" + bench.file.string() + "' " + std::to_string(bench.count);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "%s: the database could not be made\n", program.c_str());
        return std::nullopt;
    }
    std::printf("  done in %.1f s\n", Seconds(start));
    return bench;
}

/// The seconds isql-fb itself reports for the statements of `sql` (its "Elapsed time" statistics, summed):
/// the engine's work and isql's fetching and printing of the rows, without the program's start-up.
inline double IsqlStatementSeconds(const std::filesystem::path& file, const std::filesystem::path& scratch,
                                   const std::string& sql) {
    const std::filesystem::path script = scratch / "query.sql";
    const std::filesystem::path output = scratch / "query.out";
    std::ofstream(script) << "set heading off;\nset stats on;\n" << sql << "\n";
    const std::string command = "isql-fb -q -user SYSDBA -password rivetlamp -i '" + script.string() + "' '" +
                                file.string() + "' >'" + output.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "isql-fb failed for: %s\n", sql.c_str());
    std::ifstream in(output);
    double seconds = 0;
    const std::string label = "Elapsed time=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(label, 0) == 0)
            seconds += std::atof(line.c_str() + label.size());
    return seconds;
}

/// A spreadsheet-like export of `rows` 20-column rows (about 300 bytes each), UTF-8 with a byte-order
/// mark: quoted names with commas and doubled quotes, Japanese text, numbers.
inline void WriteSampleCsv(const std::filesystem::path& file, int rows) {
    static const char* cities[] = {"Tokyo", "Osaka", "Paris",  "\"Berlin, Mitte\"",
                                   "京都",  "Lyon",  "Madrid", "Rome"};
    std::ofstream out(file, std::ios::binary);
    out << "\xEF\xBB\xBF";
    for (int i = 1; i <= rows; ++i) {
        out << "user" << i << "@example.com,";
        if (i % 7 == 0)
            out << "\"Smith, \"\"J.\"\" " << i << "\",";
        else if (i % 5 == 0)
            out << "山田 花子 " << i << ",";
        else
            out << "Tanaka Ichiro " << i << ",";
        out << cities[i % 8] << "," << (i % 90) + 10 << ",+81-3-5555-" << 1000 + i % 9000 << ",";
        for (int f = 6; f <= 20; ++f)
            out << "item " << f << "-" << i % 1000 << " text" << (f < 20 ? "," : "\r\n");
    }
}

/// `size` bytes of every value in a pattern set by `seed` (pictures and attachments of test mails).
inline std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * seed + i / 13) & 0xFF);
    return bytes;
}

} // namespace corvane::bench

// How fast the record view answers on a large database, beside Firebird's own isql on the same file.
//
//   build/bin/db_view_bench [--records N] [--keep DIR]
//
// Prints, for N records (default 1,000,000): the time of Refresh on the root view, of a "containing"
// filter, of "Select All", and the program's peak memory; then the same queries through isql-fb
// (embedded, same file), each after subtracting isql's own start-up time.
#include "BenchSupport.h"
#include "db/FilterBuilder.h"
#include "db/TDbData.h"
#include "db/fb/Statement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

// Fills a new database with `count` records through one prepared statement in one transaction.
int populate(const fs::path& file, int count) {
    Quiet quiet;
    db::DbConfig config;
    config.stateFolder = file.parent_path() / "populate";
    config.lockFolder = file.parent_path() / "lock";
    db::TDbData data(config, &quiet);
    data.DbMakeWorkingPath();
    if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect()) {
        std::fprintf(stderr, "cannot create: %s\n", data.lastError().c_str());
        return 1;
    }
    {
        db::fb::Statement insert(data.database(), data.mainTransaction(),
                                 "insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, FIELD3, FIELD4) "
                                 "values (?, 0, 0, ?, ?, ?, ?)");
        static const char* cities[] = {"Tokyo", "Osaka", "Paris",  "Berlin",
                                       "Kyoto", "Lyon",  "Madrid", "Rome"};
        for (int i = 1; i <= count; ++i) {
            insert.setInt(1, i);
            insert.setString(2, "user" + std::to_string(i) + "@example.com");
            insert.setString(3, (i % 10 == 0 ? "Smith " : "Tanaka ") + std::to_string(i));
            insert.setString(4, cities[i % 8]);
            insert.setString(5, "customer since " + std::to_string(1990 + i % 30));
            insert.execute();
        }
    }
    if (!data.DbSaveAs(file)) {
        std::fprintf(stderr, "cannot save: %s\n", data.lastError().c_str());
        return 1;
    }
    data.DbDisconnect(true);
    fs::remove_all(config.stateFolder);
    return 0;
}

// Wall time of isql-fb running `sql` on `file` (output discarded).
double isqlSeconds(const fs::path& file, const fs::path& scratch, const std::string& sql) {
    fs::path script = scratch / "query.sql";
    std::ofstream(script) << "set heading off;\n" << sql << "\n";
    std::string command = "isql-fb -q -user SYSDBA -password rivetlamp -i '" + script.string() + "' '" +
                          file.string() + "' >/dev/null 2>&1";
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "isql-fb failed for: %s\n", sql.c_str());
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    int count = 1000000;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--records" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (a == "--populate" && i + 2 < argc)
            return populate(argv[i + 1], std::atoi(argv[i + 2]));
        else {
            std::fprintf(stderr, "usage: db_view_bench [--records N] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path scratch =
        keep.empty() ? fs::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid())) : keep;
    fs::create_directories(scratch);
    const fs::path file = scratch / "bench.klb";
    if (!fs::exists(file)) {
        std::printf("Populating %d records...\n", count);
        std::fflush(stdout);
        auto start = Clock::now();
        // A separate process, so that the peak memory below is that of the view work alone.
        std::string command = "'" + fs::canonical("/proc/self/exe").string() + "' --populate '" +
                              file.string() + "' " + std::to_string(count);
        if (std::system(command.c_str()) != 0)
            return 1;
        std::printf("  done in %.1f s\n", Seconds(start));
    }

    const std::string rootWhere =
        " where (ID not in (select IDMail from GROUP_MAIL where IDGroup = 2147483646 OR "
        "IDGroup = 2147483645)) ";
    const std::string filter = db::BuildFilterCondition(db::FilterRule::Include, "NAME", "smith");

    Quiet quiet;
    db::DbConfig config;
    config.stateFolder = scratch / "state";
    config.lockFolder = scratch / "lock";
    double refresh, filtered, selectAll;
    int rootCount, filterCount;
    {
        db::TDbData data(config, &quiet);
        data.DbOpenCopy(file);
        data.DbConnect();
        auto start = Clock::now();
        data.Refresh();
        refresh = Seconds(start);
        rootCount = data.View().count();

        data.AddFilterCondition(false, filter);
        start = Clock::now();
        data.Refresh();
        filtered = Seconds(start);
        filterCount = data.View().count();

        data.AddFilterCondition(false, "");
        data.Refresh();
        start = Clock::now();
        data.SelectAll();
        selectAll = Seconds(start);
        data.DbDisconnect(true);
    }
    long peak = PeakRssKiB() / 1024;

    double startup = isqlSeconds(file, scratch, "select 1 from RDB$DATABASE;");
    double isqlRefresh =
        isqlSeconds(file, scratch,
                    "select ID from Mails " + rootWhere + " order by ID asc;\nselect * from Mails " +
                        rootWhere + " order by ID asc rows 1;") -
        startup;
    double isqlFilter =
        isqlSeconds(file, scratch,
                    "select ID from Mails " + rootWhere + " and (" + filter + ") order by ID asc;") -
        startup;
    double isqlSelectAll = isqlSeconds(file, scratch,
                                       "update Mails set  Sending = 1  " + rootWhere +
                                           " and  (Sending <> 1) ;\nselect ID from Mails " + rootWhere +
                                           " order by ID asc;\nrollback;") -
                           startup;

    std::printf("\nRecord view on %d records (%d in the root view, %d match the filter)\n", count, rootCount,
                filterCount);
    std::printf("%-28s %10s %10s %8s\n", "operation", "corvane", "isql-fb", "ratio");
    auto row = [](const char* name, double ours, double theirs) {
        std::printf("%-28s %9.3fs %9.3fs %7.2fx\n", name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    };
    row("Refresh (root view)", refresh, isqlRefresh);
    row("Refresh (containing filter)", filtered, isqlFilter);
    row("Select All (+ Refresh)", selectAll, isqlSelectAll);
    std::printf("isql-fb start-up subtracted: %.3fs\n", startup);
    std::printf(
        "peak memory of the view work: %ld MB (goal: under 200 MB; time goal: each within 1.5x of isql)\n",
        peak);
    if (keep.empty())
        fs::remove_all(scratch);
    return 0;
}

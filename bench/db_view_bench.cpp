// How fast the record view answers on a large database, beside Firebird's own isql on the same file.
//
//   build/bin/db_view_bench [--records N] [--keep DIR]
//
// Prints, for N records (default 1,000,000): the time of Refresh on the root view, of a "containing"
// filter, of "Select All", of a cold jump to the last row and to random rows, of a walk over every row,
// and the memory the view holds after visiting many random pages; then the same work through isql-fb
// (embedded, same file), each the elapsed time isql itself reports for the statements (best of 3), so
// that the program's start-up and a busy machine's scheduling do not enter the reference.
#include "BenchSupport.h"
#include "db/FilterBuilder.h"
#include "db/RecordRow.h"
#include "db/TDbData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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
    try {
        if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect()) {
            std::fprintf(stderr, "cannot create the database\n");
            return 1;
        }
        {
            db::DbAccess access = data.access();
            db::DbStatement insert = access.prepare("insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, "
                                                    "FIELD3, FIELD4) values (?, 0, 0, ?, ?, ?, ?)");
            static const char* cities[] = {"Tokyo", "Osaka", "Paris",  "Berlin",
                                           "Kyoto", "Lyon",  "Madrid", "Rome"};
            for (int i = 1; i <= count; ++i) {
                insert.bind(1, i);
                insert.bind(2, "user" + std::to_string(i) + "@example.com");
                insert.bind(3, (i % 10 == 0 ? "Smith " : "Tanaka ") + std::to_string(i));
                insert.bind(4, cities[i % 8]);
                insert.bind(5, "customer since " + std::to_string(1990 + i % 30));
                insert.execute();
            }
        }
        data.DbSaveAs(file);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "cannot fill the database: %s\n", e.what());
        return 1;
    }
    data.DbDisconnect(true);
    fs::remove_all(config.stateFolder);
    return 0;
}

// What the jumps through the view measured.
struct Jumps {
    double last = 0;       ///< seconds to show the last row, first read of its page
    double randomMean = 0; ///< seconds per random row whose page was not read yet
    double randomMax = 0;
    int randomCount = 0;
    double walk = 0; ///< seconds to visit every row in order
    std::vector<int> lastPage;
    std::vector<std::vector<int>> randomPages; ///< the first few random pages, for isql
    std::size_t viewBytesBefore = 0;
    std::size_t viewBytesAfter = 0;
    int morePages = 0;
    long rssGrowthKiB = 0;
};

// The ids of the page holding `position`.
std::vector<int> pageIds(db::RecordView& view, int position) {
    std::vector<int> ids;
    const int first = position / db::ViewPageRows * db::ViewPageRows;
    for (int p = first; p < std::min(first + db::ViewPageRows, view.count()); ++p)
        ids.push_back(view.idAt(p));
    return ids;
}

// The query isql runs for the rows of one page.
std::string pageSql(const std::vector<int>& ids) {
    std::string list;
    for (int id : ids)
        list += (list.empty() ? "" : ",") + std::to_string(id);
    return "select " + db::RecordColumns() + " from MAILS where ID in (" + list + ");";
}

Jumps measureJumps(db::RecordView& view) {
    constexpr int RandomJumps = 200;
    constexpr int PagesForIsql = 5;
    constexpr int MorePages = 5000;
    Jumps j;
    const int last = view.count() - 1;
    auto start = Clock::now();
    (void)view.row(last);
    j.last = Seconds(start);
    j.lastPage = pageIds(view, last);

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> pick(0, last);
    std::vector<int> seen{last / db::ViewPageRows};
    while (j.randomCount < RandomJumps) {
        const int position = pick(random);
        if (std::find(seen.begin(), seen.end(), position / db::ViewPageRows) != seen.end())
            continue; // only pages read for the first time count as cold
        seen.push_back(position / db::ViewPageRows);
        start = Clock::now();
        (void)view.row(position);
        const double took = Seconds(start);
        j.randomMean += took;
        j.randomMax = std::max(j.randomMax, took);
        if (static_cast<int>(j.randomPages.size()) < PagesForIsql)
            j.randomPages.push_back(pageIds(view, position));
        ++j.randomCount;
    }
    j.randomMean /= j.randomCount;

    j.viewBytesBefore = view.memoryBytes();
    const long rssBefore = CurrentRssKiB();
    for (int i = 0; i < MorePages; ++i)
        (void)view.row(pick(random));
    j.morePages = MorePages;
    j.viewBytesAfter = view.memoryBytes();
    j.rssGrowthKiB = CurrentRssKiB() - rssBefore;

    std::size_t characters = 0;
    start = Clock::now();
    view.forEach(0, [&](int, const db::Record& record) {
        characters += record.fields[0].size();
        return true;
    });
    j.walk = Seconds(start);
    return j;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--populate") // the other benchmarks' way to a database
        return populate(argv[2], std::atoi(argv[3]));
    const auto bench = OpenLargeDatabase(argc, argv, "db_view_bench");
    if (!bench)
        return 2;
    const int count = bench->count;
    const fs::path& scratch = bench->scratch;
    const fs::path& file = bench->file;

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
    Jumps jumps;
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

        jumps = measureJumps(data.View());
        data.DbDisconnect(true);
    }
    long peak = PeakRssKiB() / 1024;

    auto isql = [&](const std::string& sql) {
        double best = IsqlStatementSeconds(file, scratch, sql);
        for (int run = 1; run < 3; ++run)
            best = std::min(best, IsqlStatementSeconds(file, scratch, sql));
        return best;
    };
    double isqlRefresh = isql("select ID from Mails " + rootWhere + " order by ID asc;");
    double isqlFilter = isql("select ID from Mails " + rootWhere + " and (" + filter + ") order by ID asc;");
    double isqlSelectAll =
        isql("update Mails set  Sending = 1  " + rootWhere + " and  (Sending <> 1) ;\nselect ID from Mails " +
             rootWhere + " order by ID asc;\nrollback;");
    double isqlLast = isql(pageSql(jumps.lastPage));
    std::string randomPages;
    for (const auto& page : jumps.randomPages)
        randomPages += pageSql(page) + "\n";
    double isqlRandom = isql(randomPages) / static_cast<double>(jumps.randomPages.size());
    double isqlWalk =
        isql("select " + db::RecordColumns() + " from Mails " + rootWhere + " order by ID asc;");

    std::printf("\nRecord view on %d records (%d in the root view, %d match the filter)\n", count, rootCount,
                filterCount);
    std::printf("%-32s %10s %10s %8s\n", "operation", "corvane", "isql-fb", "ratio");
    auto row = [](const char* name, double ours, double theirs) {
        std::printf("%-32s %9.4fs %9.4fs %7.2fx\n", name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    };
    row("Refresh (root view)", refresh, isqlRefresh);
    row("Refresh (containing filter)", filtered, isqlFilter);
    row("Select All (+ Refresh)", selectAll, isqlSelectAll);
    row("Jump to the last row (cold)", jumps.last, isqlLast);
    row("Jump to a random row (mean)", jumps.randomMean, isqlRandom);
    row("Jump to a random row (slowest)", jumps.randomMax, isqlRandom);
    row("Walk every row (the tools)", jumps.walk, isqlWalk);
    std::printf("isql-fb: its own elapsed time of the statements, best of 3; a jump reads one page of %d "
                "rows, isql the same rows\n",
                db::ViewPageRows);
    std::printf("view memory after %d jumps: %.1f MB; after %d more random pages: %.1f MB "
                "(resident size %+ld KB over those pages)\n",
                jumps.randomCount, jumps.viewBytesBefore / 1048576.0, jumps.morePages,
                jumps.viewBytesAfter / 1048576.0, jumps.rssGrowthKiB);
    std::printf("peak memory of the view work: %ld MB (goals: under 200 MB; each jump under 50 ms; the "
                "rest within 1.5x of isql)\n",
                peak);
    bench->removeScratch();
    return 0;
}

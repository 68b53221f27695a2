// How fast the import fills an empty database and the export writes it out again, beside the raw speed
// of inserting the same rows through one prepared statement in one transaction on the same engine.
//
//   build/bin/import_bench [--rows N] [--keep DIR]
//
// Generates an N-row (default 100,000), 20-column CSV of about 300 bytes per row, then runs each phase in
// a process of its own so that each peak memory figure belongs to that phase alone:
//   raw     the rows already in memory, inserted with one prepared statement in one transaction (the
//   reference) import  read the file, arrange the rows, insert them, commit; then the export of the whole
//   table
// Goals: the import reaches at least 60% of the raw insert rate; its peak memory stays under 3x the file.
#include "BenchSupport.h"
#include "db/Export.h"
#include "db/ImportMapping.h"
#include "db/ImportStream.h"
#include "db/ImportWriter.h"
#include "db/TDbData.h"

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

// A new empty database in the state folder of `data`, attached as the program attaches it.
bool openEmpty(db::TDbData& data) {
    data.DbMakeWorkingPath();
    if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect()) {
        std::fprintf(stderr, "cannot create the database\n");
        return false;
    }
    return true;
}

db::DbConfig configIn(const fs::path& scratch, const char* name) {
    db::DbConfig config;
    config.stateFolder = scratch / name;
    config.lockFolder = scratch / "lock";
    return config;
}

// Phase "raw": prints "seconds peakKb baselineKb".
int runRaw(const fs::path& csv, const fs::path& scratch) {
    Quiet quiet;
    db::TDbData data(configIn(scratch, "raw"), &quiet);
    if (!openEmpty(data))
        return 1;
    db::ImportRows rows = db::ReadDelimitedFile(csv, db::Delimiter::Comma, 1252);
    long baseline = CurrentRssKiB();
    auto start = Clock::now();
    {
        db::DbAccess access = data.access();
        db::DbWork work = access.beginWork();
        {
            db::DbStatement insert = work.prepare(
                "insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, FIELD3, FIELD4, FIELD5, FIELD6, "
                "FIELD7, "
                "FIELD8, FIELD9, FIELD10, FIELD11, FIELD12, FIELD13, FIELD14, FIELD15, FIELD16, FIELD17, "
                "FIELD18, FIELD19, FIELD20) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, "
                "?, ?, ?)");
            insert.bind(2, 0).bind(3, 1);
            int id = 0;
            for (const auto& row : rows) {
                insert.bind(1, ++id);
                for (int f = 0; f < db::FieldCount; ++f)
                    insert.bind(f + 4,
                                static_cast<size_t>(f) < row.size() ? row[static_cast<size_t>(f)] : "");
                insert.execute();
            }
        }
        work.commit();
    }
    double elapsed = Seconds(start);
    std::printf("%f %ld %ld\n", elapsed, PeakRssKiB(), baseline);
    data.DbDisconnect(true);
    return 0;
}

// Phase "import" (streamed, as corvane-cli does it) or "table" (the whole file in memory first, as the
// window's preview needs it): prints "importSeconds exportSeconds rows peakKb baselineKb".
int runImport(const fs::path& csv, const fs::path& scratch, bool streamed) {
    Quiet quiet;
    db::TDbData data(configIn(scratch, streamed ? "import" : "table"), &quiet);
    if (!openEmpty(data))
        return 1;
    long baseline = CurrentRssKiB();
    auto start = Clock::now();
    db::ImportResult result;
    if (streamed) {
        db::StreamImportOptions options;
        options.fallbackCodePage = 1252;
        result = db::ImportDelimitedFile(data, csv, options).result;
    } else {
        db::ImportRows table = db::ReadDelimitedFile(csv, db::Delimiter::Comma, 1252);
        std::vector<bool> all(table.front().size(), true);
        db::PreparedImport prepared =
            db::PrepareImport(std::move(table), db::LayoutFromTicks(all), false, data.Captions(),
                              data.StringSize(), data.CountRecords());
        result = db::ImportWriter(data).ImportRows(prepared, 0);
    }
    double importTime = Seconds(start);
    if (!result.ok()) {
        std::fprintf(stderr, "import failed: %s\n", result.error.c_str());
        return 1;
    }
    start = Clock::now();
    db::ExportResult exported = db::ExportDatabase(data, scratch / "export.csv", true);
    double exportTime = Seconds(start);
    if (!exported.ok()) {
        std::fprintf(stderr, "export failed: %s\n", exported.error.c_str());
        return 1;
    }
    std::printf("%f %f %zu %ld %ld\n", importTime, exportTime, result.inserted, PeakRssKiB(), baseline);
    data.DbDisconnect(true);
    return 0;
}

// Runs this program again for one phase and reads its one line of figures.
std::string phase(const char* name, const fs::path& csv, const fs::path& scratch) {
    std::string command = "'" + fs::canonical("/proc/self/exe").string() + "' --phase " + name + " '" +
                          csv.string() + "' '" + scratch.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe))
        line[0] = 0;
    if (pipe && ::pclose(pipe) != 0)
        line[0] = 0;
    return line;
}

} // namespace

int main(int argc, char** argv) {
    int rows = 100000;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rows" && i + 1 < argc) {
            rows = std::atoi(argv[++i]);
        } else if (a == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else if (a == "--phase" && i + 3 < argc) {
            std::string which = argv[i + 1];
            if (which == "raw")
                return runRaw(argv[i + 2], argv[i + 3]);
            return runImport(argv[i + 2], argv[i + 3], which == "import");
        } else {
            std::fprintf(stderr, "usage: import_bench [--rows N] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path scratch =
        keep.empty() ? fs::temp_directory_path() / ("corvane-import-bench-" + std::to_string(getpid()))
                     : keep;
    fs::create_directories(scratch);
    const fs::path csv = scratch / "people.csv";
    WriteSampleCsv(csv, rows);
    const double fileMb = static_cast<double>(fs::file_size(csv)) / (1024.0 * 1024.0);

    struct Figures {
        double importTime = 0, exportTime = 0;
        size_t rows = 0;
        long peakKb = 0, baseKb = 0;
    };
    double rawTime = 0;
    long rawPeak = 0, rawBase = 0;
    Figures streamed, table;
    std::string raw = phase("raw", csv, scratch);
    std::string streamLine = phase("import", csv, scratch), tableLine = phase("table", csv, scratch);
    auto parse = [](const std::string& line, Figures& f) {
        return std::sscanf(line.c_str(), "%lf %lf %zu %ld %ld", &f.importTime, &f.exportTime, &f.rows,
                           &f.peakKb, &f.baseKb) == 5;
    };
    if (std::sscanf(raw.c_str(), "%lf %ld %ld", &rawTime, &rawPeak, &rawBase) != 3 ||
        !parse(streamLine, streamed) || !parse(tableLine, table)) {
        std::fprintf(stderr, "a phase failed\n");
        return 1;
    }
    const double rawRate = rows / rawTime;
    std::printf("\nImport of %d rows x 20 columns, %.1f MB CSV (UTF-8 with BOM)\n", rows, fileMb);
    std::printf("%-46s %7.2fs %9.0f rows/s\n", "raw insert (prepared statement, 1 transaction)", rawTime,
                rawRate);
    auto row = [&](const char* name, const Figures& f) {
        const double rate = static_cast<double>(f.rows) / f.importTime;
        std::printf("%-46s %7.2fs %9.0f rows/s %6.1f%% of raw; peak %6.1f MB = %.2fx file\n", name,
                    f.importTime, rate, 100.0 * rate / rawRate, f.peakKb / 1024.0,
                    f.peakKb / 1024.0 / fileMb);
    };
    row("import, streamed (corvane-cli)", streamed);
    row("import, whole table first (window preview)", table);
    std::printf("%-46s %7.2fs %9.0f rows/s\n", "export (whole table, header)", streamed.exportTime,
                static_cast<double>(streamed.rows) / streamed.exportTime);
    std::printf(
        "goals: import >= 60%% of the raw rate, peak memory < 3x the file. Peak of an attached empty\n"
        "database alone: %.1f MB; of the raw insert with the rows in memory: %.1f MB\n",
        streamed.baseKb / 1024.0, rawPeak / 1024.0);
    if (keep.empty())
        fs::remove_all(scratch);
    return 0;
}

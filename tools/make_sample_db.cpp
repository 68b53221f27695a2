// Makes "Database/Sample database.klb": a few sample recipients (Japanese and accented names) and one
// group, so that a new user sees how the recipient list works.
#include "db/TDbData.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Answers every question with Yes: the build always replaces its own output.
class Replace : public corvane::db::DbObserver {
public:
    // Each question gets Yes, whatever its code or flag, and messages from info and infoText are
    // dropped, so the database calls never stop to wait for a person.
    Answer ask(int, bool) override { return Answer::Yes; }
    void info(int) override {}
    void infoText(const std::string&) override {}
};

} // namespace

// Exit status 2 means the wrong number of arguments, 1 means the database could not be made, saved
// or connected or an exception was thrown, and 0 means success.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_db OUTPUT.klb\n");
        return 2;
    }
    const fs::path output = argv[1];
    // Naming the scratch folder by process id keeps two runs that happen at the same time from
    // sharing their working and lock folders.
    const fs::path scratch = fs::temp_directory_path() / ("corvane-sample-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    Replace answers;
    corvane::db::DbConfig config;
    config.stateFolder = scratch;
    config.lockFolder = scratch / "lock";
    try {
        corvane::db::TDbData db(config, &answers);
        db.DbMakeWorkingPath();
        // Because of short-circuiting, the connection is tried only after the working database has
        // been created, and either failure ends the run.
        if (!db.DbCreate(db.WorkingPath()) || !db.DbConnect()) {
            std::fprintf(stderr, "make_sample_db: the working database could not be made\n");
            return 1;
        }
        struct Sample {
            const char* address;
            const char* name;
            const char* city;
        };
        const Sample samples[] = {
            {"hanako.yamada@example.jp", "山田 花子", "東京"},
            {"taro.suzuki@example.jp", "鈴木 太郎", "大阪"},
            {"francois.lefevre@example.fr", "François Lefèvre", "Besançon"},
            {"jose.nunez@example.es", "José Núñez", "Málaga"},
            {"jurgen.muller@example.de", "Jürgen Müller", "Köln"},
            {"anna.kowalska@example.pl", "Anna Kowalska", "Łódź"},
        };
        int group = db.AddGroup("Customers");
        for (const Sample& s : samples) {
            corvane::db::RecordFields fields;
            // The indices follow the sample's order: 0 is the address, 1 the name, 2 the city.
            fields[0] = s.address;
            fields[1] = s.name;
            fields[2] = s.city;
            int id = db.InsertRecord(fields);
            // Only odd ids join the group, so if ids run from 1 to 6, records 1, 3 and 5 become
            // members and the others stay ungrouped.
            if (id % 2 == 1)
                db.AddToGroup(group, id);
        }
        // The database is saved under the output name while it is still connected, and only then
        // disconnected.
        db.DbSaveAs(output);
        db.DbDisconnect(true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_db: %s\n", e.what());
        return 1;
    }
    // By this point `db` has gone out of scope at the end of the try block.
    fs::remove_all(scratch);
    return 0;
}

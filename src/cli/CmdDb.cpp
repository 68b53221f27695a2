// corvane-cli db create | show
#include "CliCommand.h"
#include "CliDatabase.h"
#include "Json.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "db/TDbData.h"
#include "settings/Settings.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

// The usage also covers dedupe and check-addresses, which runDbCommand hands to runDbCleanCommand.
constexpr const char* DbUsage = R"(usage: corvane-cli db create DB.klb [--string-size N]
       corvane-cli db show DB.klb [--group NAME] [--display all|selected|sent|unsent|errors] [--json]
       corvane-cli db dedupe DB.klb --field CAPTION
       corvane-cli db check-addresses DB.klb --field CAPTION [--delete]

create  makes a new empty recipient database with the full schema. The text fields hold N characters
        (default: the setting StrFieldSize, 100). An existing file is not replaced.
show    prints the string size, the 24 field captions, the groups with their member counts and the
        records of the chosen view (default: every record that is in neither the Unsubscribe nor the
        Bounced group). The file itself is never changed: the command reads a private working copy.
dedupe  deletes every record whose value in the field repeats an earlier record's value.
check-addresses
        reports the first invalid address in the field; with --delete removes every record whose
        address is invalid.
A mail project file (.kly) may stand for DB.klb in show: its embedded database is read.
)";

// Settings are read from the context's settings path on every call; create starts from this config
// and overrides only strFieldSize.
db::DbConfig dbConfig(const CliContext& ctx) {
    return CliDbConfig(ctx, settings::LoadSettings(ctx.settingsPath()));
}

int dbCreate(const CliCommand& command, const ParsedOptions& options) {
    CliContext& ctx = command.ctx();
    // Failures are reported under the "create" sub-command, while usage errors go through the db
    // command and its usage text.
    const CliCommand create = command.sub("create");
    if (options.positional.size() != 1)
        return command.usageError("create takes one database file");
    const fs::path target = options.positional[0];
    // Checked before any work, so nothing is built when the target exists.
    if (fs::exists(target))
        return create.fail(target.string() + " already exists; nothing was changed.", ExitUsage);
    db::DbConfig config = dbConfig(ctx);
    if (auto size = options.value("--string-size")) {
        try {
            size_t used = 0;
            // stoi reports how many characters it consumed; comparing that count with the length
            // rejects trailing text. For example, "100x" gives 100 with used 3 and is refused, "5"
            // is below 11 and refused, and "50" is accepted. stoi's own invalid_argument or
            // out_of_range lands in the same catch.
            config.strFieldSize = std::stoi(*size, &used);
            if (used != size->size() || config.strFieldSize < 11 || config.strFieldSize > 8191)
                throw std::invalid_argument("range");
        } catch (const std::exception&) {
            return command.usageError(
                "--string-size must be a number from 11 to 8191 (the special group names need 11)");
        }
    }
    CliDbObserver observer(ctx.err);
    db::TDbData data(config, &observer);
    // The new database is created at the working path, and target is written only through DbSaveAs
    // once the working copy connects.
    data.DbMakeWorkingPath();
    std::string error;
    try {
        // A false return means the working path already exists.
        if (!data.DbCreate(data.WorkingPath()))
            error = "The file already exists.";
    } catch (const db::DbError& e) {
        error = e.what();
    }
    if (!error.empty())
        return create.fail("the database could not be created: " + error, ExitUsage);
    try {
        if (data.DbConnect())
            data.DbSaveAs(target);
        else
            error = "the new database cannot be attached";
    } catch (const db::DbError& e) {
        error = e.what();
    }
    // Runs whether or not the save succeeded, before any error is reported.
    data.DbDisconnect(true);
    if (!error.empty())
        return create.fail("cannot write " + target.string() + ": " + error, ExitUsage);
    if (!ctx.json)
        ctx.out << "Created " << target.string() << " (text fields of " << config.strFieldSize
                << " characters).\n";
    else
        ctx.out << "{\"path\":" << JsonString(target.string()) << ",\"string_size\":" << config.strFieldSize
                << "}\n";
    return ExitDone;
}

// Maps each --display word to its view mode; any other word is a usage error.
const std::map<std::string, db::DisplayMode> DisplayModes = {
    {"all", db::DisplayMode::All},       {"selected", db::DisplayMode::Selected},
    {"sent", db::DisplayMode::Sent},     {"unsent", db::DisplayMode::Unsent},
    {"errors", db::DisplayMode::Errors},
};

// Prints captions numbered from 1, then the groups, then every row of the current view.
void printText(CliContext& ctx, db::TDbData& data, const std::vector<db::GroupInfo>& groups) {
    ctx.out << "String size: " << data.StringSize() << "\n\nCaptions:\n";
    for (int p = 1; p <= db::CaptionCount; ++p)
        ctx.out << "  " << p << "\t" << data.Captions()[static_cast<size_t>(p - 1)] << "\n";
    ctx.out << "\nGroups:\n";
    for (const auto& g : groups)
        ctx.out << "  " << g.id << "\t" << g.name << "\t" << g.members << " members\n";
    db::RecordView& view = data.View();
    ctx.out << "\nRecords (" << view.count() << "):\n";
    for (int p = 0; p < view.count(); ++p) {
        const db::Record& r = view.row(p);
        ctx.out << "  " << r.id << "\tsent=" << r.sent << "\tselected=" << r.selected;
        // Trailing empty fields are dropped, but field 1 always prints. For example, a record with
        // only fields 1 and 3 set stops at last = 3 and prints three columns with an empty middle
        // one; an all-empty record prints one empty column.
        int last = db::FieldCount;
        while (last > 1 && r.fields[static_cast<size_t>(last - 1)].empty())
            --last;
        for (int f = 0; f < last; ++f)
            ctx.out << "\t" << r.fields[static_cast<size_t>(f)];
        ctx.out << "\n";
    }
}

// Unlike printText, every record lists all FieldCount fields, empties included, so every fields
// array has the same length.
void printJson(CliContext& ctx, db::TDbData& data, const std::vector<db::GroupInfo>& groups) {
    std::ostream& o = ctx.out;
    o << "{\"string_size\":" << data.StringSize() << ",\"captions\":[";
    for (int p = 0; p < db::CaptionCount; ++p)
        o << (p ? "," : "") << JsonString(data.Captions()[static_cast<size_t>(p)]);
    o << "],\"groups\":[";
    for (size_t i = 0; i < groups.size(); ++i)
        o << (i ? "," : "") << "{\"id\":" << groups[i].id << ",\"name\":" << JsonString(groups[i].name)
          << ",\"members\":" << groups[i].members << "}";
    o << "],\"records\":[";
    db::RecordView& view = data.View();
    for (int p = 0; p < view.count(); ++p) {
        const db::Record& r = view.row(p);
        o << (p ? "," : "") << "{\"id\":" << r.id << ",\"sent\":" << r.sent << ",\"selected\":" << r.selected
          << ",\"fields\":[";
        for (int f = 0; f < db::FieldCount; ++f)
            o << (f ? "," : "") << JsonString(r.fields[static_cast<size_t>(f)]);
        o << "]}";
    }
    o << "]}\n";
}

int dbShow(const CliCommand& command, const ParsedOptions& options) {
    CliContext& ctx = command.ctx();
    const CliCommand show = command.sub("show");
    if (options.positional.size() != 1)
        return command.usageError("show takes one database file");
    const fs::path source = options.positional[0];
    // Checked first, so a missing path fails as a usage error before the database is opened.
    if (!fs::is_regular_file(source))
        return show.fail(source.string() + " does not exist or is not a file.", ExitUsage);
    db::DisplayMode mode = db::DisplayMode::All;
    if (auto display = options.value("--display")) {
        auto m = DisplayModes.find(*display);
        if (m == DisplayModes.end())
            return command.usageError("--display must be all, selected, sent, unsent or errors");
        mode = m->second;
    }
    CliDatabase database(ctx);
    db::TDbData& data = database.data();
    int rc = ExitDone;
    try {
        std::string error;
        if (!database.openForReading(source, error))
            return show.fail(error, ExitUsage);
        if (auto group = options.value("--group")) {
            // GroupIdByName gives -1 for an unknown name; rc then carries the usage failure and
            // nothing is printed.
            int id = data.GroupIdByName(*group);
            if (id == -1)
                rc = show.fail("there is no group \"" + *group + "\".", ExitUsage);
            data.SetCurrentGroup(id);
        }
        if (rc == ExitDone) {
            // The display mode is applied after the group, and the groups are listed with their
            // member counts just before printing.
            data.SetDisplayMode(mode);
            auto groups = data.ListGroups();
            if (ctx.json)
                printJson(ctx, data, groups);
            else
                printText(ctx, data, groups);
        }
    } catch (const std::exception& e) {
        // Any exception while opening or listing becomes a usage failure naming the file.
        rc = show.fail(source.string() + " cannot be read as a recipient database: " + e.what(), ExitUsage);
    }
    return rc;
}

} // namespace

int runDbCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "db", DbUsage);
    if (args.empty())
        return command.usageError("which db command?");
    // These two take other options, so they are handed on before any option parsing.
    if (args[0] == "dedupe" || args[0] == "check-addresses")
        return runDbCleanCommand(ctx, args[0], {args.begin() + 1, args.end()});
    // Maps each command to the only valued options it accepts; neither is given any flags here.
    const std::map<std::string, std::vector<std::string>> allowed = {
        {"create", {"--string-size"}},
        {"show", {"--group", "--display"}},
    };
    auto a = allowed.find(args[0]);
    if (a == allowed.end()) {
        // When help recognises the words it returns the exit code to use; otherwise the word is an
        // unknown command.
        if (auto shown = command.help(args))
            return *shown;
        return command.usageError("unknown db command \"" + args[0] + "\"");
    }
    ParsedOptions options;
    // The scope "db create" or "db show" is named in an unknown-option error, for example "... for
    // db show".
    if (auto done = command.parse({args.begin() + 1, args.end()}, {}, a->second, options, "db " + args[0]))
        return *done;
    // allowed has only these two keys, so anything that is not create is show.
    return args[0] == "create" ? dbCreate(command, options) : dbShow(command, options);
}

} // namespace corvane::cli

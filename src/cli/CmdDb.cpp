// corvane-cli db create | show
#include "CliContext.h"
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

db::DbConfig dbConfig(const CliContext& ctx) {
    return CliDbConfig(ctx, settings::LoadSettings(ctx.settingsPath()));
}

int usageError(CliContext& ctx, const std::string& message) {
    ctx.err << "corvane-cli db: " << message << "\n" << DbUsage;
    return ExitUsage;
}

// Splits "--name value" options (all of which take a value) from the positional words.
bool parseOptions(const std::vector<std::string>& args, std::vector<std::string>& positional,
                  std::map<std::string, std::string>& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            if (i + 1 >= args.size()) {
                error = args[i] + " needs a value";
                return false;
            }
            options[args[i]] = args[i + 1];
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    return true;
}

int dbCreate(CliContext& ctx, const std::vector<std::string>& positional,
             const std::map<std::string, std::string>& options) {
    if (positional.size() != 1)
        return usageError(ctx, "create takes one database file");
    const fs::path target = positional[0];
    if (fs::exists(target)) {
        ctx.err << "corvane-cli db create: " << target.string() << " already exists; nothing was changed.\n";
        return ExitUsage;
    }
    db::DbConfig config = dbConfig(ctx);
    if (auto it = options.find("--string-size"); it != options.end()) {
        try {
            size_t used = 0;
            config.strFieldSize = std::stoi(it->second, &used);
            if (used != it->second.size() || config.strFieldSize < 11 || config.strFieldSize > 8191)
                throw std::invalid_argument("range");
        } catch (const std::exception&) {
            return usageError(
                ctx, "--string-size must be a number from 11 to 8191 (the special group names need 11)");
        }
    }
    CliDbObserver observer(ctx.err);
    db::TDbData data(config, &observer);
    data.DbMakeWorkingPath();
    if (!data.DbCreate(data.WorkingPath())) {
        ctx.err << "corvane-cli db create: the database could not be created: " << data.lastError() << "\n";
        return ExitUsage;
    }
    bool saved = data.DbConnect() && data.DbSaveAs(target);
    std::string error = data.lastError();
    data.DbDisconnect(true);
    if (!saved) {
        ctx.err << "corvane-cli db create: cannot write " << target.string() << ": " << error << "\n";
        return ExitUsage;
    }
    if (!ctx.json)
        ctx.out << "Created " << target.string() << " (text fields of " << config.strFieldSize
                << " characters).\n";
    else
        ctx.out << "{\"path\":" << JsonString(target.string()) << ",\"string_size\":" << config.strFieldSize
                << "}\n";
    return ExitDone;
}

const std::map<std::string, db::DisplayMode> DisplayModes = {
    {"all", db::DisplayMode::All},       {"selected", db::DisplayMode::Selected},
    {"sent", db::DisplayMode::Sent},     {"unsent", db::DisplayMode::Unsent},
    {"errors", db::DisplayMode::Errors},
};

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
        int last = db::FieldCount;
        while (last > 1 && r.fields[static_cast<size_t>(last - 1)].empty())
            --last;
        for (int f = 0; f < last; ++f)
            ctx.out << "\t" << r.fields[static_cast<size_t>(f)];
        ctx.out << "\n";
    }
}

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

int dbShow(CliContext& ctx, const std::vector<std::string>& positional,
           const std::map<std::string, std::string>& options) {
    if (positional.size() != 1)
        return usageError(ctx, "show takes one database file");
    const fs::path source = positional[0];
    if (!fs::is_regular_file(source)) {
        ctx.err << "corvane-cli db show: " << source.string() << " does not exist or is not a file.\n";
        return ExitUsage;
    }
    db::DisplayMode mode = db::DisplayMode::All;
    if (auto it = options.find("--display"); it != options.end()) {
        auto m = DisplayModes.find(it->second);
        if (m == DisplayModes.end())
            return usageError(ctx, "--display must be all, selected, sent, unsent or errors");
        mode = m->second;
    }
    CliDatabase database(ctx);
    db::TDbData& data = database.data();
    int rc = ExitDone;
    try {
        std::string error;
        if (!database.openForReading(source, error)) {
            ctx.err << "corvane-cli db show: " << error << "\n";
            return ExitUsage;
        }
        if (auto it = options.find("--group"); it != options.end()) {
            int id = data.GroupIdByName(it->second);
            if (id == -1) {
                ctx.err << "corvane-cli db show: there is no group \"" << it->second << "\".\n";
                rc = ExitUsage;
            }
            data.SetCurrentGroup(id);
        }
        if (rc == ExitDone) {
            data.SetDisplayMode(mode);
            auto groups = data.ListGroups();
            if (ctx.json)
                printJson(ctx, data, groups);
            else
                printText(ctx, data, groups);
        }
    } catch (const std::exception& e) {
        ctx.err << "corvane-cli db show: " << source.string()
                << " cannot be read as a recipient database: " << e.what() << "\n";
        rc = ExitUsage;
    }
    return rc;
}

} // namespace

int runDbCommand(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty())
        return usageError(ctx, "which db command?");
    if (args[0] == "--help" || args[0] == "-h" ||
        (args.size() > 1 && (args[1] == "--help" || args[1] == "-h"))) {
        ctx.out << DbUsage;
        return ExitDone;
    }
    if (args[0] == "dedupe" || args[0] == "check-addresses")
        return runDbCleanCommand(ctx, args[0], {args.begin() + 1, args.end()});
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::string error;
    if (!parseOptions({args.begin() + 1, args.end()}, positional, options, error))
        return usageError(ctx, error);
    const std::map<std::string, std::vector<std::string>> allowed = {
        {"create", {"--string-size"}},
        {"show", {"--group", "--display"}},
    };
    auto a = allowed.find(args[0]);
    if (a == allowed.end())
        return usageError(ctx, "unknown db command \"" + args[0] + "\"");
    for (const auto& [name, value] : options) {
        if (std::find(a->second.begin(), a->second.end(), name) == a->second.end())
            return usageError(ctx, "unknown option " + name + " for db " + args[0]);
    }
    return args[0] == "create" ? dbCreate(ctx, positional, options) : dbShow(ctx, positional, options);
}

} // namespace corvane::cli

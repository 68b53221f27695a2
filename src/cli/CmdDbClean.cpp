// corvane-cli db dedupe | check-addresses
#include "CliCommand.h"
#include "CliDatabase.h"
#include "Json.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/AddressCheck.h"
#include "db/Cleansing.h"
#include "db/Duplicates.h"

#include <ostream>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* CleanUsage = R"(usage: corvane-cli db dedupe DB.klb --field CAPTION
       corvane-cli db check-addresses DB.klb --field CAPTION [--delete]

dedupe           deletes records whose value in the field with caption CAPTION repeats (compared
                 exactly, capital letters count): of each set of equal values one record stays.
check-addresses  lists every record (except the Unsubscribe and Bounced members) whose text in that
                 field is no valid mail address: it needs an "@", no "," and only ASCII characters or
                 half-width katakana. Exit status 1 when one is found. With --delete the invalid
                 records are deleted instead, and so is every record of the table whose value does
                 not look like text@text.text (empty ones included).
The database file is written back only when a command changed it.
)";

// Deletes repeated values in the opened database and writes the file back only when at least one
// record went.
int dedupe(const CliCommand& command, CliDatabase& db, int field) {
    CliContext& ctx = command.ctx();
    std::string error;
    std::int64_t deleted = db::DeleteDuplicates(db.data(), field);
    if (deleted > 0 && !db.saveBack(error))
        return command.fail(error, ExitSomeFailed);
    if (ctx.json)
        ctx.out << "{\"deleted\":" << deleted << ",\"remaining\":" << db.data().CountRecords() << "}\n";
    else
        ctx.out << (deleted > 0 ? app::LoadResString(app::text::DuplicatesDeleted)
                                : app::LoadResString(app::text::NoDuplicatesFound))
                << " (" << deleted << " records deleted, " << db.data().CountRecords() << " remain)\n";
    return ExitDone;
}

// Collects every invalid address by restarting CheckAddresses one row past the last hit. For
// example, hits at view rows 2 and 7 give a first call without a start, then calls from 3 and 8,
// and the last one returns nothing. Nothing is written back: the database was opened only for
// reading.
int checkAddresses(CliContext& ctx, CliDatabase& db, int field) {
    db::TDbData& data = db.data();
    // Refreshed before the scan, whose positions index rows of data.View().
    data.Refresh();
    std::vector<std::pair<db::InvalidAddress, std::string>> invalid;
    for (auto found = db::CheckAddresses(data, field); found;
         found = db::CheckAddresses(data, field, found->position + 1))
        invalid.emplace_back(*found, data.View().row(found->position).fields[static_cast<size_t>(field - 1)]);
    if (ctx.json) {
        ctx.out << "{\"invalid\":[";
        for (size_t i = 0; i < invalid.size(); ++i)
            ctx.out << (i ? "," : "") << "{\"id\":" << invalid[i].first.id
                    << ",\"value\":" << JsonString(invalid[i].second) << ",\"problem\":"
                    << JsonString(app::LoadResString(db::AddressProblemText(invalid[i].first.problem)))
                    << "}";
        ctx.out << "]}\n";
    } else if (invalid.empty()) {
        ctx.out << app::LoadResString(app::text::NoInvalidAddresses) << "\n";
    } else {
        for (const auto& [where, text] : invalid)
            ctx.out << where.id << "\t" << text << "\t"
                    << app::LoadResString(db::AddressProblemText(where.problem)) << "\n";
    }
    // Finding any invalid address gives ExitSomeFailed even though every step ran.
    return invalid.empty() ? ExitDone : ExitSomeFailed;
}

int deleteInvalid(const CliCommand& command, CliDatabase& db, int field) {
    CliContext& ctx = command.ctx();
    std::string error;
    // Refreshed before the delete, as checkAddresses does before its scan.
    db.data().Refresh();
    std::int64_t deleted = db::DeleteInvalidAddresses(db.data(), field);
    // Written back only when records were deleted; a failed save ends without a summary.
    if (deleted > 0 && !db.saveBack(error))
        return command.fail(error, ExitSomeFailed);
    if (ctx.json)
        ctx.out << "{\"deleted\":" << deleted << ",\"remaining\":" << db.data().CountRecords() << "}\n";
    else
        ctx.out << app::LoadResString(app::text::InvalidAddressesDeleted) << " (" << deleted
                << " records deleted, " << db.data().CountRecords() << " remain)\n";
    return ExitDone;
}

} // namespace

// Shared by dedupe and check-addresses. The command parses options, opens the database for change
// or only for reading, resolves --field to a field number, and runs the operation.
int runDbCleanCommand(CliContext& ctx, const std::string& sub, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "db " + sub, CleanUsage);
    if (sub != "dedupe" && sub != "check-addresses")
        return command.usageError("unknown db command \"" + sub + "\"");
    ParsedOptions options;
    // --delete is a flag only for check-addresses, so dedupe given --delete fails as an unknown
    // option.
    std::vector<std::string> flags;
    if (sub == "check-addresses")
        flags.push_back("--delete");
    if (auto done = command.parse(args, flags, {"--field"}, options))
        return *done;
    if (options.positional.size() != 1)
        return command.usageError(sub + " takes one database file");
    auto caption = options.value("--field");
    if (!caption)
        return command.usageError("--field CAPTION is required");

    // Decides how the database is opened: check-addresses without --delete only reads.
    const bool changes = sub == "dedupe" || options.has("--delete");
    CliDatabase db(ctx);
    std::string error;
    if (!(changes ? db.openForChange(options.positional[0], error)
                  : db.openForReading(options.positional[0], error)))
        return command.fail(error, ExitUsage);
    // Resolved after opening, since the captions come from the database; the result is a 1-based
    // field number, or nothing for an unknown caption.
    auto field = db::FieldByCaption(db.data(), *caption);
    if (!field)
        return command.fail("no field of the database has the caption \"" + *caption + "\"", ExitUsage);
    // Exceptions raised by any of the three operations end with ExitSomeFailed.
    try {
        if (sub == "dedupe")
            return dedupe(command, db, *field);
        return changes ? deleteInvalid(command, db, *field) : checkAddresses(ctx, db, *field);
    } catch (const std::exception& e) {
        return command.fail(std::string("the database refused: ") + e.what() + "; the file was not changed.",
                            ExitSomeFailed);
    }
}

} // namespace corvane::cli

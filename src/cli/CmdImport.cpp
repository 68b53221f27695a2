// corvane-cli import | export | delete-by-file
#include "CliCommand.h"
#include "CliDatabase.h"
#include "Json.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/Cleansing.h"
#include "db/Export.h"
#include "db/ImportMapping.h"
#include "db/ImportStream.h"
#include "db/ImportWriter.h"

#include <ostream>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* ImportUsage =
    R"(usage: corvane-cli import DB.klb FILE [--comma|--tab] [--header] [--columns 1,3,4] [--encoding NAME]
                          [--sheet NAME]

Adds the rows of FILE (.csv, .txt, .dat, .xls, .xlsx) to DB.klb as new records (unsent, selected).
  --comma, --tab    the delimiter of a text file (default: comma)
  --header          the first row holds column names: it is not imported and its texts become the
                    captions of the fields they fill
  --columns LIST    the file's columns (from 1) for fields 1, 2, 3 ... in this order; default: every
                    column of the first row in place (at most 20)
  --encoding NAME   code page of a text file without byte-order mark that is not UTF-8: a mail
                    character set name or row, or a Windows code page (932, cp1252, windows-1250);
                    default: the mail character set of the settings
  --sheet NAME      the worksheet of a spreadsheet (default: the active one)
Texts longer than the database's string size are cut; the columns affected are listed. The database
holds at most 1,000,000 records: rows beyond are not imported (exit status 1). With the setting
AutoGroupEnabled the new records join the group named by their AutoGroupField value.
Ctrl+C stops the import; nothing is added then (exit status 4).
)";

constexpr const char* ExportUsage = R"(usage: corvane-cli export DB.klb FILE [--no-header]

Writes every record of DB.klb to FILE: tab-separated for a .txt name, otherwise comma-separated with the
extension .csv. Every value is quoted, quotes inside doubled. The first line holds the field captions
unless --no-header is given or the setting DBExportItem is off. An existing file is replaced whole.
)";

constexpr const char* DeleteUsage =
    R"(usage: corvane-cli delete-by-file DB.klb FILE --field CAPTION --column N [--comma|--tab]
                                  [--encoding NAME] [--sheet NAME]

Deletes from DB.klb every record whose field with caption CAPTION equals (exactly) the text of column N
(from 1) in a row of FILE, the first row included. FILE is read as by import.
)";

// The delimiter, encoding and worksheet options shared by import and delete-by-file.
const std::vector<std::string> ReadFlags = {"--comma", "--tab"};
const std::vector<std::string> ReadValues = {"--encoding", "--sheet"};

// The layout for the file's first row: the --columns list, or every column of the first row in place.
std::optional<db::ImportLayout> chooseLayout(const std::optional<std::string>& list,
                                             const std::vector<std::string>& firstRow, std::string& error) {
    // Every check is against the first row's width. Without --columns, each of its columns is
    // ticked in place, and CheckColumnChoice refuses too many, for example a 25-column first row.
    // With a list, at most FieldCount columns can be placed, and each maps to field 1, 2, ... in
    // the order given.
    const size_t width = firstRow.size();
    if (!list) {
        std::vector<bool> ticked(width, true);
        if (db::CheckColumnChoice(ticked) == db::ColumnChoice::TooMany) {
            error = app::LoadResString(app::text::TooManyImportFields) + " (the file has " +
                    std::to_string(width) + " columns: choose with --columns)";
            return std::nullopt;
        }
        return db::LayoutFromTicks(ticked);
    }
    std::vector<int> columns;
    if (!ParseColumnList(*list, columns, error))
        return std::nullopt;
    if (columns.size() > static_cast<size_t>(db::FieldCount)) {
        error = app::LoadResString(app::text::TooManyImportFields);
        return std::nullopt;
    }
    // ParseColumnList yields 0-based numbers, so c is compared with width directly and shown as c
    // + 1. For example, --columns 4 on a 3-column first row gives c = 3 and "column 4 is not in
    // the file (its first row has 3)".
    for (int c : columns) {
        if (static_cast<size_t>(c) >= width) {
            error = "column " + std::to_string(c + 1) + " is not in the file (its first row has " +
                    std::to_string(width) + ")";
            return std::nullopt;
        }
    }
    return db::LayoutFromColumns(columns);
}

// The import of a spreadsheet: the worksheet is read whole, then arranged and inserted.
db::StreamImportResult importWorksheet(CliDatabase& db, const db::ImportRows& table,
                                       const db::ImportLayout& layout, bool header) {
    db::TDbData& data = db.data();
    // PrepareImport is given the string size and the current record count; trimmedFields and
    // limitReached are taken from its result.
    db::PreparedImport prepared =
        db::PrepareImport(table, layout, header, data.Captions(), data.StringSize(), data.CountRecords());
    db::StreamImportResult out;
    // Records are inserted with the auto-group field taken from the settings.
    out.result = db::ImportWriter(data).ImportRows(prepared, db::AutoGroupFieldOf(db.settings()));
    // Filled in the same shape ImportDelimitedFile returns, so the rest of runImportCommand treats
    // both paths alike.
    out.header = prepared.header;
    out.trimmedFields = prepared.trimmedFields;
    out.limitReached = prepared.limitReached;
    return out;
}

} // namespace

int runImportCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "import", ImportUsage);
    ParsedOptions options;
    std::vector<std::string> flags = ReadFlags, values = ReadValues;
    // --header and --columns belong only to import; the read options are shared with
    // delete-by-file.
    flags.push_back("--header");
    values.push_back("--columns");
    if (auto done = command.parse(args, flags, values, options))
        return *done;
    if (options.positional.size() != 2)
        return command.usageError("import takes a database and a file");
    // --columns is checked here as a usage error before any file or database is opened;
    // chooseLayout parses it again against the first row.
    if (std::vector<int> columns; options.value("--columns")) {
        if (std::string error; !ParseColumnList(*options.value("--columns"), columns, error))
            return command.usageError(error);
    }
    const fs::path dbFile = options.positional[0], source = options.positional[1];
    const bool header = options.has("--header");

    // Ctrl+C stops the import; the database file is then left as it was.
    const CancelSignals signals(ctx);
    // Every stop returns before saveBack, so the database file is not rewritten.
    auto cancelled = [&] {
        return command.fail("cancelled; " + dbFile.string() + " was not changed.", ExitCancelled);
    };
    CliDatabase db(ctx);
    std::string error;
    db::StreamImportResult out;
    // A spreadsheet is read whole and its layout chosen before the database is opened.
    if (IsSpreadsheet(source)) {
        db::ImportRows table;
        if (!ReadImportFile(source, options, db.settings(), table, error))
            return command.fail(error, ExitUsage);
        // ReadImportFile refuses a file with no rows, so table has a first row here.
        auto layout = chooseLayout(options.value("--columns"), table.front(), error);
        if (!layout)
            return command.fail(error, ExitUsage);
        if (!db.openForChange(dbFile, error))
            return command.fail(error, ExitUsage);
        out = importWorksheet(db, table, *layout, header);
    } else {
        // A text file goes in row by row as it is read: no size limit from memory.
        TextFileFormat format;
        // Format errors are usage errors, found before the source or the database is touched.
        if (!TextFormatFromOptions(options, db.settings(), format, error))
            return command.usageError(error);
        if (!fs::is_regular_file(source))
            return command.fail(source.string() + " does not exist or is not a file.", ExitUsage);
        if (!db.openForChange(dbFile, error))
            return command.fail(error, ExitUsage);
        db::StreamImportOptions streamed;
        streamed.delimiter = format.delimiter;
        streamed.fallbackCodePage = format.codePage;
        streamed.firstRowIsHeader = header;
        streamed.autoGroupField = db::AutoGroupFieldOf(db.settings());
        bool refused = false;
        // Called by the stream with the first row. `refused` records that no layout was chosen,
        // which ends the command as a failure, as a read failure does.
        streamed.chooseLayout = [&](const std::vector<std::string>& first, std::string& why) {
            auto layout = chooseLayout(options.value("--columns"), first, why);
            refused = !layout;
            return layout;
        };
        // Polled by the stream; a stop it honours comes back as out.stopped.
        streamed.stopRequested = [&] { return signals.requested(); };
        out = db::ImportDelimitedFile(db.data(), source, streamed);
        if (out.stopped)
            return cancelled();
        if (out.readFailed || refused)
            return command.fail(out.result.error, ExitUsage);
    }
    // Checked again, because a signal may arrive after the worksheet insert or after the stream
    // has finished.
    if (signals.requested())
        return cancelled();
    // Nothing inserted together with an error means the insert failed. Rows inserted together with
    // an error means only the grouping failed: that is a warning now and exit status 1 at the end.
    if (out.result.inserted == 0 && !out.result.ok())
        return command.fail("the records could not be added: " + out.result.error, ExitSomeFailed);
    if (!out.result.ok())
        command.warn("the automatic grouping failed: " + out.result.error);
    try {
        // Header texts become captions only with --header, and only after the rows are in.
        if (header)
            db::ImportWriter(db.data()).ApplyHeaderCaptions(out.header);
    } catch (const std::exception& e) {
        return command.fail(std::string("the captions could not be changed: ") + e.what(), ExitSomeFailed);
    }
    // After this check the file is written, so a later signal no longer cancels.
    if (signals.requested()) // the last moment before the file changes
        return cancelled();
    if (!db.saveBack(error))
        return command.fail(error, ExitSomeFailed);

    // Written to the error stream, so the JSON on the output stream stays one object.
    if (out.limitReached)
        ctx.err << app::LoadResString(app::text::ImportCancelledFull) << "\n";
    if (ctx.json) {
        ctx.out << "{\"imported\":" << out.result.inserted << ",\"first_id\":" << out.result.firstId
                << ",\"grouped\":" << out.result.grouped
                << ",\"limit_reached\":" << (out.limitReached ? "true" : "false") << ",\"trimmed\":[";
        // trimmedFields holds 1-based field numbers that index out.header.
        for (size_t i = 0; i < out.trimmedFields.size(); ++i)
            ctx.out << (i ? "," : "")
                    << JsonString(out.header[static_cast<size_t>(out.trimmedFields[i] - 1)]);
        ctx.out << "]}\n";
    } else {
        ctx.out << "Imported " << out.result.inserted << " rows into " << dbFile.string() << ".\n";
        if (out.result.grouped > 0)
            ctx.out << out.result.grouped << " records joined a group.\n";
        if (std::string trimmed = db::TrimmedFieldsMessage(out.header, out.trimmedFields); !trimmed.empty())
            ctx.out << trimmed << "\n";
    }
    // Returns exit status 1 when rows were left out at the limit or grouping failed, although the
    // added rows have been saved.
    return out.limitReached || !out.result.ok() ? ExitSomeFailed : ExitDone;
}

int runExportCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "export", ExportUsage);
    ParsedOptions options;
    if (auto done = command.parse(args, {"--no-header"}, {}, options))
        return *done;
    if (options.positional.size() != 2)
        return command.usageError("export takes a database and a file");
    CliDatabase db(ctx);
    std::string error;
    if (!db.openForReading(options.positional[0], error))
        return command.fail(error, ExitUsage);
    // The caption line needs both the DBExportItem setting and no --no-header; with the setting
    // off, no option brings it back.
    const bool header = db.settings().dbExportItem && !options.has("--no-header");
    // result.path is the file actually written, which may differ from the given name; that path is
    // what gets reported.
    db::ExportResult result = db::ExportDatabase(db.data(), options.positional[1], header);
    if (!result.ok())
        return command.fail(result.error, ExitSomeFailed);
    if (ctx.json)
        ctx.out << "{\"path\":" << JsonString(result.path.string()) << ",\"records\":" << result.records
                << "}\n";
    else
        ctx.out << "Exported " << result.records << " records to " << result.path.string() << ".\n";
    return ExitDone;
}

int runDeleteByFileCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "delete-by-file", DeleteUsage);
    ParsedOptions options;
    std::vector<std::string> values = ReadValues;
    values.insert(values.end(), {"--field", "--column"});
    if (auto done = command.parse(args, ReadFlags, values, options))
        return *done;
    if (options.positional.size() != 2)
        return command.usageError("delete-by-file takes a database and a file");
    auto caption = options.value("--field");
    auto columnText = options.value("--column");
    if (!caption || !columnText)
        return command.usageError("--field and --column are required");
    std::vector<int> column;
    // ParseColumnList takes a list, so exactly one number is enforced here. column.front() is
    // 0-based: --column 2 gives 1.
    if (std::string error; !ParseColumnList(*columnText, column, error) || column.size() != 1)
        return command.usageError("--column takes one column number from 1");

    CliDatabase db(ctx);
    db::ImportRows table;
    // The file is read before the database is opened, and all of its rows are used, the first one
    // included.
    if (std::string error; !ReadImportFile(options.positional[1], options, db.settings(), table, error))
        return command.fail(error, ExitUsage);
    std::string error;
    if (!db.openForChange(options.positional[0], error))
        return command.fail(error, ExitUsage);
    // Checked only to give a clear message; DeleteByValues itself is given the caption.
    if (!db::FieldByCaption(db.data(), *caption))
        return command.fail("no field of the database has the caption \"" + *caption + "\"", ExitUsage);
    db::DeleteByValuesResult result;
    try {
        result = db::DeleteByValues(db.data(), *caption, db::ColumnValues(table, column.front()));
    } catch (const std::exception& e) {
        return command.fail(std::string("the records could not be deleted: ") + e.what(), ExitSomeFailed);
    }
    // Written back only when something was deleted.
    if (result.deleted > 0 && !db.saveBack(error))
        return command.fail(error, ExitSomeFailed);
    if (ctx.json)
        ctx.out << "{\"deleted\":" << result.deleted << "}\n";
    else
        ctx.out << app::LoadResString(result.deleted > 0 ? app::text::DuplicateDataDeleted
                                                         : app::text::NoDuplicatesFound)
                << " (" << result.deleted << " records)\n";
    return ExitDone;
}

} // namespace corvane::cli

#pragma once
// Option parsing of the corvane-cli commands that take flags, and the reading of an import file with the
// options of import and delete-by-file.

#include "db/import/ImportTable.h"
#include "settings/Settings.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::cli {

/// The words of a command split into positional words, flags and options with a value.
struct ParsedOptions {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::vector<std::string>> values; ///< every value of an option, in order

    [[nodiscard]] bool has(const std::string& flag) const { return flags.count(flag) > 0; }
    /// The last value given for `name`.
    [[nodiscard]] std::optional<std::string> value(const std::string& name) const;
    /// The last value given for `name`, or an empty text.
    [[nodiscard]] std::string text(const std::string& name) const {
        return value(name).value_or(std::string());
    }
};

/// Splits `args`: words starting with "--" must be one of `flags` or of `valued` (which take the next
/// word, or "--name=value"). False with `error` set for an unknown option (followed by " for `scope`"
/// when one is given) or a missing value.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                  const std::vector<std::string>& valued, ParsedOptions& out, std::string& error,
                  const std::string& scope = {});

/// "1,3,4" to 0-based column numbers; false with `error` for anything but numbers from 1.
bool ParseColumnList(const std::string& text, std::vector<int>& columns, std::string& error);

/// The Windows code page for --encoding: a mail character set name or row, "utf-8", or a code page
/// ("932", "cp1252", "windows-1250"). Nothing when unknown.
[[nodiscard]] std::optional<int> CodePageOfEncoding(const std::string& name);

/// True for the names the worksheet reader takes (.xls, .xlsx in any letter case).
[[nodiscard]] bool IsSpreadsheet(const std::filesystem::path& file);

/// How a delimited text file is read.
struct TextFileFormat {
    db::Delimiter delimiter = db::Delimiter::Comma;
    int codePage = 932;
};

/// The text-file options: --tab or --comma (default comma), --encoding (default the code page of the mail
/// character set in `settings`); --sheet is refused. False with `error` set for wrong options.
bool TextFormatFromOptions(const ParsedOptions& options, const settings::Settings& settings,
                           TextFileFormat& format, std::string& error);

/// Reads `file` as the import does: .xls/.xlsx through the worksheet reader (--sheet, default the
/// active sheet), anything else as delimited text (--tab or --comma, default comma; --encoding, default
/// the code page of the mail character set in `settings`). False with `error` set when the options are
/// wrong, the file cannot be read or holds no rows.
bool ReadImportFile(const std::filesystem::path& file, const ParsedOptions& options,
                    const settings::Settings& settings, db::ImportRows& rows, std::string& error);

} // namespace corvane::cli

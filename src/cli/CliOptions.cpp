/*
 * Turns command-line words and settings into what the commands read. ParseOptions sorts words into
 * positionals, flags and repeated values that ParsedOptions answers for. The helpers turn column
 * lists, encoding names and import options into numbers and rows. ReadImportFile chooses the
 * spreadsheet or the delimited-text path by file and refuses options that do not fit it.
 */
#include "CliOptions.h"

#include "charset/CharsetTable.h"
#include "charset/Conversion.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace corvane::cli {

std::optional<std::string> ParsedOptions::value(const std::string& name) const {
    auto it = values.find(name);
    // A valued option given several times answers with its last value, so "--sheet A --sheet B"
    // yields B.
    if (it == values.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                  const std::vector<std::string>& valued, ParsedOptions& out, std::string& error,
                  const std::string& scope) {
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only words starting with two dashes are options; "-h", plain words and a lone "--" all
        // become positionals, and parsing goes on past "--".
        if (a.rfind("--", 0) != 0 || a == "--") {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        if (size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        // A flag written with "=" is not taken as a flag: it falls through to the valued check
        // and, unless also listed there, is reported as unknown.
        if (known(flags, name) && !inlineValue) {
            out.flags.insert(name);
        } else if (known(valued, name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                // Without "=", the next word is the value whatever it is, even one starting with
                // "--".
                value = args[++i];
            }
            out.values[name].push_back(value);
        } else {
            error = "unknown option " + a + (scope.empty() ? "" : " for " + scope);
            return false;
        }
    }
    return true;
}

bool ParseColumnList(const std::string& text, std::vector<int>& columns, std::string& error) {
    columns.clear();
    size_t from = 0;
    // The loop uses <= so a trailing comma or an empty text still yields one empty field, which is
    // refused; "2,5" gives {1,4}, while "2," and "" fail.
    while (from <= text.size()) {
        size_t comma = std::min(text.find(',', from), text.size());
        int number = 0;
        const char* begin = text.data() + from;
        const char* end = text.data() + comma;
        auto [ptr, ec] = std::from_chars(begin, end, number);
        if (begin == end || ec != std::errc() || ptr != end || number < 1) {
            error = "\"" + text + "\" is not a list of column numbers from 1 (like 1,3,4)";
            return false;
        }
        columns.push_back(number - 1);
        from = comma + 1;
    }
    return true;
}

std::optional<int> CodePageOfEncoding(const std::string& name) {
    int row = charset::CharsetRowByName(name);
    if (row >= 0)
        return charset::CharsetTable()[static_cast<size_t>(row)].windowsCodePage;
    if (strcasecmp(name.c_str(), "utf-8") == 0 || strcasecmp(name.c_str(), "utf8") == 0)
        return 65001;
    std::string digits = name;
    for (const char* prefix : {"windows-", "cp"}) {
        size_t n = std::char_traits<char>::length(prefix);
        // The prefix is cut only when something follows it, and case is ignored: "CP850" and
        // "windows-850" both leave "850"; a bare "cp" stays and fails to parse.
        if (digits.size() > n && strncasecmp(digits.c_str(), prefix, n) == 0) {
            digits = digits.substr(n);
            break;
        }
    }
    int codePage = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), codePage);
    // The whole rest must be a number that iconv has a name for; anything else means an unknown
    // encoding.
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() ||
        charset::IconvNameOfCodePage(codePage).empty())
        return std::nullopt;
    return codePage;
}

bool IsSpreadsheet(const std::filesystem::path& file) {
    return db::IsSpreadsheetFile(file);
}

bool TextFormatFromOptions(const ParsedOptions& options, const settings::Settings& settings,
                           TextFileFormat& format, std::string& error) {
    // Any --sheet value makes text reading fail, since worksheets exist only in spreadsheets.
    if (options.value("--sheet")) {
        error = "--sheet applies to .xls and .xlsx files only";
        return false;
    }
    if (options.has("--comma") && options.has("--tab")) {
        error = "choose either --comma or --tab";
        return false;
    }
    format.delimiter = options.has("--tab") ? db::Delimiter::Tab : db::Delimiter::Comma;
    if (auto name = options.value("--encoding")) {
        auto known = CodePageOfEncoding(*name);
        if (!known) {
            error = "unknown encoding \"" + *name + "\"";
            return false;
        }
        format.codePage = *known;
    } else if (settings.encode >= 0 && settings.encode < charset::CharsetCount) {
        format.codePage = charset::CharsetTable()[static_cast<size_t>(settings.encode)].windowsCodePage;
    }
    return true;
}

bool ReadImportFile(const std::filesystem::path& file, const ParsedOptions& options,
                    const settings::Settings& settings, db::ImportRows& rows, std::string& error) {
    try {
        if (IsSpreadsheet(file)) {
            if (options.has("--comma") || options.has("--tab") || options.value("--encoding")) {
                error = "--comma, --tab and --encoding apply to text files only";
                return false;
            }
            db::Workbook book = db::ListWorksheets(file);
            std::string sheet;
            // The sheet is the named one, which must exist; else the workbook's active sheet when
            // its index is in range; else the first; else an empty name.
            if (auto chosen = options.value("--sheet")) {
                if (std::find(book.sheetNames.begin(), book.sheetNames.end(), *chosen) ==
                    book.sheetNames.end()) {
                    error = "the workbook has no worksheet \"" + *chosen + "\"";
                    return false;
                }
                sheet = *chosen;
            } else if (book.activeSheet >= 0 &&
                       static_cast<size_t>(book.activeSheet) < book.sheetNames.size()) {
                sheet = book.sheetNames[static_cast<size_t>(book.activeSheet)];
            } else if (!book.sheetNames.empty()) {
                sheet = book.sheetNames.front();
            }
            rows = db::ReadWorksheet(file, sheet);
        } else {
            TextFileFormat format;
            if (!TextFormatFromOptions(options, settings, format, error))
                return false;
            rows = db::ReadDelimitedFile(file, format.delimiter, format.codePage);
        }
    } catch (const std::exception& e) { // ImportError, and whatever else keeps the file from being read
        error = e.what();
        return false;
    }
    // A file read without error but holding no rows is still refused.
    if (rows.empty()) {
        error = file.string() + " holds no rows.";
        return false;
    }
    return true;
}

} // namespace corvane::cli

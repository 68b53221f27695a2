#pragma once
// The text that a spreadsheet cell value becomes in the import table.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::db {

/// The most cells (rows times columns of the used range) a worksheet may give; more cannot be held.
constexpr std::size_t MaxWorksheetCells = 20'000'000;

/// The most text one cell may hold, in bytes of UTF-8: far above what a spreadsheet program writes (32767
/// characters), so only a damaged or crafted file reaches it.
constexpr std::size_t MaxCellTextBytes = std::size_t{1} << 20;

/// The most text, in bytes of UTF-8 over all its cells, a worksheet may give: a few shared strings used
/// in many cells could otherwise make gigabytes of a small file.
constexpr std::size_t MaxWorksheetTextBytes = std::size_t{512} << 20;

/// The message of a worksheet that gives more than MaxWorksheetTextBytes of text.
[[nodiscard]] std::string WorksheetTextTooLarge(const std::string& file);

/// Appends spreadsheet text with its "_xHHHH_" escapes (characters XML cannot carry, and "_x005F_" for
/// "_") decoded; an unpaired surrogate becomes U+FFFD.
void AppendUnescaped(std::string& out, std::string_view text);

/// A number written without decimals ("%1.0f": 12 -> "12", 3.7 -> "4"); "-0" becomes "0" and a value
/// that is not finite an empty text.
[[nodiscard]] std::string NumberCellText(double value);

/// What a number format shows of a date serial number.
enum class DateKind { None, Date, Time, DateTime };

/// What a number format code shows of a number: date, time, both or neither. Quoted text, escaped
/// characters and bracketed parts (colours, locales) are skipped; "[h]"-style elapsed times count as time;
/// "m" is a month unless hours come before it.
[[nodiscard]] DateKind DateKindOfFormatCode(std::string_view code);

/// What the spreadsheet's built-in number format `id` (below 164) shows.
[[nodiscard]] DateKind DateKindOfBuiltInFormat(int id);

/// A date serial number of a spreadsheet as "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS".
/// `date1904` selects the 1904 date system. Empty for serials outside the years 1900 to 9999.
[[nodiscard]] std::string DateCellText(double serial, DateKind kind, bool date1904);

} // namespace corvane::db

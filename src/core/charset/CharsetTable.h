#pragma once
// The 24 mail character sets the user can choose from, in menu order; row 0 (Shift_JIS) is the default.
// Rows 0 to 22 are the legacy sets; row 23, Unicode (UTF-8), came last so that stored row numbers keep
// their meaning.

#include <array>
#include <string>
#include <string_view>

namespace corvane::charset {

constexpr int CharsetCount = 24;

/// The row of Unicode (UTF-8): text goes into the mail as it is, nothing is ever replaced.
constexpr int Utf8Row = 23;

/// The code page number of UTF-8 in the code-page column.
constexpr int Utf8CodePage = 65001;

/// One selectable mail character set.
struct CharsetRow {
    int displayTextId;                 ///< string-table number of the menu text
    std::string_view mimeName;         ///< written as the charset parameter, exactly as it stands
    std::string_view transferEncoding; ///< what the preview shows ("7bit" for every row)
    bool separatorAfter;               ///< a menu separator follows this row
    int windowsCodePage;               ///< the code page texts are converted with (932, 1252, ..., 65001)
};

/// The constant table, rows 0 to 23.
[[nodiscard]] const std::array<CharsetRow, CharsetCount>& CharsetTable();

/// The menu text of a row (from the string table); empty outside 0..23.
[[nodiscard]] std::string CharsetDisplayText(int row);

/// The row whose MIME name equals `name` without regard to case, or whose row number `name` is; -1 when none.
[[nodiscard]] int CharsetRowByName(std::string_view name);

} // namespace corvane::charset

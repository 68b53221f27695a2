#pragma once
// The 23 mail character sets the user can choose from, in menu order; row 0 (Shift_JIS) is the default.

#include <array>
#include <string>
#include <string_view>

namespace corvane::charset {

constexpr int CharsetCount = 23;

/// One selectable mail character set.
struct CharsetRow {
    int displayTextId;                 ///< string-table number of the menu text
    std::string_view mimeName;         ///< written as the charset parameter, exactly as it stands
    std::string_view transferEncoding; ///< what the preview shows ("7bit" for every row)
    bool separatorAfter;               ///< a menu separator follows this row
    int windowsCodePage;               ///< the code page texts are converted with (932, 1252, ...)
};

/// The constant table, rows 0 to 22.
[[nodiscard]] const std::array<CharsetRow, CharsetCount>& CharsetTable();

/// The menu text of a row (from the string table); empty outside 0..22.
[[nodiscard]] std::string CharsetDisplayText(int row);

/// The row whose MIME name equals `name` without regard to case, or whose row number `name` is; -1 when none.
[[nodiscard]] int CharsetRowByName(std::string_view name);

} // namespace corvane::charset

#pragma once
// One printed column of the database editor's grid printout.

#include <string>

namespace corvane::db {

/// Horizontal alignment of a printed column's texts (the numbers are those the header format gives).
enum class ColumnAlignment { Left = 0, Right = 1, Centre = 2 };

/// A ticked column of the records list, in the list's order: its header text, alignment, width on screen
/// (pixels) and its index in the records list (0 "Sent", 1 "Select", 2 to 21 the fields).
struct TColumnEh {
    std::string header;
    ColumnAlignment alignment = ColumnAlignment::Left;
    int screenWidth = 0;
    int index = 0;
};

/// The alignment a header format asks for: centred when it says centred, else right when it says right,
/// else left.
[[nodiscard]] constexpr ColumnAlignment ColumnAlignmentOf(bool centred, bool right) {
    return centred ? ColumnAlignment::Centre : right ? ColumnAlignment::Right : ColumnAlignment::Left;
}

} // namespace corvane::db

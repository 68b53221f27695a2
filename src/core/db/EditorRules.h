#pragma once
// The rules of the database editor window that need no database: which columns a field move exchanges,
// what the edit bar writes, which group deletions are refused, which commands are enabled and the name a
// saved database file gets. The rules of its forms (record form, Add Group) are in EditorFormRules.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::db {

// The columns of the editor's records list.
constexpr int SentColumn = 0;       ///< the send result
constexpr int SelectColumn = 1;     ///< the selected flag
constexpr int FirstFieldColumn = 2; ///< field 1 (the address)
constexpr int LastFieldColumn = 21; ///< field 20
constexpr int EditorColumnCount = 22;

constexpr int EditBarMaxChars = 256; ///< the most characters one keystroke in the edit bar writes
constexpr int RootEntry = 0;         ///< the group list's "All Records" entry

/// The field of a records-list column (1 to 20), 0 for the send-result and selected columns.
[[nodiscard]] constexpr int FieldOfColumn(int column) {
    return column >= FirstFieldColumn && column <= LastFieldColumn ? column - 1 : 0;
}

/// "Move To Left" and "Move To Right".
enum class ColumnMove { Left, Right };

/// The two fields (1 to 20) that a move from `column` exchanges; nothing when the move does not act there
/// (left of field 2, right of field 20, or not a field column).
[[nodiscard]] std::optional<std::pair<int, int>> MovedFields(int column, ColumnMove move);

/// What a keystroke in the edit bar writes: the first EditBarMaxChars characters of `text`, and never more
/// than the column holds (`stringSize` characters), so that the engine never refuses the write.
[[nodiscard]] std::string EditBarValue(std::string_view text, int stringSize);

/// The text (string table) with which "Delete Group" refuses the group list entry `groupEntry` (its item
/// data: 0 the root entry, else a group id), or 0 when the group may be deleted.
[[nodiscard]] int DeleteGroupRefusal(int groupEntry);

/// What the menu's enabled states depend on.
struct EditorMenuInput {
    int groupEntry = RootEntry; ///< the chosen entry's item data; -1 when none is chosen
    int selectedRows = 0;       ///< rows selected in the records list
    bool filterOn = false;
};
/// The menu entries that change with the editor's state.
struct EditorMenuState {
    bool addRecord = true;
    bool deleteFromGroup = false;
    bool deleteRecord = false;
    bool filteringOn = true;
    bool filteringOff = false;
    bool operator==(const EditorMenuState&) const = default;
};
[[nodiscard]] EditorMenuState MenuStateFor(const EditorMenuInput& input);

/// The file "Save DataBase File" writes for the name chosen: ".klb" is appended unless the name ends with
/// it (in any case).
[[nodiscard]] std::filesystem::path DatabaseSaveName(const std::filesystem::path& chosen);

} // namespace corvane::db

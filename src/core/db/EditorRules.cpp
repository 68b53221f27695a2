/*
 * Editor rules that need no table; SameIgnoringCase serves the save name and Utf8Prefix the edit
 * bar.
 */
#include "db/EditorRules.h"

#include "app/TextId.h"
#include "db/Record.h"

#include <algorithm>
#include <cctype>

namespace corvane::db {

namespace text = app::text;

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form is false for different lengths; each byte goes through unsigned char
    // before tolower, as tolower requires.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

/// The byte length of the first `chars` characters of UTF-8 `text`.
std::size_t Utf8Prefix(std::string_view text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        // Only lead bytes are counted, and the offset of character number chars+1 is returned: for
        // "héllo" and 2 characters the two bytes of é are kept and 3 is returned.
        if (!continuation && count++ == chars)
            return i;
    }
    return text.size();
}

} // namespace

std::optional<std::pair<int, int>> MovedFields(int column, ColumnMove move) {
    const int field = FieldOfColumn(column);
    if (field == 0)
        return std::nullopt;
    if (move == ColumnMove::Left)
        return field > 1 ? std::optional(std::pair(field, field - 1)) : std::nullopt;
    return field < FieldCount ? std::optional(std::pair(field, field + 1)) : std::nullopt;
}

std::string EditBarValue(std::string_view text, int stringSize) {
    // The cut falls on a character boundary; a negative stringSize gives a limit of 0, and so an
    // empty value.
    const auto limit = static_cast<std::size_t>(std::max(0, std::min(EditBarMaxChars, stringSize)));
    return std::string(text.substr(0, Utf8Prefix(text, limit)));
}

int DeleteGroupRefusal(int groupEntry) {
    switch (groupEntry) {
    case RootEntry:
        return text::RootGroupFixed;
    case UnsubscribeGroupId:
        return text::UnsubscribeGroupFixed;
    case BouncedGroupId:
        return text::BouncedGroupFixed;
    default:
        return 0;
    }
}

EditorMenuState MenuStateFor(const EditorMenuInput& input) {
    EditorMenuState state;
    state.addRecord = input.groupEntry == RootEntry;
    // This needs a real group entry: not the root (0) and not -1 for no entry chosen. Delete
    // Record needs only a selection.
    state.deleteFromGroup = input.groupEntry > RootEntry && input.selectedRows > 0;
    state.deleteRecord = input.selectedRows > 0;
    state.filteringOn = !input.filterOn;
    state.filteringOff = input.filterOn;
    return state;
}

std::filesystem::path DatabaseSaveName(const std::filesystem::path& chosen) {
    constexpr std::string_view Extension = ".klb";
    if (SameIgnoringCase(chosen.extension().string(), Extension))
        return chosen;
    std::filesystem::path named = chosen;
    // += appends rather than replaces, so "list.txt" becomes "list.txt.klb" while "list.KLB" stays
    // as it is.
    named += Extension;
    return named;
}

} // namespace corvane::db

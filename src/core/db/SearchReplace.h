#pragma once
// "Search and Replace" of the database editor: find the next cell of the displayed records that contains a
// text, replace in one cell or in every cell. The texts are kept in the settings "DatabaseFind" and
// "DatabaseReplace". Database errors raise DbError.

#include "db/TDbData.h"
#include "settings/Settings.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::db {

/// A cell of the editor's records list: a view position and an editor column (fields at columns 2 to 21).
struct CellPosition {
    int row = 0;
    int column = 2;
    bool operator==(const CellPosition&) const = default;
};

/// What a replacement in one cell did.
enum class ReplaceOutcome {
    Replaced,
    NotFound, ///< the cell does not contain the find text (or it is empty)
    TooLong,  ///< the new text would pass StringSize characters: the cell is left unchanged
};

/// What "Find and Replace All" did.
struct ReplaceAllResult {
    int changed = 0; ///< cells rewritten (text 611 when above 0, otherwise text 610)
    int tooLong = 0; ///< cells left unchanged because the new text would not fit
};

/// Every occurrence of `find` in `text` replaced by `replacement`, left to right without overlaps; `text`
/// unchanged when `find` is empty.
[[nodiscard]] std::string ReplaceOccurrences(std::string_view text, std::string_view find,
                                             std::string_view replacement);

/// The search of one editor: works on the view of `data` and keeps its texts in `settings`; both are owned
/// by the caller and must outlive it.
class CSearchReplace {
public:
    CSearchReplace(TDbData& data, settings::Settings& settings) : m_data(data), m_settings(settings) {}

    /// The texts of the two edit boxes, remembered in the settings.
    void SetTexts(const std::string& find, const std::string& replacement);
    [[nodiscard]] const std::string& FindText() const { return m_settings.databaseFind; }
    [[nodiscard]] const std::string& ReplaceText() const { return m_settings.databaseReplace; }

    /// "Find Next": the first cell after `current` (row by row, columns 2 to 21; from row 0, column 2
    /// when there is none) that contains the find text exactly (case-sensitive). Nothing when no cell up
    /// to the last row does (text 610 then asks whether to start again without a current cell). An empty
    /// find text finds nothing.
    [[nodiscard]] std::optional<CellPosition> FindNext(std::optional<CellPosition> current);

    /// "Replace": replaces every occurrence in that cell, in the view and in the main transaction.
    ReplaceOutcome Replace(CellPosition cell);

    /// "Find and Replace All": the same in every field of every displayed record.
    ReplaceAllResult ReplaceAll();

private:
    ReplaceOutcome replaceIn(int position, Record& record, int field);

    TDbData& m_data;
    settings::Settings& m_settings;
};

} // namespace corvane::db

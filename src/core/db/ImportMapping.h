#pragma once
// The steps of an import between reading the file and inserting the records: the choice of columns, their
// arrangement onto the 20 record fields, the header, the cut of over-long cells and the record limit.
// Pure data work: nothing here touches the database.

#include "db/Record.h"
#include "db/RecordView.h"
#include "db/import/ImportTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// The verdict on the ticked columns of "Select Data to Import".
enum class ColumnChoice {
    Ok,
    TooMany, ///< more than 20: text 550 (caption 549)
    None,    ///< nothing ticked: text 681 (caption 549)
};

/// Checks the ticks of the column list: at least one and at most 20.
[[nodiscard]] ColumnChoice CheckColumnChoice(const std::vector<bool>& ticked);

/// Which column of the import table feeds each record field: entry f (0-based) is the 0-based column for
/// field f + 1, or -1 when that field stays empty.
using ImportLayout = std::array<int, FieldCount>;

/// The layout of the ticked columns: a ticked column among the first 20 keeps its position (column n fills
/// field n); a ticked column further right takes the leftmost field whose column is not ticked, so that
/// no ticked column is ever dropped. At most 20 ticks are used.
[[nodiscard]] ImportLayout LayoutFromTicks(const std::vector<bool>& ticked);

/// The layout of an explicit list of 0-based columns: field n takes the nth column of the list. Entries
/// past the 20th are ignored.
[[nodiscard]] ImportLayout LayoutFromColumns(const std::vector<int>& columns);

/// An import arranged onto the record fields, ready for ImportWriter::ImportRows. The rows are the data
/// rows of the file (the name row removed) with their cells in file order; the layout picks the cells.
struct PreparedImport {
    std::array<std::string, FieldCount> header; ///< the column names shown above fields 1 to 20
    ImportRows rows;
    ImportLayout layout{};
    std::vector<int> trimmedFields; ///< 1-based fields in which at least one cell was cut, ascending
    bool limitReached = false;      ///< rows were dropped by the record limit (text 513, caption 512)

    /// The text of field `field` (1-based) of data row `row`; empty when the field has no column or the
    /// row is shorter.
    [[nodiscard]] const std::string& cell(std::size_t row, int field) const;
};

/// Prepares `table` for insertion (the table is taken over, not copied). With `firstRowIsHeader` the
/// first row gives the header texts of the fields that have a column and is not imported; otherwise and
/// for fields without a column the header holds the current `captions`. Every cell that a field uses is
/// cut to `stringSize` characters. Rows are kept while `recordsInDatabase` plus the rows kept stays within
/// `recordLimit`; the rest is dropped and `limitReached` set.
[[nodiscard]] PreparedImport PrepareImport(ImportRows table, const ImportLayout& layout,
                                           bool firstRowIsHeader,
                                           const std::array<std::string, CaptionCount>& captions,
                                           int stringSize, std::int64_t recordsInDatabase,
                                           std::int64_t recordLimit = MaxViewRecords);

/// The header texts above the 20 fields: with `nameRow` (the file's first row when it holds column names)
/// its cells for the fields that have a column; otherwise, and for fields without one, the `captions`.
[[nodiscard]] std::array<std::string, FieldCount>
ImportHeader(const ImportLayout& layout, const std::vector<std::string>* nameRow,
             const std::array<std::string, CaptionCount>& captions);

/// Cuts, in place, every cell of `row` that a field uses to `stringSize` characters and marks the fields
/// whose cell was cut in `trimmed`.
void CutRowCells(std::vector<std::string>& row, const ImportLayout& layout, int stringSize,
                 std::array<bool, FieldCount>& trimmed);

/// "Move To Left" / "Move To Right" of the preview: exchanges fields `a` and `b` (1-based) with their
/// header texts. Out-of-range fields are ignored.
void SwapImportFields(PreparedImport& prepared, int a, int b);

/// Text 511 followed by the header names of the trimmed fields (1-based), one per line; empty when nothing
/// was cut.
[[nodiscard]] std::string TrimmedFieldsMessage(const std::array<std::string, FieldCount>& header,
                                               const std::vector<int>& trimmedFields);
[[nodiscard]] inline std::string TrimmedFieldsMessage(const PreparedImport& prepared) {
    return TrimmedFieldsMessage(prepared.header, prepared.trimmedFields);
}

/// The first `count` characters (code points) of a UTF-8 text.
[[nodiscard]] std::string_view CutToCharacters(std::string_view utf8, std::size_t count);

} // namespace corvane::db

/*
 * Turns the rows read from an import file into a PreparedImport: the ticked or listed columns
 * become an ImportLayout, PrepareImport uses that layout to take the header from the name row or
 * the captions, drops rows past the record limit and cuts used cells to the string size. It
 * records which fields were cut. SwapImportFields then rearranges the result, and
 * TrimmedFieldsMessage reports the cuts.
 */
#include "db/ImportMapping.h"

#include "app/StringTable.h"
#include "app/TextId.h"

#include <algorithm>

namespace corvane::db {

ColumnChoice CheckColumnChoice(const std::vector<bool>& ticked) {
    auto count = std::count(ticked.begin(), ticked.end(), true);
    if (count > FieldCount)
        return ColumnChoice::TooMany;
    return count == 0 ? ColumnChoice::None : ColumnChoice::Ok;
}

ImportLayout LayoutFromTicks(const std::vector<bool>& ticked) {
    ImportLayout layout;
    // -1 marks a field without a column; the loop below relies on it to find free fields.
    layout.fill(-1);
    const int size = static_cast<int>(ticked.size());
    for (int c = 0; c < std::min(size, FieldCount); ++c) {
        if (ticked[static_cast<size_t>(c)])
            layout[static_cast<size_t>(c)] = c;
    }
    // Ticked columns right of the 20th would have nowhere to go: give them the free fields from the left.
    int free = 0;
    for (int c = FieldCount; c < size; ++c) {
        if (!ticked[static_cast<size_t>(c)])
            continue;
        // Example: with ticks on columns 0, 1 and 22, column 22 lands in field index 2, the first
        // -1 entry. `free` never moves back, so each free field is handed out once.
        while (free < FieldCount && layout[static_cast<size_t>(free)] != -1)
            ++free;
        // Once every field is taken, the remaining ticked columns get no field.
        if (free == FieldCount)
            break;
        layout[static_cast<size_t>(free)] = c;
    }
    return layout;
}

ImportLayout LayoutFromColumns(const std::vector<int>& columns) {
    ImportLayout layout;
    layout.fill(-1);
    for (size_t f = 0; f < columns.size() && f < layout.size(); ++f)
        layout[f] = columns[f] < 0 ? -1 : columns[f];
    return layout;
}

const std::string& PreparedImport::cell(std::size_t row, int field) const {
    // A static empty string lets out-of-range requests return a reference that stays valid after
    // the call.
    static const std::string empty;
    if (field < 1 || field > FieldCount || row >= rows.size())
        return empty;
    int column = layout[static_cast<size_t>(field - 1)];
    const auto& cells = rows[row];
    return column < 0 || static_cast<size_t>(column) >= cells.size() ? empty
                                                                     : cells[static_cast<size_t>(column)];
}

std::string_view CutToCharacters(std::string_view utf8, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character. Example: "éa" cut to 1 counts 'é' at
        // byte 0, skips byte 1 and returns at byte 2, keeping both bytes of 'é'.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue; // a continuation byte belongs to the character before it
        if (characters == count)
            return utf8.substr(0, i);
        ++characters;
    }
    return utf8;
}

std::array<std::string, FieldCount> ImportHeader(const ImportLayout& layout,
                                                 const std::vector<std::string>* nameRow,
                                                 const std::array<std::string, CaptionCount>& captions) {
    std::array<std::string, FieldCount> header;
    for (int f = 0; f < FieldCount; ++f) {
        const int column = layout[static_cast<size_t>(f)];
        // A name row too short to reach the column gives an empty header, not the caption.
        if (nameRow && column >= 0)
            header[static_cast<size_t>(f)] =
                static_cast<size_t>(column) < nameRow->size() ? (*nameRow)[static_cast<size_t>(column)] : "";
        else
            header[static_cast<size_t>(f)] = captions[static_cast<size_t>(f)];
    }
    return header;
}

void CutRowCells(std::vector<std::string>& row, const ImportLayout& layout, int stringSize,
                 std::array<bool, FieldCount>& trimmed) {
    // A negative size counts as 0, so every used cell is emptied.
    const auto limit = static_cast<std::size_t>(std::max(stringSize, 0));
    for (int f = 0; f < FieldCount; ++f) {
        const int column = layout[static_cast<size_t>(f)];
        if (column < 0 || static_cast<size_t>(column) >= row.size())
            continue;
        std::string& text = row[static_cast<size_t>(column)];
        // A text of at most `limit` bytes cannot hold more than `limit` characters, so it is kept
        // without scanning.
        if (text.size() <= limit) // never more characters than bytes
            continue;
        std::size_t keep = CutToCharacters(text, limit).size();
        if (keep < text.size()) {
            text.resize(keep);
            trimmed[static_cast<size_t>(f)] = true;
        }
    }
}

PreparedImport PrepareImport(ImportRows table, const ImportLayout& layout, bool firstRowIsHeader,
                             const std::array<std::string, CaptionCount>& captions, int stringSize,
                             std::int64_t recordsInDatabase, std::int64_t recordLimit) {
    PreparedImport prepared;
    prepared.layout = layout;
    // The header is read before the name row is erased; an empty table falls back to the captions.
    const bool nameRow = firstRowIsHeader && !table.empty();
    prepared.header = ImportHeader(layout, nameRow ? &table.front() : nullptr, captions);
    if (nameRow)
        table.erase(table.begin());

    // Clamped at 0, so a database already at or over the limit keeps no rows. The rows are cut to
    // the limit first, so dropped rows never mark a field as trimmed.
    const std::int64_t room = std::max<std::int64_t>(0, recordLimit - recordsInDatabase);
    if (static_cast<std::int64_t>(table.size()) > room) {
        table.resize(static_cast<size_t>(room));
        prepared.limitReached = true;
    }
    std::array<bool, FieldCount> trimmed{};
    for (auto& row : table)
        CutRowCells(row, layout, stringSize, trimmed);
    for (int f = 0; f < FieldCount; ++f) {
        if (trimmed[static_cast<size_t>(f)])
            prepared.trimmedFields.push_back(f + 1);
    }
    prepared.rows = std::move(table);
    return prepared;
}

void SwapImportFields(PreparedImport& prepared, int a, int b) {
    if (a < 1 || a > FieldCount || b < 1 || b > FieldCount)
        return;
    std::swap(prepared.layout[static_cast<size_t>(a - 1)], prepared.layout[static_cast<size_t>(b - 1)]);
    std::swap(prepared.header[static_cast<size_t>(a - 1)], prepared.header[static_cast<size_t>(b - 1)]);
    // Trimmed field numbers follow their fields across the swap; sorting restores ascending order.
    for (int& f : prepared.trimmedFields)
        f = f == a ? b : f == b ? a : f;
    std::sort(prepared.trimmedFields.begin(), prepared.trimmedFields.end());
}

std::string TrimmedFieldsMessage(const std::array<std::string, FieldCount>& header,
                                 const std::vector<int>& trimmedFields) {
    if (trimmedFields.empty())
        return {};
    std::string text = app::LoadResString(app::text::ExcessTextTrimmed);
    for (size_t i = 0; i < trimmedFields.size(); ++i) {
        if (i > 0)
            text += '\n';
        // at() throws when a stored field number lies outside 1 to FieldCount.
        text += header.at(static_cast<size_t>(trimmedFields[i] - 1));
    }
    return text;
}

} // namespace corvane::db

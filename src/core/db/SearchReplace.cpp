/*
 * Works on the cells of the record view. FindNext walks the rows with RecordView::forEach,
 * starting at the cell after the current one. Replace and ReplaceAll pass each cell to replaceIn,
 * which writes through TDbData::SetRecordField and then patches the cached row with updateRow, so
 * the list shows the new text without a refresh. Editor column c is field c - 1, stored in
 * fields[c - 2].
 */
#include "db/SearchReplace.h"

namespace corvane::db {

namespace {

constexpr int FirstFieldColumn = 2;
constexpr int LastFieldColumn = FieldCount + 1;

} // namespace

std::string ReplaceOccurrences(std::string_view text, std::string_view find, std::string_view replacement) {
    if (find.empty())
        return std::string(text);
    std::string out;
    size_t from = 0;
    // The search resumes after each match, so matches never overlap: replacing "aa" in "aaa"
    // happens once and the last "a" stays.
    for (size_t at; (at = text.find(find, from)) != std::string_view::npos; from = at + find.size()) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
}

void CSearchReplace::SetTexts(const std::string& find, const std::string& replacement) {
    m_settings.databaseFind = find;
    m_settings.databaseReplace = replacement;
}

std::optional<CellPosition> CSearchReplace::FindNext(std::optional<CellPosition> current) {
    const std::string& find = FindText();
    if (find.empty())
        return std::nullopt;
    CellPosition start{0, FirstFieldColumn};
    if (current) {
        start = *current;
        // Moves to the next column, and a flag column (0 or 1) moves to column 2. Example: current
        // (5, 21) passes the last field and becomes (6, 2).
        start.column = std::max(start.column, FirstFieldColumn - 1) + 1;
        if (start.column > LastFieldColumn)
            start = {start.row + 1, FirstFieldColumn};
    }
    std::optional<CellPosition> found;
    m_data.View().forEach(start.row, [&](int row, const Record& record) {
        // Only the starting row begins mid-row; every later row starts at column 2.
        for (int column = row == start.row ? start.column : FirstFieldColumn; column <= LastFieldColumn;
             ++column) {
            if (record.fields[static_cast<size_t>(column - FirstFieldColumn)].find(find) !=
                std::string::npos) {
                found = CellPosition{row, column};
                return false;
            }
        }
        return true;
    });
    return found;
}

ReplaceOutcome CSearchReplace::replaceIn(int position, Record& record, int field) {
    std::string& text = record.fields[static_cast<size_t>(field - 1)];
    if (FindText().empty() || text.find(FindText()) == std::string::npos)
        return ReplaceOutcome::NotFound;
    std::string replaced = ReplaceOccurrences(text, FindText(), ReplaceText());
    // The column holds StringSize characters: a longer text would be refused by the engine.
    if (Utf8Length(replaced) > static_cast<size_t>(m_data.StringSize()))
        return ReplaceOutcome::TooLong;
    // The database is written first, so a DbError leaves both the copy and the shown row
    // unchanged.
    m_data.SetRecordField(record.id, field, replaced);
    text = std::move(replaced);
    m_data.View().updateRow(position, record);
    return ReplaceOutcome::Replaced;
}

ReplaceOutcome CSearchReplace::Replace(CellPosition cell) {
    // One lock covers the bounds check, the row read and the write, so the view cannot change
    // between them.
    DbAccess lock = m_data.access();
    if (cell.column < FirstFieldColumn || cell.column > LastFieldColumn || cell.row < 0 ||
        cell.row >= m_data.View().count())
        return ReplaceOutcome::NotFound;
    Record record = m_data.View().row(cell.row);
    return replaceIn(cell.row, record, cell.column - 1);
}

ReplaceAllResult CSearchReplace::ReplaceAll() {
    ReplaceAllResult result;
    m_data.View().forEach(0, [&](int row, const Record& shown) {
        // A copy of the const row: replaceIn changes its text, so each later field's updateRow
        // carries the earlier replacements too.
        Record record = shown;
        for (int field = 1; field <= FieldCount; ++field) {
            switch (replaceIn(row, record, field)) {
            case ReplaceOutcome::Replaced:
                ++result.changed;
                break;
            case ReplaceOutcome::TooLong:
                ++result.tooLong;
                break;
            case ReplaceOutcome::NotFound:
                break;
            }
        }
        return true;
    });
    return result;
}

} // namespace corvane::db

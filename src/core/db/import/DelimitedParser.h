#pragma once
// Splitting of delimited text into rows and cells, fed piece by piece so a large file never has to be
// held in memory as a whole.

#include "db/import/ImportTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// Splits UTF-8 text into rows of cells. A cell that begins with a double quote is quoted: up to its
/// closing quote neither the delimiter nor a line break ends it, and two double quotes stand for one.
/// Characters after the closing quote are kept as they are, and so are the quotes of a cell that does
/// not begin with one. Lines end at CR, LF or CRLF; lines without any character give no row. The text
/// may be fed in pieces of any size, split anywhere; the rows are the same.
class DelimitedParser {
public:
    explicit DelimitedParser(Delimiter delimiter);

    /// Takes the next piece of the text.
    void feed(std::string_view text);

    /// Ends the text: a last line without a line break becomes a row, and a quoted cell that is never
    /// closed keeps everything up to the end of the text.
    void finish();

    /// The rows completed so far; the caller may move them out (and clear them) between feeds or after
    /// finish().
    [[nodiscard]] ImportRows& rows() { return m_rows; }

private:
    enum class State { CellStart, Unquoted, Quoted, QuoteInQuoted };

    void endCell();
    void endLine();

    char m_delimiter;
    State m_state = State::CellStart;
    bool m_lineHasText = false;
    std::string m_cell;
    std::vector<std::string> m_row;
    ImportRows m_rows;
};

} // namespace corvane::db

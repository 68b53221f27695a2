/*
 * Runs a four-state machine over the text. feed() keeps the state, the cell being built, the
 * current row and whether the line had any character in members, so a piece may end anywhere, even
 * between the two quotes of an escaped quote, and the next piece continues from there. endCell()
 * copies the built cell into the row, and endLine() moves the row into m_rows only when the line
 * had text.
 */
#include "db/import/DelimitedParser.h"

#include <iterator>

namespace corvane::db {

DelimitedParser::DelimitedParser(Delimiter delimiter)
    : m_delimiter(delimiter == Delimiter::Tab ? '\t' : ',') {}

void DelimitedParser::endCell() {
    m_row.emplace_back(m_cell); // a copy sized to the text, the buffer is reused
    m_cell.clear();
    m_state = State::CellStart;
}

void DelimitedParser::endLine() {
    if (m_lineHasText) {
        endCell();
        m_rows.emplace_back(std::make_move_iterator(m_row.begin()), std::make_move_iterator(m_row.end()));
        m_row.clear();
    }
    m_cell.clear();
    m_state = State::CellStart;
    m_lineHasText = false;
}

void DelimitedParser::feed(std::string_view text) {
    // The trailing '\0' ends the list for find_first_of, which then searches for the delimiter, CR
    // and LF.
    const char specials[] = {m_delimiter, '\r', '\n', '\0'};
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        switch (m_state) {
        case State::CellStart:
        case State::Unquoted:
            // CR and LF each end a line, so CRLF ends one line and then an empty one that gives no
            // row; this also holds when a piece boundary splits the pair.
            if (c == '\r' || c == '\n') {
                endLine();
                ++i;
            } else if (c == m_delimiter) {
                // A delimiter alone marks the line as having text, so "," gives a row of two empty
                // cells.
                m_lineHasText = true;
                endCell();
                ++i;
            } else if (c == '"' && m_state == State::CellStart) {
                m_lineHasText = true;
                m_state = State::Quoted;
                ++i;
            } else {
                // Take the run up to the next character that matters at once.
                m_lineHasText = true;
                m_state = State::Unquoted;
                size_t end = text.find_first_of(specials, i + 1);
                if (end == std::string_view::npos)
                    end = text.size();
                m_cell.append(text.substr(i, end - i));
                i = end;
            }
            break;
        case State::Quoted: {
            size_t end = text.find('"', i);
            if (end == std::string_view::npos)
                end = text.size();
            m_cell.append(text.substr(i, end - i));
            i = end;
            // A piece without the closing quote leaves the state Quoted, so line breaks and
            // delimiters in the next piece stay in the cell.
            if (i < text.size()) {
                m_state = State::QuoteInQuoted;
                ++i;
            }
            break;
        }
        // If the next character is not a second quote, i is left in place so that character is
        // handled again in the Unquoted state.
        case State::QuoteInQuoted:
            if (c == '"') {
                m_cell += '"';
                m_state = State::Quoted;
                ++i;
            } else {
                // The quote closed the quoted part; whatever follows is read as unquoted text.
                m_state = State::Unquoted;
            }
            break;
        }
    }
}

void DelimitedParser::finish() {
    endLine();
}

ImportRows ParseDelimitedText(std::string_view utf8Text, Delimiter delimiter) {
    DelimitedParser parser(delimiter);
    parser.feed(utf8Text);
    parser.finish();
    return std::move(parser.rows());
}

} // namespace corvane::db

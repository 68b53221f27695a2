/*
 * Gives the fixed column names of the MAILS table and small text helpers for building SQL.
 * FieldColumn narrows ColumnName to the twenty fields.
 */
#include "db/Record.h"

#include <stdexcept>

namespace corvane::db {

std::string ColumnName(int position) {
    if (position == 1)
        return "ADDRESS";
    if (position == 2)
        return "NAME";
    // Positions 3 to 24 all become FIELD<n>, so "FIELD7" for 7 and "FIELD21" to "FIELD24" for the
    // caption positions past the fields.
    if (position >= 3 && position <= CaptionCount)
        return "FIELD" + std::to_string(position);
    return {};
}

std::string FieldColumn(int field) {
    if (field < 1 || field > FieldCount)
        throw std::out_of_range("field " + std::to_string(field) + " does not exist");
    return ColumnName(field);
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "é" is the two bytes C3
    // A9, and only C3 is counted, giving 1.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string NotInSpecialGroups() {
    return "(ID not in (select IDMail from GROUP_MAIL where IDGroup = " + std::to_string(UnsubscribeGroupId) +
           " OR IDGroup = " + std::to_string(BouncedGroupId) + "))";
}

std::string SqlQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // A quote is written and then doubled, so O'Neil becomes 'O''Neil'.
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

} // namespace corvane::db

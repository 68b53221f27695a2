#include "db/Record.h"

namespace corvane::db {

std::string ColumnName(int position) {
    if (position == 1)
        return "ADDRESS";
    if (position == 2)
        return "NAME";
    if (position >= 3 && position <= CaptionCount)
        return "FIELD" + std::to_string(position);
    return {};
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string SqlQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

} // namespace corvane::db

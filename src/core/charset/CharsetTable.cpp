/*
 * Holds the fixed list of selectable mail charsets and looks rows up by index or by name.
 * CharsetTable returns one static array shared by every caller. CharsetDisplayText and
 * CharsetRowByName check bounds against CharsetCount before indexing it.
 */
#include "charset/CharsetTable.h"

#include "app/StringTable.h"
#include "app/TextId.h"

#include <cctype>
#include <charconv>

namespace corvane::charset {

const std::array<CharsetRow, CharsetCount>& CharsetTable() {
    // Row position is the stored row number, so inserting a row would change what stored numbers
    // mean. Display ids 525 to 547 run alongside rows 0 to 22.
    static constexpr std::array<CharsetRow, CharsetCount> rows{{
        {525, "Shift_JIS", "7bit", false, 932},
        {526, "iso-2022-jp", "7bit", false, 932},
        {527, "euc-jp", "7bit", true, 932},
        {528, "us-ascii", "7bit", true, 1252},
        {529, "euc-kr", "7bit", true, 949},
        {530, "big5", "7bit", false, 950},
        {531, "big5-hkscs", "7bit", false, 950},
        {532, "euc-tw", "7bit", false, 950},
        {533, "gbk/gb2312", "7bit", false, 936},
        {534, "gb18030", "7bit", false, 936},
        {535, "hz-gb2312", "7bit", false, 936},
        {536, "iso-2022-cn", "7bit", true, 936},
        {537, "iso-8859-2", "7bit", false, 1250},
        {538, "iso-8859-16", "7bit", false, 1250},
        {539, "windows-1250", "7bit", true, 1250},
        {540, "iso-8859-3", "7bit", true, 1250},
        {541, "iso-8859-10", "7bit", false, 1257},
        {542, "windows-sami-2", "7bit", true, 1257},
        {543, "iso-8859-14", "7bit", true, 1257},
        {544, "iso-8859-7", "7bit", false, 1253},
        {545, "windows-1253", "7bit", true, 1253},
        {546, "iso-8859-6", "7bit", false, 1256},
        {547, "windows-1256", "7bit", true, 1256},
        {app::text::CharsetUnicode, "UTF-8", "7bit", false, Utf8CodePage},
    }};
    return rows;
}

std::string CharsetDisplayText(int row) {
    if (row < 0 || row >= CharsetCount)
        return {};
    return app::LoadResString(CharsetTable()[static_cast<size_t>(row)].displayTextId);
}

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
        // values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

int CharsetRowByName(std::string_view name) {
    const auto& rows = CharsetTable();
    for (int i = 0; i < CharsetCount; ++i) {
        if (EqualsNoCase(rows[static_cast<size_t>(i)].mimeName, name))
            return i;
    }
    // Names are tried before numbers. So "ISO-2022-JP" gives 1, "7" and "07" give 7, and "24",
    // "-1" and "7x" give -1.
    int number = -1;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (ec == std::errc() && end == name.data() + name.size() && !name.empty() && number >= 0 &&
        number < CharsetCount)
        return number;
    return -1;
}

} // namespace corvane::charset

#pragma once
// One recipient and the fixed column table of the MAILS table.

#include <array>
#include <string>
#include <string_view>

namespace corvane::db {

constexpr int FieldCount = 20;   ///< text fields of a record
constexpr int CaptionCount = 24; ///< caption positions: 20 fields, the date, three automatic texts
constexpr int UnsubscribeGroupId = 2147483646;
constexpr int BouncedGroupId = 2147483645;

using RecordFields = std::array<std::string, FieldCount>;

/// One row of MAILS: send result 0 unsent, 1 sent, 2 failed; selected 1 = chosen for the next run.
struct Record {
    int id = -1;
    int sent = 0;
    int selected = 0;
    RecordFields fields;
};

/// The column name of caption position 1..24: "ADDRESS", "NAME", "FIELD<n>". Empty outside that range.
[[nodiscard]] std::string ColumnName(int position);

/// The column name of field 1..20; raises std::out_of_range for any other number, so that no other text
/// ever reaches SQL as a column name.
[[nodiscard]] std::string FieldColumn(int field);

/// The number of characters (code points) of a UTF-8 text.
[[nodiscard]] std::size_t Utf8Length(std::string_view text);

/// The condition "not a member of the Unsubscribe or Bounced group", in parentheses.
[[nodiscard]] std::string NotInSpecialGroups();

/// `text` between single quotes with every single quote doubled, ready to embed in SQL.
[[nodiscard]] std::string SqlQuote(std::string_view text);

} // namespace corvane::db

#pragma once
// The e-mail address rule of the database editor and the two tools built on it: the check that stops at
// the first invalid address and the deletion of every invalid one. Database errors raise DbError.

#include "db/TDbData.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::db {

/// Why a text is not a valid address, in the order the rule tests.
enum class AddressProblem {
    None,
    NoAtMark,   ///< text 596
    Comma,      ///< text 599
    DoubleByte, ///< text 597: a character that is neither 7-bit ASCII nor half-width katakana
};

/// The rule: a valid address contains "@", contains no "," and holds only 7-bit ASCII characters and
/// half-width katakana (U+FF61 to U+FF9F). Text that is not valid UTF-8 counts as double-byte.
[[nodiscard]] AddressProblem CheckAddress(std::string_view text);

/// The string number of the message for `problem` (598 "No invalid mail addresses found." for None).
[[nodiscard]] int AddressProblemText(AddressProblem problem);

/// The first invalid cell of a check.
struct InvalidAddress {
    int position = 0; ///< 0-based position in the view
    int id = -1;      ///< the record's id
    AddressProblem problem = AddressProblem::None;
};

/// "Check Mail Addresses": tests the text of `field` (1 to 20) of the displayed records from view position
/// `from` on and gives the first invalid one; nothing when every tested row passes (text 598).
[[nodiscard]] std::optional<InvalidAddress> CheckAddresses(TDbData& data, int field, int from = 0);

/// "Delete All Invalid Addresses Automatically": every displayed record whose text in `field` breaks the
/// rule leaves the current group (in the root view: is deleted); then every record of the whole table
/// whose value in that field is empty or does not match LIKE '%@%.%' is deleted. Ends with Refresh.
/// Returns the number of records deleted from the table (group members only taken out not counted).
std::int64_t DeleteInvalidAddresses(TDbData& data, int field);

} // namespace corvane::db

#pragma once
// The reversible encoding in which server passwords are kept in the settings file and in mail projects.
// It only keeps a password from being read at a glance; it is no protection.

#include <string>
#include <string_view>

namespace corvane::app {

/// Every byte as two lower-case hexadecimal digits, then the whole text reversed ("abc" gives "362616").
/// Any length is accepted.
[[nodiscard]] std::string EncodePassword(std::string_view password);

/// The inverse of EncodePassword: the text reversed, then each pair of hexadecimal digits becomes one byte;
/// a single digit left at the end becomes one byte by itself. Upper-case digits are accepted. A text holding
/// any character that is not a hexadecimal digit is no encoded password (for example one typed into the
/// file by hand) and gives an empty password, so that a log-in fails plainly instead of sending bytes that
/// nobody typed.
[[nodiscard]] std::string DecodePassword(std::string_view encoded);

} // namespace corvane::app

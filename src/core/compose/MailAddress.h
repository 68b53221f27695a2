#pragma once
// Mail addresses as the user types them: "Name <addr>", "addr (Name)" or a bare address.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// One mailbox: an optional display name (UTF-8) and the address.
struct MailAddress {
    std::string name;
    std::string address;

    bool operator==(const MailAddress&) const = default;
};

/// `address` ("local@domain") with a domain beyond ASCII written as IDNA ("xn--..."), as headers and the
/// SMTP envelope must carry it; an ASCII domain, or one that is no valid domain name or would come out as
/// anything but letters, digits, "-" and "." (full-width punctuation maps to ASCII), stays as it is.
[[nodiscard]] std::string WithAsciiDomain(std::string_view address);

/// Reads one address: a display name followed by the address in angle brackets, an address followed by
/// the name in round brackets, or a bare address. Blanks around both parts and double quotes around the
/// name are dropped. The address ends at its first control character (CR, LF, ...); the name keeps them
/// for the header encoder, which turns them into blanks.
[[nodiscard]] MailAddress ParseMailAddress(std::string_view text);

/// The recipients of a recipient line: every blank (and tab, CR or LF) becomes a separator, the line is
/// split at commas and semicolons, each non-empty entry is read with ParseMailAddress. Entries whose
/// address comes out empty are skipped. So "Name <a@b>" gives the two entries "Name" and "a@b".
[[nodiscard]] std::vector<MailAddress> ParseRecipientLine(std::string_view line);

} // namespace corvane::compose

#pragma once
// The List-Unsubscribe headers of a bulk mail (RFC 2369, one-click by RFC 8058).

#include <string>
#include <string_view>

namespace corvane::compose {

/// Where a receiver's "unsubscribe" button leads. Empty members offer nothing.
struct ListUnsubscribe {
    /// The unsubscribe mailbox ("Name <addr>" or a bare address): a mailto: link to it.
    std::string mailbox;
    /// The subject of that link: the keyword the unsubscribe check looks for.
    std::string keyword;
    /// An https address that unsubscribes with one POST; any other address is not offered.
    std::string url;

    bool operator==(const ListUnsubscribe&) const = default;
};

/// The header lines for `offer`: "List-Unsubscribe: <mailto:ADDR?subject=KEYWORD>, <https://...>" (each
/// link percent-encoded, the line folded between links) and, with an https link,
/// "List-Unsubscribe-Post: List-Unsubscribe=One-Click"; each line ends with CR LF. Empty when it offers
/// no link.
[[nodiscard]] std::string ListUnsubscribeLines(const ListUnsubscribe& offer);

/// True when `url` can be offered as the one-click link: "https://" (any letter case) and a host.
[[nodiscard]] bool IsOneClickUrl(std::string_view url);

/// True when `url` holds a merge tag ("[[" ... "]]") and no tag before its path, query or fragment: a
/// record's data may name the recipient but never choose the host the link leads to.
[[nodiscard]] bool NamesRecipientInPath(std::string_view url);

} // namespace corvane::compose

#include "compose/ListUnsubscribe.h"

#include "app/TextHelpers.h"
#include "compose/MailAddress.h"

#include <algorithm>
#include <vector>

namespace corvane::compose {

namespace {

constexpr std::string_view HttpsScheme = "https://";
/// Lines are folded to stay within this length where a break between links allows it.
constexpr size_t FoldColumn = 78;
/// A link that would make the line longer than the 998 octets a header line may hold is not offered.
constexpr size_t LongestLink = 900;
/// The characters that stay as they are in the address of a mailto: link besides the unreserved ones.
constexpr std::string_view AddressCharacters = "@!$'*+";
/// The characters of a web address that stay as they are: RFC 3986's reserved ones and "%".
constexpr std::string_view UrlCharacters = ":/?#[]@!$&'()*+,;=%";

} // namespace

bool IsOneClickUrl(std::string_view url) {
    return url.size() > HttpsScheme.size() &&
           app::AsciiLower(url.substr(0, HttpsScheme.size())) == HttpsScheme &&
           url[HttpsScheme.size()] != '/';
}

bool NamesRecipientInPath(std::string_view url) {
    url = app::Trim(url, app::kWhiteSpace);
    const std::size_t open = url.find("[[");
    if (open == std::string_view::npos || url.find("]]", open) == std::string_view::npos)
        return false;
    const std::size_t hostStart = std::min(url.size(), HttpsScheme.size());
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    return hostEnd != std::string_view::npos && open > hostEnd;
}

std::string ListUnsubscribeLines(const ListUnsubscribe& offer) {
    std::vector<std::string> links;
    const std::string address = ParseMailAddress(offer.mailbox).address;
    if (!address.empty()) {
        std::string link = "<mailto:" + app::PercentEncode(address, AddressCharacters);
        const std::string_view keyword = app::Trim(offer.keyword, app::kWhiteSpace);
        if (!keyword.empty())
            link += "?subject=" + app::PercentEncode(keyword);
        links.push_back(link + ">");
    }
    bool oneClick = false;
    if (const std::string_view url = app::Trim(offer.url, app::kWhiteSpace); IsOneClickUrl(url)) {
        // Blanks, quotes, angle brackets, control characters and bytes beyond ASCII are percent-encoded.
        links.push_back("<" + app::PercentEncode(url, UrlCharacters) + ">");
        oneClick = links.back().size() <= LongestLink;
    }
    std::erase_if(links, [](const std::string& link) { return link.size() > LongestLink; });
    if (links.empty())
        return {};
    std::string lines = "List-Unsubscribe:";
    size_t lineStart = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        if (i > 0) {
            lines += ',';
            if (lines.size() - lineStart + 1 + links[i].size() > FoldColumn) {
                lines += "\r\n";
                lineStart = lines.size();
            }
        }
        lines += ' ' + links[i];
    }
    lines += "\r\n";
    if (oneClick)
        lines += "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n";
    return lines;
}

} // namespace corvane::compose

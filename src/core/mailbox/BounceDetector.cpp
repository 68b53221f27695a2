/*
 * Decides whether a mail is a delivery-failure report and collects the addresses it names as
 * failed. Examine matches the decoded subject against lower-cased phrases, then tries the From and
 * X-Failed-Recipients headers. Only when neither is a known address does it retrieve the whole
 * message. The report text is the first MIME part, base64-decoded when marked so. A line scan
 * after a trigger line comes first, with SearchReport's prefix search as the fallback. Candidates
 * are kept unique, in the order found.
 */
#include "mailbox/BounceDetector.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "mailbox/EncodedWords.h"

#include <algorithm>

namespace corvane::mailbox {

namespace {

// Compared lower-cased, so "to:" also matches "To:". Each prefix adds at most one candidate, in
// this order. The "\n", "\r" and space variants find a field at a line start or after a blank.
constexpr std::string_view RecipientPrefixes[] = {
    "\nFinal-Recipient:",
    "\rFinal-Recipient:",
    " Final-Recipient:",
    "Final-Recipient:",
    "\nto:",
    "\rto:",
    " to:",
    "to:",
    "\n<",
    "<",
    "@",
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// The part after the last ";", trimmed (drops an address type such as "rfc822;").
std::string AfterLastSemicolon(std::string_view text) {
    if (auto p = text.rfind(';'); p != std::string_view::npos)
        text = text.substr(p + 1);
    return std::string(app::Trim(text));
}

/// A line that announces failed addresses in the lines that follow (or in itself).
bool IsTrigger(std::string_view lower) {
    if (Contains(lower, "rejected address"))
        return true;
    // For example, "The following addresses had permanent fatal errors" holds follow, address,
    // permanent and error.
    return Contains(lower, "follow") && Contains(lower, "address") &&
           (Contains(lower, "deliver") || Contains(lower, "permanent") || Contains(lower, "fatal")) &&
           Contains(lower, "error");
}

void AddUnique(std::vector<std::string>& list, const std::string& item) {
    // Empty items and duplicates are skipped.
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

BounceDetector::BounceDetector(std::vector<std::string> phrases) {
    for (const auto& p : phrases)
        m_lowerPhrases.push_back(app::AsciiLower(p));
}

bool BounceDetector::IsReturnedMail(std::string_view subject) const {
    const std::string lower = app::AsciiLower(subject);
    // An empty phrase would match every subject, so it is ignored.
    return std::any_of(m_lowerPhrases.begin(), m_lowerPhrases.end(),
                       [&](const std::string& p) { return !p.empty() && Contains(lower, p); });
}

BounceFindings BounceDetector::Examine(const MailMessage& header,
                                       const std::function<std::string()>& retrieve,
                                       const std::function<bool(const std::string&)>& addressExists) const {
    BounceFindings found;
    found.recognised = IsReturnedMail(DecodeEncodedWords(header.Header("Subject")));
    if (!found.recognised)
        return found;
    // The boundary comes from the header passed in, before the message is retrieved, and is then
    // used to find the report part.
    const std::string boundary = BoundaryOf(header.Header("Content-Type"));
    auto isKnown = [&](const std::string& address) { return !address.empty() && addressExists(address); };

    const std::string a = AfterLastSemicolon(AddressForm(header.Header("From")));
    const std::string b = AfterLastSemicolon(AddressForm(header.Header("X-Failed-Recipients")));
    AddUnique(found.candidates, a);
    AddUnique(found.candidates, b);
    found.knownAddress = isKnown(a) || isKnown(b);
    if (found.knownAddress)
        return found;

    std::string message = retrieve();
    // An empty retrieval leaves `retrieved` false and only the header candidates.
    if (message.empty())
        return found;
    found.retrieved = true;
    const std::string text = ReportText(MailMessage(std::move(message)), boundary);
    std::vector<std::string> fromReport;
    // The line scan gives one address at most; only when it finds none does the prefix search,
    // which may give several, run.
    if (auto c = ScanLinesForAddress(text))
        fromReport.push_back(*c);
    else
        fromReport = SearchReport(text);
    for (const auto& c : fromReport) {
        AddUnique(found.candidates, c);
        // Every address the report gave counts for the deletion, not only the last one taken: the "@"
        // prefix nearly always ends the search with a fragment that is in no database.
        if (!found.knownAddress && isKnown(c))
            found.knownAddress = true;
    }
    return found;
}

std::string BoundaryOf(std::string_view contentType) {
    const std::string lower = app::AsciiLower(contentType);
    const size_t multipart = lower.find("multipart/");
    if (multipart == std::string::npos)
        return {};
    const size_t at = lower.find("boundary=", multipart);
    if (at == std::string::npos || at == 0)
        return {};
    // "boundary=" is 9 characters. AsciiLower keeps lengths, so the position found in `lower` also
    // slices the original and keeps the boundary's case.
    std::string_view rest = contentType.substr(at + 9);
    if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        rest = rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1);
    } else {
        // `multipart/report; boundary="XyZ"; x` keeps `"XyZ"` up to the closing quote, and the
        // loops below strip it to `XyZ`. An unquoted value stops at ";" or whitespace.
        rest = rest.substr(0, std::min(rest.size(), rest.find_first_of("; \t\r\n")));
    }
    while (!rest.empty() && (rest.front() == '"' || rest.front() == '\''))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '"' || rest.back() == '\''))
        rest.remove_suffix(1);
    return std::string(rest);
}

std::string ReportText(const MailMessage& message, const std::string& boundary) {
    std::string text(message.Body());
    std::string encoding = message.Header("Content-Transfer-Encoding");
    if (!boundary.empty()) {
        // A leading line end lets a body that opens with the delimiter line be found too.
        const std::string body = "\n" + text;
        const std::string delimiter = "\n--" + boundary;
        const size_t open = body.find(delimiter);
        const size_t lineEnd = open == std::string::npos ? open : body.find('\n', open + delimiter.size());
        const size_t close = lineEnd == std::string::npos ? lineEnd : body.find(delimiter, lineEnd);
        if (close != std::string::npos) {
            // The part lies between the end of the opening delimiter line and the next delimiter,
            // and is parsed so its own headers and body separate.
            const MailMessage part(body.substr(lineEnd + 1, close - lineEnd - 1));
            text = std::string(part.Body());
            encoding = part.Header("Content-Transfer-Encoding");
        }
    }
    // The encoding is trimmed and compared without case; any other encoding is left as it is.
    if (app::AsciiLower(app::Trim(encoding)) == "base64")
        text = app::DecodeBase64(text);
    return text;
}

std::optional<std::string> AddressIn(std::string_view text) {
    std::string s = AddressForm(text);
    s = std::string(app::Trim(s));
    for (char stop : {'\n', '\t', '\r', ' '}) {
        const size_t p = s.find(stop);
        if (p != std::string::npos && p > 0)
            s.resize(p);
    }
    s = std::string(app::Trim(s));
    const size_t at = s.find('@');
    if (s.empty() || at == std::string::npos || at == 0 || at + 1 == s.size())
        return std::nullopt;
    const size_t dot = s.find('.', at);
    if (dot == std::string::npos || dot + 1 == s.size())
        return std::nullopt;
    return s;
}

std::optional<std::string> ScanLinesForAddress(std::string_view text) {
    // Once a trigger line is seen, every later line is searched, the trigger line included.
    bool addressState = false;
    size_t pos = 0;
    // `<=` lets a last line without "\n" be scanned; a text ending in "\n" adds an empty line,
    // which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = nl + 1;
        const std::string lower = app::AsciiLower(line);
        if (!addressState && IsTrigger(lower))
            addressState = true;
        if (!addressState || app::Trim(lower).empty())
            continue;
        // Addresses are cut from the lower-cased line, so the one returned is lower case. The text
        // from "<" is tried first, then the text after the first ":".
        const size_t lt = lower.find('<');
        if (auto a = AddressIn(lt == std::string::npos ? std::string_view(lower)
                                                       : std::string_view(lower).substr(lt)))
            return a;
        const size_t colon = lower.find(':');
        if (auto a = AddressIn(colon == std::string::npos ? std::string_view(lower)
                                                          : std::string_view(lower).substr(colon + 1)))
            return a;
    }
    return std::nullopt;
}

std::vector<std::string> SearchReport(std::string_view text) {
    std::string lower = app::AsciiLower(text);
    // Text from "original mail" onward is dropped, so addresses in the quoted original mail are
    // not taken.
    if (const size_t cut = lower.find("original mail"); cut != std::string::npos && cut > 0) {
        text = text.substr(0, cut);
        lower.resize(cut);
    }
    std::vector<std::string> found;
    for (std::string_view prefix : RecipientPrefixes) {
        const size_t at = lower.find(app::AsciiLower(prefix));
        if (at == std::string::npos)
            continue;
        // For "<" and "@" the piece starts at the marker itself instead of after it.
        const bool keepPrefix = Contains(prefix, "<") || Contains(prefix, "@");
        const size_t start = keepPrefix ? at : at + prefix.size();
        // The line end after the start (the start itself may be the line feed of "\n<"). The end of the
        // text ends the last line too.
        size_t end =
            text.find('\n', keepPrefix && start < text.size() && text[start] == '\n' ? start + 1 : start);
        if (end == std::string_view::npos)
            end = text.size();
        // A piece shorter than two bytes is skipped.
        if (end < start + 2)
            continue;
        std::string_view piece = text.substr(start, end - start);
        if (piece.back() == '\r') // only a carriage return is cut, never a character of the address
            piece.remove_suffix(1);
        const std::string candidate = AfterLastSemicolon(AddressForm(piece));
        if (!candidate.empty())
            found.push_back(candidate);
    }
    return found;
}

} // namespace corvane::mailbox

/*
 * Reads typed mail addresses into a display name and an address, and rewrites a domain beyond
 * ASCII into IDNA form through libidn2. ParseRecipientLine turns blanks into separators, splits
 * the line with SplitListText and reads each entry with ParseMailAddress. ParseMailAddress picks
 * the angle-bracket, round-bracket or bare form. It then uses AddressPart to cut the address at
 * its first control character and Unquoted to strip quotes from the name.
 */
#include "compose/MailAddress.h"

#include "app/TextHelpers.h"
#include "compose/ListText.h"

#include <idn2.h>

#include <algorithm>
#include <cctype>

namespace corvane::compose {

std::string WithAsciiDomain(std::string_view address) {
    // The last "@" starts the domain, so "a@b@c" gives the domain "c".
    const std::size_t at = address.rfind('@');
    // The check starts at the "@" itself; only a byte beyond ASCII after it leads to a conversion.
    if (at == std::string_view::npos ||
        std::all_of(address.begin() + static_cast<std::ptrdiff_t>(at), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(address);
    const std::string domain(address.substr(at + 1));
    char* ascii = nullptr;
    // When the conversion fails, the buffer is freed and the address is kept as typed.
    if (idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NONTRANSITIONAL) != IDN2_OK) {
        idn2_free(ascii);
        return std::string(address);
    }
    const std::string_view converted(ascii);
    // Full-width punctuation maps to ASCII ("，" to ","): only a plain host name may come out, never a
    // second address or an SMTP parameter.
    const bool hostName = !converted.empty() && std::all_of(converted.begin(), converted.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
    });
    std::string result =
        hostName ? std::string(address.substr(0, at + 1)).append(converted) : std::string(address);
    // The buffer is freed only after result has copied converted, which points into it.
    idn2_free(ascii);
    return result;
}

namespace {

/// An address ends at the first control character: whatever follows a line break is not part of it.
std::string AddressPart(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 && text[end] != 0x7F)
        ++end;
    return std::string(app::Trim(text.substr(0, end), app::kBlanks));
}

std::string_view Unquoted(std::string_view name) {
    name = app::Trim(name, app::kBlanks);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = app::Trim(name.substr(1, name.size() - 2), app::kBlanks);
    return name;
}

} // namespace

MailAddress ParseMailAddress(std::string_view text) {
    text = app::Trim(text, app::kBlanks);
    MailAddress result;
    // The last "<" is taken, so a "<" inside the name stays in the name; without a ">" the address
    // runs to the end of the text.
    if (const size_t open = text.rfind('<'); open != std::string_view::npos) {
        size_t close = text.find('>', open);
        if (close == std::string_view::npos)
            close = text.size();
        result.name = Unquoted(text.substr(0, open));
        result.address = AddressPart(text.substr(open + 1, close - open - 1));
        return result;
    }
    if (const size_t open = text.find('('); open != std::string_view::npos) {
        size_t close = text.rfind(')');
        // A ")" that is missing or lies before the "(" lets the name run to the end of the text.
        if (close == std::string_view::npos || close < open)
            close = text.size();
        result.address = AddressPart(text.substr(0, open));
        result.name = Unquoted(text.substr(open + 1, close - open - 1));
        return result;
    }
    result.address = AddressPart(text);
    return result;
}

std::vector<MailAddress> ParseRecipientLine(std::string_view line) {
    std::string separated(line);
    for (char& c : separated) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = ',';
    }
    std::vector<MailAddress> list;
    for (const std::string& entry : SplitListText(separated)) {
        MailAddress address = ParseMailAddress(entry);
        if (!address.address.empty())
            list.push_back(std::move(address));
    }
    return list;
}

} // namespace corvane::compose

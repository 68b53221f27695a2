#include "compose/MetaCharset.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace corvane::compose {

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

/// The position of `word` (lower case) in `text` at or after `from`, without regard to case.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from) {
    const bool caseless = std::isalpha(static_cast<unsigned char>(word.front())) == 0;
    for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
        if (caseless && (at = text.find(word.front(), at)) == std::string_view::npos)
            return at; // a first character without case is found by the fast search
        if (at + word.size() > text.size())
            break;
        std::size_t i = 0;
        while (i < word.size() && Lower(text[at + i]) == word[i])
            ++i;
        if (i == word.size())
            return at;
    }
    return std::string_view::npos;
}

bool IsCharsetCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' || c == ':' ||
           c == '/';
}

} // namespace

namespace {

/// Where the charset value of every `<meta>` tag of `html` lies, in page order.
std::vector<std::pair<std::size_t, std::size_t>> MetaCharsetValues(std::string_view html) {
    constexpr std::string_view MetaOpening = "<meta";
    constexpr std::string_view Attribute = "charset";
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t tag = FindNoCase(html, MetaOpening, 0); tag != std::string::npos;
         tag = FindNoCase(html, MetaOpening, tag + 1)) {
        const char after = tag + MetaOpening.size() < html.size() ? html[tag + MetaOpening.size()] : '>';
        if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/' && after != '>')
            continue; // another tag whose name starts with "meta"
        const std::size_t end = html.find('>', tag);
        if (end == std::string::npos)
            break;
        // Every "charset" inside the tag that is followed by "=" and a value (blanks and a quote allowed).
        for (std::size_t at = FindNoCase(html.substr(0, end), Attribute, tag); at != std::string::npos;
             at = FindNoCase(html.substr(0, end), Attribute, at)) {
            std::size_t pos = at + Attribute.size();
            at = pos;
            while (pos < end && html[pos] == ' ')
                ++pos;
            if (pos >= end || html[pos] != '=')
                continue;
            ++pos;
            while (pos < end && (html[pos] == ' ' || html[pos] == '"' || html[pos] == '\''))
                ++pos;
            std::size_t valueEnd = pos;
            while (valueEnd < end && IsCharsetCharacter(html[valueEnd]))
                ++valueEnd;
            if (valueEnd > pos)
                values.emplace_back(pos, valueEnd);
            at = std::max(at, valueEnd);
        }
    }
    return values;
}

} // namespace

std::string RewriteMetaCharset(std::string html, std::string_view charset) {
    const auto values = MetaCharsetValues(html);
    for (auto value = values.rbegin(); value != values.rend(); ++value) // from the end: positions stay right
        html.replace(value->first, value->second - value->first, charset);
    return html;
}

std::string DeclaredCharset(std::string_view html) {
    const auto values = MetaCharsetValues(html);
    return values.empty()
               ? std::string()
               : std::string(html.substr(values.front().first, values.front().second - values.front().first));
}

} // namespace corvane::compose

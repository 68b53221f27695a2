#include "compose/MetaCharset.h"

#include <cctype>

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

std::string RewriteMetaCharset(std::string html, std::string_view charset) {
    constexpr std::string_view MetaOpening = "<meta";
    constexpr std::string_view Attribute = "charset";
    for (std::size_t tag = FindNoCase(html, MetaOpening, 0); tag != std::string::npos;
         tag = FindNoCase(html, MetaOpening, tag + 1)) {
        const char after = tag + MetaOpening.size() < html.size() ? html[tag + MetaOpening.size()] : '>';
        if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/' && after != '>')
            continue; // another tag whose name starts with "meta"
        // Every "charset" inside the tag that is followed by "=" and a value (blanks and a quote allowed).
        std::size_t at = tag;
        for (;;) {
            const std::size_t end = html.find('>', tag);
            if (end == std::string::npos)
                return html;
            at = FindNoCase(std::string_view(html).substr(0, end), Attribute, at);
            if (at == std::string::npos)
                break;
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
            if (valueEnd == pos)
                continue;
            html.replace(pos, valueEnd - pos, charset);
            at = pos + charset.size();
        }
    }
    return html;
}

} // namespace corvane::compose

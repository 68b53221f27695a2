/*
 * Splits XML arriving in arbitrary pieces into start tags, end tags and text, and passes them to
 * the derived reader's virtual handlers. feed() keeps whatever is still incomplete in m_buffer.
 * m_scanned, m_quote and m_brackets record how far that unfinished construct was already scanned,
 * so the next piece resumes instead of rescanning. tag() splits a whole tag into name and
 * attribute text. The static helpers Attribute and AppendText decode attribute values and
 * character data for the derived readers.
 */
#include "db/import/XlsxXmlStream.h"

#include "app/TextHelpers.h"
#include "db/import/ImportTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvane::db {

namespace {

/// More text than this without a tag in between is no spreadsheet part (a cell holds at most 32767
/// characters).
constexpr std::size_t MaxPending = std::size_t{16} << 20;

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    // "x:row" gives "row"; a name without a colon is returned whole.
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendCodePoint(std::string& out, unsigned long cp) {
    // Code point 0 and values beyond Unicode's range are written as U+FFFD.
    app::AppendUtf8(out, cp == 0 || cp > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
}

/// Appends XML character data with its line ends normalised and its entities replaced; an entity it does
/// not know stays as written.
void AppendXmlText(std::string& out, std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // CR LF and a lone CR both become a single LF.
        if (c == '\r') {
            out += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            continue;
        }
        const std::size_t semi = c == '&' ? raw.find(';', i) : std::string_view::npos;
        // A "&" with no ";" within 10 characters is kept as a plain character; in "&amp;" the ";"
        // is 4 past the "&".
        if (semi == std::string_view::npos || semi - i > 10) {
            out += c;
            continue;
        }
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            // Only a lower-case "x" marks hex, so "&#x41;" and "&#65;" both give code point 65.
            // "&#x;" or trailing junk keeps the "&" as written.
            const bool hex = name[1] == 'x';
            unsigned long cp = 0;
            const char* first = name.data() + (hex ? 2 : 1);
            const auto [end, ec] = std::from_chars(first, name.data() + name.size(), cp, hex ? 16 : 10);
            if (ec != std::errc() || end != name.data() + name.size() || first == end) {
                out += c;
                continue;
            }
            AppendCodePoint(out, cp);
        } else {
            out += c;
            continue;
        }
        // Jumps to the ";", so the loop's increment continues after the entity.
        i = semi;
    }
}

} // namespace

void XlsxXmlStream::feed(std::string_view xml) {
    m_buffer.append(xml);
    const std::string_view b = m_buffer;
    std::size_t pos = 0;
    while (pos < b.size()) {
        // What earlier pieces already scanned of the construct that starts the buffer: a construct
        // that spans many pieces is scanned once, not again with every piece.
        const std::size_t scanned = pos == 0 ? m_scanned : 0;
        const std::string_view rest = b.substr(pos);
        // The end of `close` in `rest` when it is there, looking from `from` (or from what was scanned,
        // less what could be the start of `close`).
        auto endOf = [&](std::string_view close, std::size_t from) {
            const std::size_t at =
                rest.find(close, std::max(from, scanned >= close.size() ? scanned - close.size() + 1 : 0));
            return at == std::string_view::npos ? at : at + close.size();
        };
        std::size_t end = std::string_view::npos;
        if (b[pos] != '<') {
            const std::size_t lt = rest.find('<', scanned);
            if (lt != std::string_view::npos) {
                // Text is reported only once the next "<" has arrived, so each run of character
                // data between markup reaches text() in one call; until then it waits in the
                // buffer.
                text(rest.substr(0, lt), false);
                end = lt;
            }
        } else if (rest.substr(0, 4) == "<!--") {
            end = endOf("-->", 0);
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            end = endOf("]]>", 0);
            if (end != std::string_view::npos)
                text(rest.substr(9, end - 12), true);
        } else if (rest.substr(0, 2) == "<?") {
            end = endOf("?>", 0);
        } else if ((rest.size() < 9 && std::string_view("<![CDATA[").substr(0, rest.size()) == rest) ||
                   (rest.size() < 4 && std::string_view("<!--").substr(0, rest.size()) == rest)) {
            // A lone "<" or "<!" could still begin a comment or CDATA section, so nothing is
            // decided until more arrives.
            m_scanned = 0;
            break; // too little to tell what it is
        } else {
            // A tag, or a document type: up to the ">" outside quotes (and, for a document type, brackets).
            char quote = scanned > 0 ? m_quote : 0;
            int brackets = scanned > 0 ? m_brackets : 0;
            // Scanning resumes where the previous piece stopped, with its quote and bracket state;
            // index 0 is the "<".
            for (std::size_t i = std::max<std::size_t>(scanned, 1); i < rest.size(); ++i) {
                const char c = rest[i];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    end = i + 1;
                    break;
                }
            }
            m_quote = quote;
            m_brackets = brackets;
            // The "<" and ">" are cut off before the tag is handled.
            if (end != std::string_view::npos)
                tag(rest.substr(1, end - 2));
        }
        if (end == std::string_view::npos) {
            // The whole rest stays buffered and is marked as scanned, so the next piece continues
            // from its end.
            m_scanned = rest.size();
            break; // the construct continues in the next piece
        }
        m_scanned = 0;
        pos += end;
    }
    // Everything handled is dropped; the limit applies only to what is still pending.
    m_buffer.erase(0, pos);
    if (m_buffer.size() > MaxPending)
        throw ImportError("The spreadsheet file is damaged: a part holds an endless text or tag");
}

void XlsxXmlStream::tag(std::string_view tag) {
    if (!tag.empty() && tag[0] == '/') {
        // An end tag's name ends at the first whitespace. When there is none, find_first_of gives
        // npos, and the substring runs to the end.
        endElement(LocalName(tag.substr(1, tag.find_first_of(" \t\r\n", 1) - 1)));
    } else if (!tag.empty() && tag[0] != '!') {
        const bool selfClosing = tag.back() == '/';
        const std::string_view inner = selfClosing ? tag.substr(0, tag.size() - 1) : tag;
        // The attribute text starts at the whitespace after the name, which Attribute skips.
        const std::size_t nameEnd = std::min(inner.find_first_of(" \t\r\n"), inner.size());
        startElement(LocalName(inner.substr(0, nameEnd)), inner.substr(nameEnd), selfClosing);
    }
}

bool XlsxXmlStream::Attribute(std::string_view attributes, std::string_view name, std::string& value) {
    std::size_t i = 0;
    while (i < attributes.size()) {
        // Each round skips whitespace and the "/" of a self-closing tag, reads a name up to "=" or
        // whitespace, then takes the quoted value. For ` r="A1" s="3"` and name "s", "r" is
        // skipped and "3" returned.
        while (i < attributes.size() &&
               (std::isspace(static_cast<unsigned char>(attributes[i])) || attributes[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < attributes.size() && attributes[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(attributes[i])))
            ++i;
        const std::string_view attrName = attributes.substr(nameStart, i - nameStart);
        while (i < attributes.size() && attributes[i] != '"' && attributes[i] != '\'')
            ++i;
        // A name with no quoted value after it ends the search.
        if (i >= attributes.size())
            return false;
        const char quote = attributes[i];
        const std::size_t close = attributes.find(quote, i + 1);
        if (close == std::string_view::npos)
            return false;
        // The prefix is ignored, so "x:r" matches "r". value is cleared only on a match and left
        // as it was otherwise.
        if (LocalName(attrName) == name) {
            value.clear();
            AppendText(value, attributes.substr(i + 1, close - i - 1), false);
            return true;
        }
        i = close + 1;
    }
    return false;
}

void XlsxXmlStream::AppendText(std::string& out, std::string_view raw, bool cdata) {
    if (cdata)
        out.append(raw);
    else
        AppendXmlText(out, raw);
}

} // namespace corvane::db

/*
 * Converts an item's HTML to a list of styled runs and back. HtmlToRichText reads tags with
 * counters for bold and italic and stacks for fonts and links, and starts a new run wherever the
 * merged format changes. RichTextToHtml writes one set of tags per change of format and turns line
 * breaks into "<br>". Only fonts, bold, italic, links and breaks survive the trip; other tags are
 * dropped and their text kept.
 */
#include "html/RichText.h"

#include "app/TextHelpers.h"
#include "html/FormEditStep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvane::html {

namespace {

/// The tags that open `format`, and the ones that close them again, innermost first. A link is the
/// outermost, so that a colour set on its text shows instead of the reader's link colour.
std::pair<std::string, std::string> Tags(const RichFormat& format, const std::string& baseFace) {
    // Face and size are written only where they differ from the base, so a run in the default
    // format gets no font tag.
    std::string attributes;
    if (!format.face.empty() && format.face != baseFace)
        attributes += " face=\"" + app::EscapeHtml(format.face) + "\"";
    if (format.size != kBaseSize)
        attributes += " size=\"" + std::to_string(format.size) + "\"";
    if (format.color)
        attributes += " color=\"" + ColourText(*format.color) + "\"";
    // Closing tags are put in front of `close`, so bold and italic in a link give "<a ...><b><i>"
    // and "</i></b></a>".
    std::string open, close;
    if (!format.link.empty()) {
        open += "<a href=\"" + app::EscapeHtml(format.link) + "\">";
        close = "</a>";
    }
    if (!attributes.empty()) {
        open += "<font" + attributes + ">";
        close = "</font>" + close;
    }
    if (format.bold) {
        open += "<b>";
        close = "</b>" + close;
    }
    if (format.italic) {
        open += "<i>";
        close = "</i>" + close;
    }
    return {open, close};
}

/// Reads one character reference at `at` ("&amp;", "&#39;", "&#x263A;"); the text unchanged when none.
std::string Reference(std::string_view html, std::size_t& at) {
    const std::size_t end = html.find(';', at);
    // A reference must end with ';' within 10 bytes; otherwise the '&' is plain text and reading
    // goes on after it, so "AT&T" stays as it is.
    if (end == std::string_view::npos || end - at > 10) {
        ++at;
        return "&";
    }
    const std::string_view name = html.substr(at + 1, end - at - 1);
    std::string out;
    if (name == "amp")
        out = "&";
    else if (name == "lt")
        out = "<";
    else if (name == "gt")
        out = ">";
    else if (name == "quot")
        out = "\"";
    else if (name == "apos")
        out = "'";
    else if (name == "nbsp")
        app::AppendUtf8(out, 0xA0);
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        char* rest = nullptr;
        // Base 16 after "x", else 10. The digits must all be read and give a code point outside
        // the surrogates: "&#65;" is "A", while "&#xD800;" and "&#;" stay as text.
        const unsigned long code = std::strtoul(digits.c_str(), &rest, hex ? 16 : 10);
        if (!digits.empty() && *rest == '\0' && code > 0 && code <= 0x10FFFF &&
            (code < 0xD800 || code > 0xDFFF))
            app::AppendUtf8(out, static_cast<char32_t>(code));
    }
    // An unknown name such as "&copy;" keeps its '&', and the name after it is then read as
    // ordinary text.
    if (out.empty()) {
        ++at;
        return "&";
    }
    // Reading continues after the ';'.
    at = end + 1;
    return out;
}

/// `value` with its character references read ("a&amp;b" is "a&b"), as a browser reads an attribute.
std::string WithReferencesRead(std::string_view value) {
    std::string out;
    for (std::size_t at = 0; at < value.size();) {
        if (value[at] == '&') {
            out += Reference(value, at);
        } else {
            out += value[at];
            ++at;
        }
    }
    return out;
}

/// The value of attribute `name` in the tag text `tag` (quoted or not, references read); nullopt when it
/// has none.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
    // Searched in a lower-case copy so that "FACE=" matches, while the value is taken from the
    // original tag and keeps its case.
    const std::string lower = app::AsciiLower(tag);
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        // The name must follow a blank, tab or newline: "color" inside "bgcolor" is passed over.
        const bool wordStart =
            at > 0 && (lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == '\n');
        std::size_t pos = at + name.size();
        while (pos < lower.size() && lower[pos] == ' ')
            ++pos;
        // A match that is not followed by '=' is passed over and the search goes on.
        if (!wordStart || pos >= lower.size() || lower[pos] != '=')
            continue;
        ++pos;
        while (pos < lower.size() && lower[pos] == ' ')
            ++pos;
        // A quoted value runs to the same quote, or to the end of the tag when that quote is
        // missing; an unquoted one runs to a blank or '>'.
        if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
            const std::size_t close = tag.find(tag[pos], pos + 1);
            return WithReferencesRead(tag.substr(
                pos + 1, close == std::string_view::npos ? std::string_view::npos : close - pos - 1));
        }
        const std::size_t end = tag.find_first_of(" >", pos);
        return WithReferencesRead(
            tag.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    }
    return std::nullopt;
}

struct FontAttributes {
    std::optional<std::string> face;
    std::optional<int> size;
    std::optional<std::uint32_t> color;
};

FontAttributes ReadFont(std::string_view tag) {
    FontAttributes font;
    if (auto face = Attribute(tag, "face"))
        font.face = *face;
    if (auto size = Attribute(tag, "size"); size && !size->empty()) {
        const bool relative = (*size)[0] == '+' || (*size)[0] == '-';
        const int value = std::atoi(size->c_str());
        // "+2" and "-1" count from kBaseSize, a bare number is absolute, and either ends up in
        // 1..7: "9" gives 7.
        font.size = std::clamp(relative ? kBaseSize + value : value, 1, 7);
    }
    if (auto color = Attribute(tag, "color"); color && !color->empty()) {
        const std::string digits = (*color)[0] == '#' ? color->substr(1) : *color;
        char* rest = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &rest, 16);
        // Only six hex digits, with or without '#', give a colour; "#F00" or "red" leave the
        // font's colour unset.
        if (digits.size() == 6 && *rest == '\0')
            font.color = static_cast<std::uint32_t>(value);
    }
    return font;
}

} // namespace

std::string RichTextToHtml(const std::vector<RichRun>& input, const std::string& baseFace) {
    // Copied so that trimming the final break leaves the caller's runs as they are.
    std::vector<RichRun> runs = input;
    // One line break at the very end is dropped, as the box always ends its text with one.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (run->text.empty())
            continue;
        if (run->text.back() == '\n')
            run->text.pop_back();
        break;
    }
    std::string out;
    std::string close;
    std::optional<RichFormat> previous;
    for (const RichRun& run : runs) {
        if (run.text.empty())
            continue;
        // Tags close and reopen only where the format changes, so adjacent runs with equal formats
        // share one set, and empty runs write no tags at all.
        if (!previous || !(run.format == *previous)) {
            out += close;
            auto [open, closing] = Tags(run.format, baseFace);
            out += open;
            close = closing;
            previous = run.format;
        }
        // "a\nb" is written as "a<br>b", with the text between breaks escaped.
        for (std::size_t start = 0;;) {
            const std::size_t end = run.text.find('\n', start);
            out += app::EscapeHtml(std::string_view(run.text).substr(start, end - start));
            if (end == std::string::npos)
                break;
            out += "<br>";
            start = end + 1;
        }
    }
    return out + close;
}

std::vector<RichRun> HtmlToRichText(std::string_view html) {
    std::vector<RichRun> runs;
    // Counters, so that "<b><b>x</b>y</b>" keeps "y" bold; a close with none open leaves them at
    // 0.
    int bold = 0, italic = 0;
    std::vector<FontAttributes> fonts;
    std::vector<std::string> links;
    // Fonts merge from outer to inner, so an inner font's face, size or colour wins; the innermost
    // link applies.
    const auto current = [&] {
        RichFormat format;
        for (const FontAttributes& font : fonts) {
            if (font.face)
                format.face = *font.face;
            if (font.size)
                format.size = *font.size;
            if (font.color)
                format.color = font.color;
        }
        format.bold = bold > 0;
        format.italic = italic > 0;
        if (!links.empty())
            format.link = links.back();
        return format;
    };
    const auto append = [&](const std::string& text) {
        const RichFormat format = current();
        // Text in the same format as the last run joins that run.
        if (runs.empty() || !(runs.back().format == format))
            runs.push_back({"", format});
        runs.back().text += text;
    };
    for (std::size_t at = 0; at < html.size();) {
        const char c = html[at];
        // Tabs and line ends are dropped, not turned into blanks; line breaks come only from
        // "<br>".
        if (c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c == '&') {
            append(Reference(html, at));
            continue;
        }
        if (c != '<') {
            // Plain text runs up to the next tag, reference or dropped control character.
            const std::size_t end = html.find_first_of("<&\t\r\n", at);
            append(std::string(html.substr(at, end - at)));
            at = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        const std::size_t end = html.find('>', at);
        if (end == std::string_view::npos) { // a "<" that opens no tag is text
            append("<");
            ++at;
            continue;
        }
        const std::string_view tag = html.substr(at + 1, end - at - 1);
        const std::string lower = app::AsciiLower(tag);
        // For "/b" the name is empty, and `closed` below becomes "b".
        const std::string name = lower.substr(0, lower.find_first_of(" /\t\n"));
        const bool closing = !lower.empty() && lower[0] == '/';
        const std::string closed = closing ? lower.substr(1, lower.find_first_of(" \t\n") - 1) : "";
        // Tags not listed here, such as "p" or "span", change nothing; the text inside them is
        // kept.
        if (name == "br" || lower == "br/")
            append("\n");
        else if (name == "b" || name == "strong")
            ++bold;
        else if (closed == "b" || closed == "strong")
            bold = std::max(0, bold - 1);
        else if (name == "i" || name == "em")
            ++italic;
        else if (closed == "i" || closed == "em")
            italic = std::max(0, italic - 1);
        else if (name == "font")
            fonts.push_back(ReadFont(tag));
        else if (closed == "font" && !fonts.empty())
            fonts.pop_back();
        else if (name == "a")
            links.push_back(Attribute(tag, "href").value_or(""));
        else if (closed == "a" && !links.empty())
            links.pop_back();
        at = end + 1;
    }
    return runs;
}

int SizeOfHeight(int twips, int baseTwips) {
    // One size step per 20 twips from the base height, truncated toward zero. With a base of 240
    // twips, 280 is two steps up and 250 is none; the result is kept within 1..7.
    return std::clamp(kBaseSize + (twips - baseTwips) / 20, 1, 7);
}

int HeightOfSize(int size, int baseTwips) {
    // The reverse mapping: one size above kBaseSize is the base height plus 20 twips.
    return baseTwips + 20 * (size - kBaseSize);
}

} // namespace corvane::html

/*
 * Reads and rewrites values inside HTML tag text for the form editor, and keeps the mail's list of
 * picture files in step with picture and link changes. Searches run on an ASCII-lowercased copy,
 * and the offsets they find are used on the original text. BackdropAt walks the tags that lie
 * before an offset, keeping a stack of open elements with their colours, to find the background
 * and text colour in force there. The picture helpers turn a chosen path or address into the value
 * written in the page, pick a file name not yet used in the folder, and tell the caller which old
 * file to delete.
 */
#include "html/FormEditStep.h"

#include "app/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::html {

namespace {

// Upper bound for a picture's width or height; larger numbers are clamped to it.
constexpr int kMaxFrame = 2000;

/// Where the value after `key` starts (after its opening quote) and ends (at the same quote; a value
/// without quotes ends at a blank or the tag's end).
std::optional<std::pair<std::size_t, std::size_t>> ValueSpan(std::string_view content, std::string_view key) {
    const std::string lower = app::AsciiLower(content);
    // The key is matched without regard to case, and only its first occurrence in the content is
    // used.
    const std::size_t at = lower.find(app::AsciiLower(key));
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t start = at + key.size();
    // `href='a b'` gives "a b" between the single quotes; an unquoted `width=120>` gives "120",
    // ending at the '>'.
    const char quote =
        start < content.size() && (content[start] == '"' || content[start] == '\'') ? content[start] : '\0';
    if (quote)
        ++start;
    const std::size_t end = quote ? content.find(quote, start) : content.find_first_of(" \t\r\n>", start);
    // Without a closing quote or terminator there is no span, so QuotedValueAfter returns an empty
    // string and ReplaceQuotedValueAfter returns the content unchanged.
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::pair{start, end};
}

/// The number of attribute `name` (lower case) in `lower`; nothing when there is none.
std::optional<int> NumberAttribute(const std::string& lower, std::string_view name) {
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        // A match right after a letter or digit is skipped.
        if (at > 0 && std::isalnum(static_cast<unsigned char>(lower[at - 1])))
            continue; // "max-width" is no "width"
        std::size_t pos = at + name.size();
        // Skipping blanks, '=', quotes and ':' lets both `width="120"` and `width: 120` reach the
        // digits.
        while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '=' || lower[pos] == '"' ||
                                      lower[pos] == '\'' || lower[pos] == ':'))
            ++pos;
        // A match without digits, such as width="auto", moves the search on to the next
        // occurrence.
        if (pos < lower.size() && std::isdigit(static_cast<unsigned char>(lower[pos]))) {
            // A frame larger than any screen is a slip in the page, not a size to draw.
            int value = 0;
            // Reading stops once the value passes 2000, so the int cannot overflow. "99999" reads
            // 9, 99, 999, 9999 and stops, and the clamp returns 2000.
            for (; pos < lower.size() && std::isdigit(static_cast<unsigned char>(lower[pos])) &&
                   value <= kMaxFrame;
                 ++pos)
                value = value * 10 + (lower[pos] - '0');
            return std::min(value, kMaxFrame);
        }
    }
    return std::nullopt;
}

} // namespace

std::string QuotedValueAfter(std::string_view content, std::string_view key) {
    const auto span = ValueSpan(content, key);
    return span ? std::string(content.substr(span->first, span->second - span->first)) : std::string();
}

std::string ReplaceQuotedValueAfter(std::string_view content, std::string_view key, std::string_view value) {
    const auto span = ValueSpan(content, key);
    std::string out(content);
    if (span)
        out.replace(span->first, span->second - span->first, value);
    return out;
}

std::optional<FrameSize> PictureFrame(std::string_view content) {
    const std::string lower = app::AsciiLower(content);
    const auto width = NumberAttribute(lower, "width");
    const auto height = NumberAttribute(lower, "height");
    // Both sizes must be present and positive; width="0" gives no frame.
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return FrameSize{*width, *height};
}

std::optional<std::uint32_t> BackgroundColour(std::string_view content) {
    const std::string value = QuotedValueAfter(content, "bgcolor=");
    // Only the exact "#RRGGBB" form is accepted, and strtoul must consume all six characters;
    // "#fff" and "#12345g" give nothing.
    if (value.size() != 7 || value[0] != '#')
        return std::nullopt;
    char* rest = nullptr;
    const unsigned long colour = std::strtoul(value.c_str() + 1, &rest, 16);
    if (*rest != '\0')
        return std::nullopt;
    return static_cast<std::uint32_t>(colour);
}

namespace {

/// A colour written "#RRGGBB", "#RGB", "white" or "black" at the start of `value`.
std::optional<std::uint32_t> ColourValue(std::string_view value) {
    // Leading blanks and quotes are skipped, so `color="#fff"` and `color: #fff` both parse.
    while (!value.empty() && (value.front() == ' ' || value.front() == '"' || value.front() == '\''))
        value.remove_prefix(1);
    if (value.starts_with("white"))
        return 0xFFFFFFu;
    if (value.starts_with("black"))
        return 0x000000u;
    if (value.empty() || value.front() != '#')
        return std::nullopt;
    std::size_t digits = 1;
    // The count includes the '#' and may reach one past six digits, so a seven-digit run gives a
    // seven-character hex and is rejected; "#abc" widens to "aabbcc", and four digits give
    // nothing.
    while (digits < value.size() && digits <= 7 && std::isxdigit(static_cast<unsigned char>(value[digits])))
        ++digits;
    const std::string hex(value.substr(1, digits - 1));
    if (hex.size() == 6)
        return static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    if (hex.size() == 3) {
        const std::string wide{hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        return static_cast<std::uint32_t>(std::strtoul(wide.c_str(), nullptr, 16));
    }
    return std::nullopt;
}

/// The colour after `key` in the lower-case tag `tag` (an attribute "key=" or a style "key:"), where
/// `key` starts a word.
std::optional<std::uint32_t> ColourAfter(const std::string& tag, std::string_view key) {
    for (std::size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
        // A key at the very start of the tag counts as following a blank.
        const char before = at > 0 ? tag[at - 1] : ' ';
        if (std::isalnum(static_cast<unsigned char>(before)) || before == '-')
            continue; // "background-color" is no "color"
        std::size_t pos = at + key.size();
        while (pos < tag.size() && tag[pos] == ' ')
            ++pos;
        // After optional blanks the key needs '=' or ':'. When the value after it is no colour,
        // the search moves on to later occurrences.
        if (pos < tag.size() && (tag[pos] == '=' || tag[pos] == ':'))
            if (auto colour = ColourValue(std::string_view(tag).substr(pos + 1)))
                return colour;
    }
    return std::nullopt;
}

} // namespace

Backdrop BackdropAt(std::string_view page, std::size_t at) {
    struct Open {
        std::string name;
        Backdrop colours;
    };
    std::vector<Open> open;
    // Void elements never close, so they are never pushed onto the stack.
    static constexpr std::string_view Empty[] = {"img",  "br",  "meta", "hr",  "input",
                                                 "link", "col", "base", "area"};
    // Only tags that end before `at` count; the first tag reaching `at` or past it ends the walk.
    for (std::size_t pos = page.find('<'); pos != std::string_view::npos && pos < at;
         pos = page.find('<', pos + 1)) {
        const std::size_t end = page.find('>', pos);
        if (end == std::string_view::npos || end >= at)
            break;
        const std::string tag = app::AsciiLower(page.substr(pos + 1, end - pos - 1));
        if (tag.empty() || tag[0] == '!' || tag[0] == '?')
            continue; // comments (the editor's markers among them), doctype
        const bool closing = tag[0] == '/';
        // The name runs up to the first blank or '/'; "td bgcolor=#fff" gives "td", and "/td"
        // gives "td" as well.
        const std::string name =
            tag.substr(closing ? 1 : 0, tag.find_first_of(" \t\r\n/", closing ? 1 : 0) - (closing ? 1 : 0));
        if (closing) {
            // A closing tag removes the nearest open element of that name and every element opened
            // after it; a closing tag with no match changes nothing.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->name == name) {
                    open.erase(std::next(it).base(), open.end());
                    break;
                }
            continue;
        }
        // A tag ending in '/', such as "br/", opens nothing.
        if (tag.back() == '/' || std::find(std::begin(Empty), std::end(Empty), name) != std::end(Empty))
            continue;
        Open element{name, {}};
        // The background is taken from bgcolor, else background-color, else background. The text
        // colour comes from color, and only on body from the text attribute.
        element.colours.background = ColourAfter(tag, "bgcolor");
        if (!element.colours.background)
            element.colours.background = ColourAfter(tag, "background-color");
        if (!element.colours.background)
            element.colours.background = ColourAfter(tag, "background");
        element.colours.text = ColourAfter(tag, "color");
        if (!element.colours.text && name == "body")
            element.colours.text = ColourAfter(tag, "text");
        open.push_back(std::move(element));
    }
    Backdrop backdrop;
    // Starting from the innermost open element, each colour comes from the nearest element that
    // sets it; either colour may stay empty.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!backdrop.background)
            backdrop.background = it->colours.background;
        if (!backdrop.text)
            backdrop.text = it->colours.text;
    }
    return backdrop;
}

std::string ColourText(std::uint32_t colour) {
    char text[8];
    // Only the low 24 bits are written, in upper case; 0xABC gives "#000ABC".
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

bool IsWebAddress(std::string_view value) {
    const std::string lower = app::AsciiLower(value);
    // An "http:" or "https:" anywhere in the value, in any case, counts as a web address.
    return lower.find("http:") != std::string::npos || lower.find("https:") != std::string::npos;
}

std::string PageValue(std::string_view chosen) {
    // In an address, quotes, angle brackets and bytes up to the space are written as %XX (a space
    // becomes "%20"); any other value is cut to its file name, so "pics/a.png" gives "a.png".
    if (IsWebAddress(chosen)) {
        std::string value;
        for (const char c : chosen) {
            if (c == '"' || c == '\'' || c == '<' || c == '>' || static_cast<unsigned char>(c) <= ' ') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                value += escaped;
            } else {
                value += c;
            }
        }
        return value;
    }
    return std::filesystem::path(std::string(chosen)).filename().string();
}

FileListChange ChangePicture(std::vector<std::string> files, const std::string& oldValue,
                             const std::string& newValue) {
    FileListChange change;
    // An unchanged value leaves the list as it is. The old value is removed and reported for
    // deletion only when it is in the list, and the new name is added unless it is empty or a web
    // address.
    if (newValue != oldValue) {
        if (const auto found = std::find(files.begin(), files.end(), oldValue); found != files.end()) {
            files.erase(found);
            change.deleteFile = oldValue;
        }
        const std::string name = PageValue(newValue);
        if (!name.empty() && !IsWebAddress(name))
            files.push_back(name);
    }
    change.files = std::move(files);
    return change;
}

std::string CopiedPictureName(const std::filesystem::path& folder, const std::string& chosenName) {
    std::string safe;
    // Quotes, angle brackets, "&%#?", both slashes, the space and control bytes become '_'; "my
    // pic?.png" gives "my_pic_.png".
    for (const char c : chosenName)
        safe += std::string_view("\"'<>&%#?\\/").find(c) != std::string_view::npos ||
                        static_cast<unsigned char>(c) <= ' '
                    ? '_'
                    : c;
    // A name that is empty, "." or ".." after this becomes "picture".
    if (safe.empty() || safe == "." || safe == "..")
        safe = "picture";
    return UnusedFileName(folder, safe);
}

std::string UnusedFileName(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path parts(name);
    std::string candidate = name;
    std::error_code ec;
    // symlink_status counts a link as taken even when its target is missing. If "a.png" exists,
    // the candidates go "a-2.png", "a-3.png" and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(folder / candidate, ec)); ++n)
        candidate = parts.stem().string() + "-" + std::to_string(n) + parts.extension().string();
    return candidate;
}

UrlChange ChangeToUrl(const std::string& oldValue, const std::string& entered) {
    UrlChange change;
    // An empty entry, or one equal to the old value, changes nothing. Otherwise an old value that
    // names a local file is reported for deletion.
    if (entered.empty() || entered == oldValue)
        return change;
    change.changed = true;
    if (!oldValue.empty() && !IsWebAddress(oldValue))
        change.deleteFile = oldValue;
    return change;
}

std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& folder,
                                                  const std::string& name) {
    // Rejecting empty and dot names, both separators and NUL keeps the result a direct child of
    // `folder`.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    return folder / name;
}

} // namespace corvane::html

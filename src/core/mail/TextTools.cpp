/*
 * Does the Tools menu's work on UTF-8 text. charset::NextCodePoint splits the text into code
 * points and IsWide measures their width. AutoLineText repeats the characters in turn, and
 * AutoFrame pads the chosen lines to the widest in display columns. CountCharacters counts code
 * points and the bytes in a code page. AutoWrapChoice turns the dialog's input into an AutoWrap.
 */
#include "mail/TextTools.h"

#include "charset/Conversion.h"
#include "charset/Utf8Text.h"
#include "settings/PreferencesForm.h"

#include <algorithm>
#include <vector>

namespace corvane::mail {

namespace {

// True for code points counted as two columns; the ranges below cover CJK, Hangul, full-width
// forms and some emoji planes.
bool IsWide(char32_t c) {
    // Symbols of ambiguous width (reference mark, arrows, circled numbers, box drawing, shapes, stars)
    // are drawn full-width by Japanese fonts, the ones a frame around Japanese text is read in.
    if (c == 0x203B || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2460 && c <= 0x24FF) ||
        (c >= 0x2500 && c <= 0x27BF))
        return true;
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A text ending in "\n" gives a final empty line, so "a\n" gives two lines and joining them with
// "\n" restores the text, as AutoFrame does.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Each piece holds the bytes of one code point, as far as NextCodePoint moves the position.
std::vector<std::string_view> Characters(std::string_view utf8) {
    std::vector<std::string_view> out;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        (void)charset::NextCodePoint(utf8, pos);
        out.push_back(utf8.substr(start, pos - start));
    }
    return out;
}

} // namespace

std::optional<std::string> AutoLineText(std::string_view text, long long length, AutoLineMode mode) {
    const std::vector<std::string_view> pieces = Characters(text);
    if (pieces.empty() || length < 1)
        return std::string();
    // For text "ab" and length 3, Characters makes "aba" (3 characters) and Repetitions makes
    // "ababab" (3 × 2).
    const long long characters =
        mode == AutoLineMode::Characters ? length : length * static_cast<long long>(pieces.size());
    if (length > MaxAutoLineCharacters || characters > MaxAutoLineCharacters)
        return std::nullopt;
    std::string line;
    for (long long i = 0; i < characters; ++i)
        line += pieces[static_cast<size_t>(i) % pieces.size()];
    return line;
}

long long DisplayColumns(std::string_view utf8) {
    long long columns = 0;
    for (size_t pos = 0; pos < utf8.size();)
        columns += IsWide(charset::NextCodePoint(utf8, pos)) ? 2 : 1;
    return columns;
}

std::string AutoFrame(std::string_view body, LineRange range, std::string_view frame) {
    std::vector<std::string_view> lines = SplitLines(body);
    // A range outside the lines, or a reversed one, returns the body unchanged.
    if (frame.empty() || range.first < 0 || range.first > range.last ||
        range.last >= static_cast<int>(lines.size()))
        return std::string(body);
    long long widest = 0;
    for (int i = range.first; i <= range.last; ++i)
        widest = std::max(widest, DisplayColumns(lines[static_cast<size_t>(i)]));

    // The border is as wide as a framed line: the frame's characters in turn, until the columns are filled.
    const std::vector<std::string_view> pieces = Characters(frame);
    // A frame in both margins, so widest 10 with frame "**" gives 10 + 2 × 2 = 14 border columns.
    const long long borderColumns = widest + 2 * DisplayColumns(frame);
    std::string border;
    // Whole pieces are added until the columns are reached, so a two-column piece can pass the
    // target by one column.
    for (long long columns = 0, i = 0; columns < borderColumns; ++i) {
        const std::string_view piece = pieces[static_cast<size_t>(i) % pieces.size()];
        border += piece;
        columns += DisplayColumns(piece);
    }

    std::string out;
    out.reserve(body.size() + static_cast<size_t>(range.last - range.first + 3) * (border.size() + 8));
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (i > 0)
            out += '\n';
        const std::string_view line = lines[static_cast<size_t>(i)];
        if (i < range.first || i > range.last) {
            out += line;
            continue;
        }
        if (i == range.first)
            out += border + '\n';
        out += frame;
        out += line;
        // Pads with spaces up to the widest line's columns, so every right frame lines up.
        out.append(static_cast<size_t>(widest - DisplayColumns(line)), ' ');
        out += frame;
        if (i == range.last)
            out += '\n' + border;
    }
    return out;
}

CharacterCount CountCharacters(std::string_view body, int codePage) {
    CharacterCount count;
    // Counts code points, line breaks included.
    for (size_t pos = 0; pos < body.size(); ++count.characters)
        (void)charset::NextCodePoint(body, pos);
    // A code page without an iconv name counts the UTF-8 bytes as they stand.
    count.bytes = charset::IconvNameOfCodePage(codePage).empty()
                      ? static_cast<long long>(body.size())
                      : static_cast<long long>(charset::ToCodePage(body, codePage).size());
    return count;
}

AutoWrapAnswer AutoWrapChoice(bool on, std::string_view typedBytes, const AutoWrap& current) {
    const int bytes = settings::DecimalOfText(typedBytes);
    // With "On" off the typed number is kept even when it is 0 or 1.
    if (!on)
        return {true, {false, bytes}};
    if (bytes > 1)
        return {true, {true, bytes}};
    // With "On" and a number below 2, such as "1", the answer is refused and wrapping is off at
    // the current bytes.
    return {false, {false, current.bytes}};
}

std::string AutoWrapShownBytes(const AutoWrap& wrap) {
    return wrap.on ? std::to_string(wrap.bytes) : "0";
}

} // namespace corvane::mail

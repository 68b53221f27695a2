/*
 * Prepares the plain-text body of a mail in one of three ways, in this order of preference in
 * PrepareBodyText. It either hard-wraps the body at a byte limit measured in the target code page,
 * rebuilds it from the lines as the editor window displays them, or leaves it as typed. WrapText
 * walks the text piece by piece with Utf8CharLength and treats a whole [[...]] merge tag as one
 * piece. It inserts CRLF before a piece that would take the line past the limit.
 */
#include "mail/BodyText.h"

#include "charset/Conversion.h"

namespace corvane::mail {

namespace {

size_t Utf8CharLength(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte below 0xC0, including a stray continuation byte, counts as one byte. E3 81 at
    // the very end gives 2, not 3.
    size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Never run past the end or into the next character on malformed input.
    size_t k = 1;
    while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
        ++k;
    return k;
}

} // namespace

std::string WrapText(std::string_view text, int maxBytes, int codePage) {
    // For a code page with no iconv name, widths are UTF-8 byte counts.
    const bool knownCodePage = !charset::IconvNameOfCodePage(codePage).empty();
    const auto bytesOf = [&](std::string_view piece) -> long long {
        long long bytes = 0;
        for (size_t i = 0; i < piece.size();) {
            const size_t len = Utf8CharLength(piece, i);
            bytes += len == 1 ? 1
                     : knownCodePage
                         ? static_cast<long long>(charset::ToCodePage(piece.substr(i, len), codePage).size())
                         : static_cast<long long>(len);
            i += len;
        }
        return bytes;
    };
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    long long count = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            out += '\n';
            count = 0;
            ++i;
            continue;
        }
        // A merge tag is one piece: broken in two it would reach the reader as typed instead of merged.
        size_t len = Utf8CharLength(text, i);
        if (text.substr(i, 2) == "[[") {
            // find_first_of returns npos when there is no line end, and substr then clamps to the
            // end of the text. So a tag's closing "]]" is looked for only on the current line.
            const std::string_view line = text.substr(i + 2, text.find_first_of("\r\n", i) - (i + 2));
            if (const size_t close = line.find("]]"); close != std::string_view::npos)
                len = close + 4;
        }
        const std::string_view piece = text.substr(i, len);
        const long long bytes = len == 1 ? 1 : bytesOf(piece);
        const bool lineHasText = count > 0;
        count += bytes;
        // Example with maxBytes 5: "abcdefg" becomes "abcde\r\nfg". A piece wider than the limit
        // at the start of a line is kept whole, so no empty line is produced.
        if (count > maxBytes && lineHasText) {
            out += "\r\n";
            count = bytes;
        }
        out += piece;
        i += len;
    }
    return out;
}

std::string JoinDisplayedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Trailing CR and LF are stripped first, so the lines are joined by exactly one CRLF each.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (i > 0)
            out += "\r\n";
        out += line;
    }
    return out;
}

std::string PrepareBodyText(std::string_view body, const AutoWrap& wrap, int codePage,
                            bool lineLengthToWindow,
                            const std::function<std::vector<std::string>()>& displayedLines) {
    if (wrap.on)
        return WrapText(body, wrap.bytes, codePage);
    // displayedLines is called only when wrapping is off and the function holds a target.
    if (lineLengthToWindow && displayedLines)
        return JoinDisplayedLines(displayedLines());
    return std::string(body);
}

} // namespace corvane::mail

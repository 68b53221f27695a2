#pragma once
// The plain body as it is sent and previewed: wrapped at a number of bytes per line (Auto-Wrap), taken
// line by line as the editor displays it, or unchanged.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::mail {

/// The Auto-Wrap state of the main window (off at start).
struct AutoWrap {
    bool on = false;
    int bytes = 0; ///< bytes per line in the mail code page
};

/// Breaks `text` (UTF-8) so that no line holds more than `maxBytes` bytes in Windows code page
/// `codePage`: "\r\n" is inserted before the character that would pass the limit, word boundaries are
/// ignored, a line feed starts a new count and a carriage return counts like any other character. A
/// character that alone is wider than the limit gets a line of its own rather than an empty line before
/// it. A merge tag ("[[" caption "]]" within one line) is never broken: it moves to the next line whole.
/// An unknown code page counts UTF-8 bytes.
[[nodiscard]] std::string WrapText(std::string_view text, int maxBytes, int codePage);

/// The displayed lines of the editor joined with "\r\n" (none after the last); end-of-line characters
/// at the end of each line are dropped.
[[nodiscard]] std::string JoinDisplayedLines(const std::vector<std::string>& lines);

/// The body for sending and preview: wrapped when Auto-Wrap is on; otherwise, when the "length" setting
/// is on, the editor's displayed lines (asked from `displayedLines` only then; may be empty when the
/// setting is off); otherwise `body` unchanged.
[[nodiscard]] std::string PrepareBodyText(std::string_view body, const AutoWrap& wrap, int codePage,
                                          bool lineLengthToWindow,
                                          const std::function<std::vector<std::string>()>& displayedLines);

} // namespace corvane::mail

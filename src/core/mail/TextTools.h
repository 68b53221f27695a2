#pragma once
// The Tools menu's work on the text body: a line of a repeated text, a frame of characters around lines,
// the body's length in characters and bytes, and the Auto-Wrap choice. Texts are UTF-8; the editor's
// lines are separated by "\n".

#include "mail/BodyText.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::mail {

/// How "Auto Line" reads its length: characters of the line, or repetitions of the text.
enum class AutoLineMode { Characters, Repetitions };

/// The longest line Auto Line makes, in characters: a typo of a few more digits must not fill the body.
inline constexpr long long MaxAutoLineCharacters = 10000;

/// The line Auto Line inserts: `text` repeated until the line holds `length` characters and cut there
/// (Characters), or `text` repeated `length` times (Repetitions). Empty for an empty text or a length
/// below 1; nullopt when the line would pass MaxAutoLineCharacters.
[[nodiscard]] std::optional<std::string> AutoLineText(std::string_view text, long long length,
                                                      AutoLineMode mode);

/// The columns `utf8` takes in a fixed-pitch font: two for wide and full-width characters (CJK,
/// full-width forms, Hangul, most emoji) and for the symbols Japanese fonts draw full-width (arrows, box
/// drawing, shapes, stars, circled numbers), one for the rest.
[[nodiscard]] long long DisplayColumns(std::string_view utf8);

/// The lines Auto Frame frames: those holding `selectionStart` and `selectionEnd` (positions counted in
/// the same unit as the caller's editor). A selection that ends right after a line break ends on the
/// line before it. `lineOf` gives the line of a position.
struct LineRange {
    int first = 0;
    int last = 0;
};
template <typename LineOf>
[[nodiscard]] LineRange FramedLines(int selectionStart, int selectionEnd, LineOf lineOf) {
    const int end = selectionEnd > selectionStart ? selectionEnd - 1 : selectionEnd;
    return {lineOf(selectionStart), lineOf(end)};
}

/// `body` with lines `lines.first` to `lines.last` framed by `frame`: each line becomes frame + line +
/// blanks to the widest line's width + frame, and a border line of the frame's characters taken in turn
/// goes above and below. Widths are display columns, so that a frame around Japanese text stays square
/// in a fixed-pitch font. An empty frame, or lines outside the body, leave the body unchanged.
[[nodiscard]] std::string AutoFrame(std::string_view body, LineRange lines, std::string_view frame);

/// "Count Characters": the body's characters (line breaks included) and its bytes in Windows code page
/// `codePage` (what the mail's character set makes of it; an unknown code page counts UTF-8 bytes).
struct CharacterCount {
    long long characters = 0;
    long long bytes = 0;
};
[[nodiscard]] CharacterCount CountCharacters(std::string_view body, int codePage);

/// The Auto-Wrap dialog's OK: "On" with a number from 2 switches wrapping on at that many bytes; "On"
/// with a smaller number is refused (the dialog stays, wrapping goes off); without "On" wrapping goes
/// off and the typed number is kept as the bytes.
struct AutoWrapAnswer {
    bool accepted = false;
    AutoWrap wrap;
};
[[nodiscard]] AutoWrapAnswer AutoWrapChoice(bool on, std::string_view typedBytes, const AutoWrap& current);
/// The number the dialog's edit shows: the bytes while wrapping is on, "0" otherwise.
[[nodiscard]] std::string AutoWrapShownBytes(const AutoWrap& wrap);

} // namespace corvane::mail

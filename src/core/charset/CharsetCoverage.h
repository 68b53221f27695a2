#pragma once
// Which characters a row of the charset table carries into a mail, found out one character at a time and
// remembered, so that checking a million texts costs a scan of their bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::charset {

/// How a text reaches the mail's bytes.
enum class TextPath {
    MailCharset,        ///< converted to the row's MIME charset only (bodies, merged values)
    CodePageThenCharset ///< first narrowed to the row's code page (the typed sender name and subject)
};

/// The characters one row can hold. Remembers each character's answer; not for use by two threads at once.
class CharsetCoverage {
public:
    /// For table row `row` (0..23; other values mean row 0, as the conversion does).
    explicit CharsetCoverage(int row);

    /// True when every character of `utf8` reaches the mail as itself along `path`: neither replaced by
    /// "?" nor silently by a look-alike (a half-width kana that ISO-2022-JP writes full-width counts as
    /// kept; a malformed byte never does).
    [[nodiscard]] bool holds(std::string_view utf8, TextPath path);

    /// The characters of `utf8` that do not, appended to `lost` (UTF-8) unless it has them already; a
    /// malformed sequence counts as U+FFFD. Returns the byte offset of the first one (the size when none).
    std::size_t collectLost(std::string_view utf8, TextPath path, std::string& lost);

private:
    [[nodiscard]] bool holdsCharacter(char32_t code, TextPath path);
    [[nodiscard]] bool convertsWhole(char32_t code, TextPath path) const;

    std::string_view m_mimeName;
    int m_codePage = 0;
    bool m_widensKana = false;         ///< the charset writes half-width katakana full-width
    std::vector<std::uint8_t> m_basic; ///< answers for U+0000..U+FFFF
    std::unordered_map<char32_t, std::uint8_t> m_further; ///< answers for the other planes
};

} // namespace corvane::charset

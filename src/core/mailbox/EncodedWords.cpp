/*
 * Decodes RFC 2047 encoded words in header values. ParseWord recognises one "=?charset?X?text?="
 * word and turns its B or Q text into raw bytes. DecodeEncodedWords walks the value and collects
 * the bytes of consecutive words of one charset in a pending run. It converts that run through the
 * charset service only when other text or a word of another charset interrupts it, so a multibyte
 * character split across two words still decodes.
 */
#include "mailbox/EncodedWords.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "charset/Conversion.h"

namespace corvane::mailbox {

namespace {

bool IsSpace(char c) {
    return app::kWhiteSpace.find(c) != std::string_view::npos;
}

// Q decoding turns an underscore into a space and "=" followed by two hex digits into that byte,
// so "a_b=3D" gives "a b="; a "=" without two hex digits after it is copied as it stands.
std::string DecodeQ(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && app::HexDigitValue(text[i + 1]) >= 0 &&
                   app::HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(app::HexDigitValue(text[i + 1]) * 16 + app::HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool SameCharset(std::string_view a, std::string_view b) {
    return app::AsciiLower(a) == app::AsciiLower(b);
}

/// One parsed encoded word.
struct EncodedWord {
    size_t end = 0; ///< just after "?="
    std::string charset;
    std::string bytes;
};

/// Parses the encoded word that starts at `pos` ("=?"); false when it is none.
bool ParseWord(std::string_view s, size_t pos, EncodedWord& word) {
    // q1 is the "?" that ends the charset; an empty charset, or no "?" right after the one-letter
    // encoding, means this is no word.
    const size_t q1 = s.find('?', pos + 2);
    if (q1 == std::string_view::npos || q1 == pos + 2 || q1 + 3 > s.size() || s[q1 + 2] != '?')
        return false;
    const char encoding = s[q1 + 1];
    const size_t close = s.find("?=", q1 + 3);
    if (close == std::string_view::npos)
        return false;
    std::string_view charset = s.substr(pos + 2, q1 - pos - 2);
    const std::string_view text = s.substr(q1 + 3, close - q1 - 3);
    for (char c : charset)
        if (IsSpace(c))
            return false;
    for (char c : text)
        if (IsSpace(c))
            return false;
    // "utf-8*en" becomes "utf-8".
    if (auto star = charset.find('*'); star != std::string_view::npos) // RFC 2231 language suffix
        charset = charset.substr(0, star);
    if (encoding == 'B' || encoding == 'b')
        word.bytes = app::DecodeBase64(text);
    else if (encoding == 'Q' || encoding == 'q')
        word.bytes = DecodeQ(text);
    else
        return false;
    word.charset = std::string(charset);
    word.end = close + 2;
    return true;
}

} // namespace

std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    std::string pendingCharset, pendingBytes;
    std::string_view pendingRaw; // the words as they stand, kept when the charset is unknown
    size_t pendingStart = 0;
    // Converts the pending run; when the charset service fails, the words are copied exactly as
    // they stood, then the run is cleared.
    auto flush = [&] {
        if (pendingCharset.empty())
            return;
        if (auto text = charset::DecodeText(pendingBytes, pendingCharset))
            out += *text;
        else
            out += pendingRaw;
        pendingCharset.clear();
        pendingBytes.clear();
    };
    size_t i = 0;
    while (i < value.size()) {
        const size_t p = value.find("=?", i);
        EncodedWord word;
        if (p == std::string_view::npos) {
            flush();
            out.append(value.substr(i));
            break;
        }
        // Not a word: the text up to and including "=?" is copied and the scan resumes right after
        // it, so a later "=?" can still start a word.
        if (!ParseWord(value, p, word)) {
            flush();
            out.append(value.substr(i, p + 2 - i));
            i = p + 2;
            continue;
        }
        const std::string_view between = value.substr(i, p - i);
        const bool onlySpace = app::Trim(between).empty();
        // White space is dropped only between two words of a run: "=?utf-8?Q?a?= =?utf-8?Q?b?="
        // gives "ab", while white space before the first word, and any other text, ends the run
        // and is copied.
        if (!(onlySpace && !pendingCharset.empty())) {
            flush();
            out.append(between);
        }
        // Charset names compare without regard to ASCII case, so "UTF-8" and "utf-8" words join
        // one run.
        if (!pendingCharset.empty() && !SameCharset(pendingCharset, word.charset))
            flush();
        if (pendingCharset.empty()) {
            pendingCharset = word.charset;
            pendingStart = p;
        }
        pendingBytes += word.bytes;
        // The raw span runs from the first word of the run to the end of the current one, dropped
        // white space included, so a failed conversion restores it unchanged.
        pendingRaw = value.substr(pendingStart, word.end - pendingStart);
        i = word.end;
    }
    flush();
    return out;
}

} // namespace corvane::mailbox

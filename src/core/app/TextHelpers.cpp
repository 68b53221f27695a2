/*
 * Converts, checks and escapes text for the rest of the program. It decodes and encodes UTF-8 by
 * hand, and turns UTF-16LE into UTF-8 through AppendUtf8. It trims, lower-cases, hashes, fills
 * numbered placeholders, and HTML-escapes and percent-encodes text. It reads the system's error
 * messages, falling back to a table text filled with the code. No state is shared between calls.
 */
#include "app/TextHelpers.h"

#include "app/StringTable.h"
#include "app/TextId.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvane::app {

namespace {

// Reads one code point starting at `at`; returns false for malformed, overlong or surrogate sequences.
bool decodeUtf8(std::string_view text, size_t& at, char32_t& codePoint) {
    // Casting to unsigned char keeps comparisons such as `lead < 0x80` correct where plain char is
    // signed.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return false;
    }
    // Checks that enough bytes remain before any continuation byte is read, so a sequence cut off
    // at the end fails instead of reading past the text.
    if (text.size() - at < length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // `minimum` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    // `at` moves only on success, so a caller that stops at the first false never skips bytes.
    at += length;
    return true;
}

// glibc's strerror_r returns the text; the POSIX variant fills the buffer. Both are handled.
[[maybe_unused]] const char* errorTextOf(char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* errorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : "";
}

// On glibc 2.32 or later, strerrordesc_np returns null for an unknown number; elsewhere the text
// is judged by its "Unknown error" prefix.
bool systemKnowsError(int code, const char* text) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    (void)text;
    return ::strerrordesc_np(code) != nullptr;
#else
    (void)code;
    return *text != '\0' && std::strncmp(text, "Unknown error", 13) != 0;
#endif
}

std::string unknownErrorText(int code) {
    // Falls back to a built-in text when the table has no entry for this number.
    std::string format = LoadResString(text::UnknownErrorCode);
    if (format.empty())
        format = "Unknown error code %08x (%d)";
    // The table text is ours, but it is filled by substitution rather than handed to printf as a format.
    char hex[16];
    char decimal[16];
    // The unsigned cast prints negative codes in two's complement, e.g. -1 as "ffffffff".
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(code));
    std::snprintf(decimal, sizeof decimal, "%d", code);
    // Only the first occurrence of each placeholder is replaced; the inserted hex digits hold no
    // '%', so the "%d" search cannot match inside them.
    if (auto at = format.find("%08x"); at != std::string::npos)
        format.replace(at, 4, hex);
    if (auto at = format.find("%d"); at != std::string::npos)
        format.replace(at, 2, decimal);
    return format;
}

} // namespace

bool IsSingleByteText(std::string_view utf8) {
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t codePoint;
        if (!decodeUtf8(utf8, at, codePoint))
            return false;
        // Only U+FF61 to U+FF9F are accepted above 127; any other non-ASCII character, or a
        // decoding failure, makes the result false.
        if (codePoint > 127 && !(codePoint > 0xFF60 && codePoint < 0xFFA0))
            return false;
    }
    return true;
}

std::string FormatHexPadded(unsigned value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", value);
    std::string digits = buffer;
    // A width of zero or less leaves the digits unpadded; longer digits are never cut. Example:
    // 0x1F with width 4 gives "001F".
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string SystemErrorText(int code) {
    char buffer[512] = {};
    // A zero-filled buffer means the POSIX form still yields a terminated text.
    const char* text = errorTextOf(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text || !systemKnowsError(code, text))
        return unknownErrorText(code);
    std::string message = text;
    if (auto end = message.find_first_of("\r\n"); end != std::string::npos)
        message.erase(end);
    return message;
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    // When every byte is in `characters`, the result is an empty view rather than a view into
    // `text`.
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return TrimEnd(text.substr(first), characters);
}

std::string_view TrimEnd(std::string_view text, std::string_view characters) {
    const size_t last = text.find_last_not_of(characters);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::uint64_t Fnv1a64(std::string_view text) {
    // These are the standard 64-bit FNV offset basis and FNV prime; the unsigned char cast keeps
    // bytes at or above 0x80 from sign-extending.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    // Bytes at or above 0x80 fall outside 'A'..'Z', so UTF-8 sequences pass through unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // The replacement U+FFFD then takes the three-byte branch. Example: 0x20AC becomes E2 82 AC.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Since cp is at most 0x10FFFF here, cp>>18 is at most 4, so the lead byte is at most F4.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        // A place index beyond `values`, a non-digit, or the end of text copies the '%' literally.
        // "%10" becomes the first value followed by '0'.
        const size_t place = next >= '1' && next <= '9' ? static_cast<size_t>(next - '1') : values.size();
        if (text[at] == '%' && place < values.size()) {
            out += values.begin()[place];
            // Skips the digit; inserted values are appended to `out` and never scanned again.
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    constexpr char32_t kReplacement = 0xFFFD;
    const std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    std::string out;
    // The input byte count is only a capacity estimate; the output may be longer or shorter.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t u = unit(i);
        // A high surrogate joins only an immediately following low one. Example: D83D DE00 gives
        // 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            // A lone surrogate, high or low, becomes U+FFFD.
            AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
        }
    }
    if (bytes.size() % 2 != 0)
        AppendUtf8(out, kReplacement);
    return out;
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text, std::string_view keep) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        // NUL is always encoded, even when `keep` contains it. Example: a space becomes "%20".
        if (unreserved || (byte != 0 && keep.find(c) != std::string_view::npos)) {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // `i + 2 < size` guarantees both digits exist, so a trailing "%4" stays as it is. Decoded
        // bytes are not rescanned: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace corvane::app

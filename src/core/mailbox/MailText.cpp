/*
 * Provides self-contained text helpers for received mail: white-space trimming, ASCII lower case,
 * Base64 encoding and decoding over one 64-character alphabet, and RFC 2047 decoding built on
 * them. DecodeEncodedWords finds each word with ParseWord. ParseWord decodes the word's text with
 * DecodeQ or DecodeBase64. The bytes of adjacent words in one charset are then handed to the
 * charset service together.
 */
#include "mailbox/MailText.h"

#include "charset/Conversion.h"

#include <array>

namespace corvane::mailbox {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSpace(char c) {
    // Only these six ASCII bytes count as space; no byte of a UTF-8 sequence is ever one of them.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// -1 marks a non-hex character; callers check both digits before combining them into a byte.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string DecodeQ(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool SameCharset(std::string_view a, std::string_view b) {
    return AsciiLower(a) == AsciiLower(b);
}

/// One parsed encoded word.
struct EncodedWord {
    size_t end = 0; ///< just after "?="
    std::string charset;
    std::string bytes;
};

/// Parses the encoded word that starts at `pos` ("=?"); false when it is none.
bool ParseWord(std::string_view s, size_t pos, EncodedWord& word) {
    const size_t q1 = s.find('?', pos + 2);
    // An empty charset, or a missing "?" after the one-letter encoding, rejects the word.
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
    // Any white space inside the charset or the encoded text means this is no word, so the scan
    // goes on after its "=?".
    for (char c : text)
        if (IsSpace(c))
            return false;
    if (auto star = charset.find('*'); star != std::string_view::npos) // RFC 2231 language suffix
        charset = charset.substr(0, star);
    if (encoding == 'B' || encoding == 'b')
        word.bytes = DecodeBase64(text);
    else if (encoding == 'Q' || encoding == 'q')
        word.bytes = DecodeQ(text);
    else
        return false;
    word.charset = std::string(charset);
    word.end = close + 2;
    return true;
}

} // namespace

// The result is a view into `text`, so the string behind it must outlive the view.
std::string_view Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Only A-Z change, so UTF-8 multibyte sequences, whose bytes are all 0x80 or above, pass through
// untouched.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    // Every started group of three bytes gives four characters: 5 bytes reserve (5+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes are packed into 24 bits; missing bytes stay zero and their output
        // places become "=". For "M" (0x4D), v is 0x4D0000, which gives "TQ==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? Alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[v & 63] : '=';
    }
    return out;
}

std::string DecodeBase64(std::string_view text) {
    std::array<int, 256> value;
    // Every byte outside the alphabet maps to -1 and is skipped below, which is how line breaks
    // pass.
    value.fill(-1);
    for (size_t i = 0; i < Alphabet.size(); ++i)
        value[static_cast<unsigned char>(Alphabet[i])] = static_cast<int>(i);
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Decoding ends at the first "=", so nothing after padding is read, even more Base64.
        if (c == '=')
            break;
        const int v = value[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;
        // Each character adds six bits, and a byte is emitted whenever eight are available. For
        // "TQ", 19 and 16 give 1232 over 12 bits; 1232 >> 4 is 77, which is "M". The 2 or 4 bits
        // left at the end are dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    std::string pendingCharset, pendingBytes;
    std::string_view pendingRaw; // the words as they stand, kept when the charset is unknown
    size_t pendingStart = 0;
    // Converts the collected bytes of the current run in one call; on failure the run's original
    // text is copied instead.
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
        if (!ParseWord(value, p, word)) {
            flush();
            out.append(value.substr(i, p + 2 - i));
            i = p + 2;
            continue;
        }
        const std::string_view between = value.substr(i, p - i);
        const bool onlySpace = Trim(between).empty();
        // White space between words is dropped only while a run is pending. White space before a
        // first word, and any other text, ends the run and is copied.
        if (!(onlySpace && !pendingCharset.empty())) {
            flush();
            out.append(between);
        }
        // A word in a different charset ends the current run, because bytes of two charsets cannot
        // be converted together.
        if (!pendingCharset.empty() && !SameCharset(pendingCharset, word.charset))
            flush();
        if (pendingCharset.empty()) {
            pendingCharset = word.charset;
            pendingStart = p;
        }
        pendingBytes += word.bytes;
        // The raw span covers every word of the run and the white space dropped between them.
        pendingRaw = value.substr(pendingStart, word.end - pendingStart);
        i = word.end;
    }
    flush();
    return out;
}

} // namespace corvane::mailbox

/*
 * The codec packs each three input bytes into 24 bits and writes four six-bit characters. The
 * bytes that do not fill a last group come out as a group padded with "=". EncodedBase64Size
 * predicts the exact length, including line feeds, so EncodeBase64 can allocate once and
 * EncodeBase64To can write into a caller's buffer. DecodeBase64 runs the other way through the
 * kValues table, which is built at compile time from the alphabet, and emits a byte whenever eight
 * bits have gathered.
 */
#include "app/Base64.h"

#include <algorithm>
#include <array>

namespace corvane::app {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupCharacters = 4;
constexpr int kBitsPerCharacter = 6;
constexpr unsigned kCharacterMask = 63;

/// The value of each byte in the alphabet, -1 for the others.
constexpr std::array<int, 256> kValues = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return values;
}();

unsigned ByteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

/// Writes the four characters of each whole group of three bytes in `bytes`; returns the end.
char* EncodeGroups(std::string_view bytes, char* out) {
    for (std::size_t i = 0; i + kGroupBytes <= bytes.size(); i += kGroupBytes) {
        // Example: "Man" is 0x4D 0x61 0x6E, packed to 0x4D616E, whose six-bit slices 19, 22, 5, 46
        // give "TWFu".
        const unsigned v = ByteAt(bytes, i) << 16 | ByteAt(bytes, i + 1) << 8 | ByteAt(bytes, i + 2);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & kCharacterMask];
        *out++ = kAlphabet[(v >> 6) & kCharacterMask];
        *out++ = kAlphabet[v & kCharacterMask];
    }
    return out;
}

} // namespace

std::size_t EncodedBase64Size(std::size_t size, std::size_t lineLength) {
    // Each started group of three bytes costs four characters, plus one LF per started line. For
    // example, 5 bytes give (5+2)/3*4 = 8 characters, and with a line length of 76 that is 8 +
    // (8+75)/76 = 9. Zero bytes give 0 either way.
    const std::size_t characters = (size + kGroupBytes - 1) / kGroupBytes * kGroupCharacters;
    if (lineLength == 0)
        return characters;
    return characters + (characters + lineLength - 1) / lineLength;
}

std::size_t EncodeBase64To(std::string_view bytes, char* out, std::size_t lineLength) {
    char* const start = out;
    const std::size_t fullGroups = bytes.size() / kGroupBytes;
    // With a line length of 76 this is 19 groups per line. Without lines, all groups go out in a
    // single pass. At least one group is written per line even when lineLength is under 4.
    const std::size_t groupsPerLine =
        lineLength == 0 ? fullGroups : std::max<std::size_t>(1, lineLength / kGroupCharacters);
    std::size_t column = 0; // characters on the line being written
    for (std::size_t group = 0; group < fullGroups;) {
        const std::size_t count = std::min(groupsPerLine, fullGroups - group);
        out = EncodeGroups(bytes.substr(group * kGroupBytes, count * kGroupBytes), out);
        group += count;
        column = count * kGroupCharacters;
        // Only a full line gets its LF here. A shorter last line, including one that ends with the
        // padded group, gets its LF at the end, once `column` shows that something is on it.
        if (lineLength != 0 && count == groupsPerLine) {
            *out++ = '\n';
            column = 0;
        }
    }
    if (const std::size_t i = fullGroups * kGroupBytes; i < bytes.size()) {
        // The tail holds one or two bytes. For example, "M" becomes 0x4D0000, written as "TQ==",
        // and "Ma" becomes "TWE=".
        const bool two = i + 1 < bytes.size();
        const unsigned v = ByteAt(bytes, i) << 16 | (two ? ByteAt(bytes, i + 1) << 8 : 0u);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & kCharacterMask];
        *out++ = two ? kAlphabet[(v >> 6) & kCharacterMask] : '=';
        *out++ = '=';
        column += kGroupCharacters;
    }
    if (lineLength != 0 && column > 0)
        *out++ = '\n';
    return static_cast<std::size_t>(out - start);
}

std::string EncodeBase64(std::string_view bytes, std::size_t lineLength) {
    // The string is sized by the prediction and then cut to the count actually written.
    std::string out(EncodedBase64Size(bytes.size(), lineLength), '\0');
    out.resize(EncodeBase64To(bytes, out.data(), lineLength));
    return out;
}

std::string DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / kGroupCharacters * kGroupBytes);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Anything after the first "=" is ignored, even more base64.
        if (c == '=')
            break;
        const int v = kValues[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;
        buffer = (buffer << kBitsPerCharacter) | static_cast<unsigned>(v);
        bits += kBitsPerCharacter;
        // As soon as eight bits have gathered, the top eight are emitted and the rest are kept.
        // Fewer than eight left at the end are dropped; for example, "TQ" yields 12 bits, giving
        // "M" with 4 bits discarded. Old high bits shifted out of `buffer` are never read, because
        // of the 0xFF mask.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace corvane::app

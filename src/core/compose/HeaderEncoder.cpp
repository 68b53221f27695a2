/*
 * Turns UTF-8 header values into 7-bit lines. Flatten first turns control characters into blanks.
 * Printable ASCII is then kept as plain pieces or quoted phrases, and anything else becomes
 * encoded words whose bytes come from EncodeMailText. LineFolder assembles each line, breaking
 * before a piece that starts with a blank once the line would pass column 78. encodedWords splits
 * the text at character boundaries and encodes each chunk on its own, so every word decodes by
 * itself.
 */
#include "compose/HeaderEncoder.h"

#include "app/Base64.h"

#include <cstring>

namespace corvane::compose {

namespace {

constexpr size_t FoldColumn = 78;
/// Longest encoded word we write: "Subject: " plus one word stays within 76 columns.
constexpr size_t MaxWordLength = 66;
/// Longest run without blanks that we still write as plain text (a line may not exceed 998 octets).
constexpr size_t MaxPlainRun = 900;

/// CR LF, CR, LF, tabs and the other control characters each become one blank.
std::string Flatten(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lone CR still becomes a blank below, so a line break written as CR LF, CR or LF turns
        // a, break, b into "a b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF: the LF gives the blank
        out += (c < 0x20 || c == 0x7F) ? ' ' : text[i];
    }
    return out;
}

bool IsPrintableAscii(std::string_view text) {
    // Whatever char's signedness, bytes above 0x7F fail one of the two tests, so any non-ASCII
    // byte returns false.
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

size_t LongestRunWithoutBlank(std::string_view text) {
    size_t longest = 0;
    size_t run = 0;
    for (const char c : text) {
        // Example: "ab cde" gives 3.
        run = c == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

bool IsAtext(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

/// Characters written as themselves in Q-encoded text (RFC 2047 5(3), the strictest rule, which also
/// holds for unstructured text).
bool IsQSafe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

size_t QLength(std::string_view bytes) {
    size_t length = 0;
    for (const char c : bytes)
        length += (IsQSafe(static_cast<unsigned char>(c)) || c == ' ') ? 1 : 3;
    return length;
}

std::string QEncode(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '_';
        } else if (IsQSafe(u)) {
            out += c;
        } else {
            out += '=';
            out += Hex[u >> 4];
            out += Hex[u & 0x0F];
        }
    }
    return out;
}

/// Byte offsets where UTF-8 characters start (a stray byte counts as a character), plus the end.
std::vector<size_t> CharacterStarts(std::string_view utf8) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Continuation bytes (10xxxxxx) start no character, except at offset 0. Example: "a"
        // followed by the two bytes of "é" gives 0, 1, 3.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 || starts.empty())
            starts.push_back(i);
    }
    starts.push_back(utf8.size());
    return starts;
}

/// Builds one folded header line: pieces that start with a blank may move to a continuation line.
class LineFolder {
public:
    explicit LineFolder(std::string_view name) {
        m_out.append(name).append(":");
        m_column = m_out.size();
        // A fold needs the column to be past the colon plus one blank, so the first piece after
        // the name never moves to a line of its own. A piece longer than the room left is written
        // whole, so a line can still pass column 78.
        m_minimum = m_column + 1;
    }
    void add(std::string_view piece) {
        if (!piece.empty() && piece.front() == ' ' && m_column > m_minimum &&
            m_column + piece.size() > FoldColumn) {
            m_out += "\r\n";
            m_column = 0;
        }
        m_out.append(piece);
        m_column += piece.size();
    }
    std::string finish() { return m_out + "\r\n"; }

private:
    std::string m_out;
    size_t m_column = 0;
    size_t m_minimum = 0;
};

} // namespace

HeaderEncoder::HeaderEncoder(int charsetRow) : m_row(charsetRow) {
    // Encoding empty text yields just the charset label and whether the encoding is stateful,
    // which every later word needs.
    const CharsetText probe = EncodeMailText({}, charsetRow);
    m_label = probe.charset;
    m_stateful = probe.stateful;
}

std::vector<std::string> HeaderEncoder::encodedWords(std::string_view utf8) const {
    const CharsetText whole = EncodeMailText(utf8, m_row);
    // One choice for all words: stateful encodings always take B, and the others take whichever
    // form encodes the whole text shorter.
    const bool useB = m_stateful || app::EncodedBase64Size(whole.bytes.size()) < QLength(whole.bytes);
    // Example: a five-letter label gives an overhead of 12, which leaves 54 encoded characters per
    // word.
    const size_t overhead = m_label.size() + 7; // "=?" label "?X?" ... "?="
    // At least 4, one base64 quantum, even for a label too long for the limit.
    const size_t budget = MaxWordLength > overhead + 4 ? MaxWordLength - overhead : 4;
    auto encodedLength = [&](std::string_view bytes) {
        return useB ? app::EncodedBase64Size(bytes.size()) : QLength(bytes);
    };

    const std::vector<size_t> starts = CharacterStarts(utf8);
    const size_t characters = starts.size() - 1;
    std::vector<std::string> words;
    size_t first = 0;
    while (first < characters) {
        auto bytesOf = [&](size_t count) {
            return EncodeMailText(utf8.substr(starts[first], starts[first + count] - starts[first]), m_row)
                .bytes;
        };
        // The most characters whose encoding fits the budget (at least one).
        size_t count = characters - first;
        // The first chunk reuses the whole encoding; later chunks are encoded from their own
        // characters, so each word's bytes stand alone.
        std::string bytes = first == 0 ? whole.bytes : bytesOf(count);
        if (encodedLength(bytes) > budget) {
            size_t low = 1;
            // The full count is already known to be too long, so the search covers 1..count-1. It
            // relies on the encoded length growing with the count. If even one character is too
            // long, it is used anyway, so the loop always advances.
            size_t high = count - 1;
            std::string best = bytesOf(1);
            count = 1;
            while (low <= high) {
                const size_t middle = low + (high - low) / 2;
                std::string candidate = bytesOf(middle);
                if (encodedLength(candidate) <= budget) {
                    count = middle;
                    best = std::move(candidate);
                    low = middle + 1;
                } else {
                    high = middle - 1;
                }
            }
            bytes = std::move(best);
        }
        words.push_back("=?" + m_label + (useB ? "?B?" : "?Q?") +
                        (useB ? app::EncodeBase64(bytes) : QEncode(bytes)) + "?=");
        first += count;
    }
    return words;
}

std::vector<std::string> HeaderEncoder::phraseTokens(std::string_view utf8) const {
    const std::string name = Flatten(utf8);
    // An empty or all-blank name gives no tokens, and addresses then writes the bare address.
    if (name.find_first_not_of(' ') == std::string::npos)
        return {};
    // Text containing "=?" is encoded, so a reader cannot take it for an encoded word.
    if (IsPrintableAscii(name) && name.find("=?") == std::string::npos) {
        bool atoms = name.front() != ' ' && name.back() != ' ' && name.find("  ") == std::string::npos;
        for (const char c : name)
            atoms = atoms && (c == ' ' || IsAtext(c));
        // Atoms are split at single blanks so each one may fold; otherwise the name becomes one
        // quoted string with quotes and backslashes escaped.
        if (atoms) {
            std::vector<std::string> tokens;
            size_t start = 0;
            while (start < name.size()) {
                const size_t end = std::min(name.find(' ', start), name.size());
                tokens.push_back(name.substr(start, end - start));
                start = end + 1;
            }
            return tokens;
        }
        std::string quoted = "\"";
        for (const char c : name) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return {quoted + "\""};
    }
    return encodedWords(name);
}

std::string HeaderEncoder::text(std::string_view name, std::string_view utf8) const {
    const std::string value = Flatten(utf8);
    LineFolder line(name);
    if (value.empty())
        return line.finish();
    // A run over 900 octets cannot be folded as plain text, so such a value goes to encoded words,
    // which can be split.
    if (IsPrintableAscii(value) && value.find("=?") == std::string::npos &&
        LongestRunWithoutBlank(value) <= MaxPlainRun) {
        // Pieces start at a run of blanks, so a fold keeps every blank of the text.
        line.add(" ");
        size_t start = 0;
        while (start < value.size()) {
            // Each piece is a run of blanks plus the word after it: for "a  b" the pieces are "a"
            // and "  b", and a fold before the second keeps both blanks.
            size_t end = value.find_first_not_of(' ', start);
            end = end == std::string::npos ? value.size() : value.find(' ', end);
            if (end == std::string::npos)
                end = value.size();
            line.add(std::string_view(value).substr(start, end - start));
            start = end;
        }
        return line.finish();
    }
    // Each word carries its leading blank, so folds fall between words.
    for (const std::string& word : encodedWords(value))
        line.add(" " + word);
    return line.finish();
}

std::string HeaderEncoder::addresses(std::string_view name, const std::vector<MailAddress>& list) const {
    if (list.empty())
        return {};
    LineFolder line(name);
    for (size_t i = 0; i < list.size(); ++i) {
        // Example: name Ann Lee with address a@x, followed by a second mailbox, gives "To: Ann Lee
        // <a@x>," and then the second.
        const std::string separator = i + 1 < list.size() ? "," : "";
        const std::vector<std::string> phrase = phraseTokens(list[i].name);
        const std::string address = Flatten(list[i].address);
        for (const std::string& token : phrase)
            line.add(" " + token);
        line.add(phrase.empty() ? " " + address + separator : " <" + address + ">" + separator);
    }
    return line.finish();
}

// Not folded, so a long value stays on one line.
std::string HeaderEncoder::plain(std::string_view name, std::string_view ascii) {
    std::string line(name);
    line.append(": ").append(Flatten(ascii)).append("\r\n");
    return line;
}

} // namespace corvane::compose

#include "compose/CharsetText.h"

#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "charset/Utf8Text.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace corvane::compose {

namespace {

using charset::SkipAscii;

const charset::CharsetRow& RowOf(int charsetRow) {
    const auto& rows = charset::CharsetTable();
    if (charsetRow < 0 || charsetRow >= charset::CharsetCount)
        charsetRow = 0;
    return rows[static_cast<size_t>(charsetRow)];
}

/// A MIME token (RFC 2045): printable ASCII without blanks and without the special characters.
bool IsMimeToken(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~' || std::strchr("()<>@,;:\\\"/[]?=", c) != nullptr)
            return false;
    }
    return true;
}

/// The registered name of a Windows code page that a fallback conversion used.
std::string LabelOfCodePage(int codePage, const std::string& iconvName) {
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "ks_c_5601-1987";
    case 950:
        return "Big5";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + std::to_string(codePage);
        return iconvName;
    }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string LabelFor(const charset::CharsetRow& row, const charset::EncodedText& encoded) {
    if (encoded.fellBack)
        return LabelOfCodePage(row.windowsCodePage, encoded.iconvName);
    // "hz-gb2312" is registered as "HZ-GB-2312", the name the converter reports.
    if (IsMimeToken(row.mimeName) && !StartsWithNoCase(row.mimeName, "hz"))
        return std::string(row.mimeName);
    return encoded.iconvName;
}

/// ASCII gaps at least this long are copied rather than converted (a call of the converter costs about
/// as much as converting a hundred bytes).
constexpr size_t CopiedGap = 128;

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

/// The converter `row`'s text goes through, as converting an empty text reports it: the same for the
/// whole process, found out once for each row when it is first used.
const charset::EncodedText& ConverterLabel(const charset::CharsetRow& row) {
    static std::array<std::once_flag, charset::CharsetCount> found;
    static std::array<charset::EncodedText, charset::CharsetCount> labels;
    const auto index = static_cast<size_t>(&row - charset::CharsetTable().data());
    std::call_once(found[index],
                   [&] { labels[index] = charset::EncodeText({}, row.mimeName, row.windowsCodePage); });
    return labels[index];
}

/// The first position at or after `pos` that holds an ASCII byte (the size when there is none).
size_t SkipNonAscii(std::string_view text, size_t pos) {
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        if ((word & 0x8080808080808080ULL) != 0x8080808080808080ULL)
            break;
    }
    while (pos < text.size() && !IsAscii(text[pos]))
        ++pos;
    return pos;
}

/// Converts long text piece by piece: runs of ASCII are the same bytes in every stateless set of the
/// table, so only the pieces around non-ASCII characters go through the converter. Besides the copying
/// this saves, a character the set cannot hold is far cheaper to replace in a short piece. Pieces seen
/// before are taken from `memo` when there is one.
std::string EncodePieces(std::string_view utf8, const charset::CharsetRow& row, TextPieceMemo* memo) {
    std::unique_lock<std::mutex> held;
    if (memo != nullptr)
        held = memo->hold();
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 4);
    size_t pos = 0;
    size_t start = SkipAscii(utf8, 0);
    for (;;) {
        bytes.append(utf8.data() + pos, start - pos);
        if (start == utf8.size())
            break;
        // The piece ends where a long enough ASCII gap (or the text) begins.
        size_t end = start;
        size_t next = start;
        for (;;) {
            end = SkipNonAscii(utf8, next);
            next = SkipAscii(utf8, end);
            if (next == utf8.size() || next - end >= CopiedGap)
                break;
        }
        const std::string_view piece = utf8.substr(start, end - start);
        if (memo != nullptr)
            bytes += memo->convert(held, piece, row);
        else
            bytes += charset::EncodeText(piece, row.mimeName, row.windowsCodePage).bytes;
        pos = end;
        start = next;
    }
    return bytes;
}

} // namespace

CharsetText EncodeMailText(std::string_view utf8, int charsetRow, TextPieceMemo* pieces) {
    const auto& row = RowOf(charsetRow);
    CharsetText text;
    charset::EncodedText encoded;
    // ISO-2022 shifts and HZ doubles "~": those sets are converted whole.
    const bool stateful = StartsWithNoCase(row.mimeName, "iso-2022") || StartsWithNoCase(row.mimeName, "hz");
    // Long text, and text without a non-ASCII character, goes piece by piece; short text whole, as its
    // pieces would rarely repeat. UTF-8 is copied whole.
    const bool unicode = row.windowsCodePage == charset::Utf8CodePage;
    if (!stateful && !unicode && (utf8.size() >= 256 || SkipAscii(utf8, 0) == utf8.size())) {
        text.bytes = EncodePieces(utf8, row, pieces);
        encoded = ConverterLabel(row);
    } else {
        encoded = charset::EncodeText(utf8, row.mimeName, row.windowsCodePage);
        text.bytes = std::move(encoded.bytes);
    }
    text.charset = LabelFor(row, encoded);
    text.stateful = stateful;
    return text;
}

} // namespace corvane::compose

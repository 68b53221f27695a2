#include "charset/Conversion.h"

#include "charset/CharsetTable.h"
#include "charset/HalfWidthKatakana.h"
#include "charset/HzGb2312.h"
#include "charset/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <utility>

namespace corvane::charset {

namespace {

constexpr std::string_view Utf8 = "UTF-8";
constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view HzName = "HZ-GB-2312";

/// Owns one iconv conversion descriptor.
class IconvHandle {
public:
    IconvHandle() = default;
    IconvHandle(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (valid())
            iconv_close(m_cd);
    }
    IconvHandle(IconvHandle&& other) noexcept : m_cd(std::exchange(other.m_cd, Invalid())) {}
    IconvHandle& operator=(IconvHandle&& other) noexcept {
        std::swap(m_cd, other.m_cd);
        return *this;
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    [[nodiscard]] bool valid() const { return m_cd != Invalid(); }
    [[nodiscard]] iconv_t get() const { return m_cd; }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_cd = Invalid();
};

/// A descriptor for to <- from, cached per thread (a descriptor carries shift state and must not be used
/// by two threads at once). Null when iconv does not know one of the names.
iconv_t Converter(std::string_view to, std::string_view from) {
    thread_local std::map<std::string, IconvHandle, std::less<>> cache;
    std::string key;
    key.reserve(to.size() + from.size() + 1);
    key.append(to).append(1, '\n').append(from);
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    IconvHandle handle{std::string(to), std::string(from)};
    if (!handle.valid())
        return nullptr;
    if (cache.size() >= 64) // names may come from received mail: keep the cache bounded
        cache.clear();
    return cache.emplace(std::move(key), std::move(handle)).first->second.get();
}

/// Length of the UTF-8 sequence at the start of `s`, or 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    size_t len = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4;
    else
        return 0;
    if (s.size() < len)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0;
    }
    return len;
}

/// How many bytes a character that cannot be converted takes: a valid sequence whole, a malformed one
/// as its lead byte with the continuation bytes that follow it (one "?" for a truncated character).
size_t Utf8SkipLength(std::string_view s) {
    if (const size_t len = Utf8SequenceLength(s); len != 0)
        return len;
    const auto lead = static_cast<unsigned char>(s[0]);
    const size_t expected = lead >= 0xF0 && lead <= 0xF4   ? 4
                            : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xC2 && lead <= 0xDF ? 2
                                                           : 1;
    size_t skip = 1;
    while (skip < expected && skip < s.size() && (static_cast<unsigned char>(s[skip]) & 0xC0) == 0x80)
        ++skip;
    return skip;
}

/// Runs `input` through `cd` (reset first), appending to `out`. Encoding (from UTF-8): a character the
/// target cannot hold, or a malformed input sequence, becomes "?" written through the same descriptor
/// so a stateful target (ISO-2022) shifts back correctly. Decoding (to UTF-8): an undefined byte
/// becomes U+FFFD. Returns how many characters (or bytes) were replaced.
size_t Run(iconv_t cd, std::string_view input, bool encoding, std::string& out) {
    size_t replaced = 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(input.size() * 4 + 16, '\0');
    auto* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    auto flush = [&](char* outStart, char* outPtr) {
        out.append(outStart, static_cast<size_t>(outPtr - outStart));
    };

    auto convert = [&](char** src, size_t* srcLeft) -> int {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, src, srcLeft, &outPtr, &outLeft);
        const int err = rc == static_cast<size_t>(-1) ? errno : 0;
        flush(buffer.data(), outPtr);
        return err;
    };

    while (inLeft > 0) {
        const int err = convert(&in, &inLeft);
        if (err == 0 || err == E2BIG)
            continue;
        if (err != EILSEQ && err != EINVAL)
            break; // cannot happen with a valid descriptor; keep what was converted
        ++replaced;
        if (encoding) {
            const size_t skip = Utf8SkipLength(std::string_view(in, inLeft));
            in += skip;
            inLeft -= skip;
            char question[] = "?";
            char* q = question;
            size_t qLeft = 1;
            if (convert(&q, &qLeft) != 0 || qLeft != 0)
                out += '?';
        } else {
            ++in;
            --inLeft;
            out += Replacement;
        }
    }
    // Return a stateful encoding to its initial state.
    for (;;) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        flush(buffer.data(), outPtr);
        if (rc != static_cast<size_t>(-1) || errno != E2BIG)
            break;
    }
    return replaced;
}

/// UTF-8 to `iconvName`; `replaced` (when given) counts the characters that became "?".
std::optional<std::string> EncodeWith(std::string_view utf8, std::string_view iconvName,
                                      size_t* replaced = nullptr) {
    iconv_t cd = Converter(iconvName, Utf8);
    if (cd == nullptr)
        return std::nullopt;
    std::string out;
    out.reserve(utf8.size() + 8);
    const size_t count = Run(cd, utf8, true, out);
    if (replaced != nullptr)
        *replaced = count;
    return out;
}

std::optional<std::string> DecodeWith(std::string_view bytes, std::string_view iconvName) {
    iconv_t cd = Converter(Utf8, iconvName);
    if (cd == nullptr)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() * 2);
    Run(cd, bytes, false, out);
    return out;
}

/// The table row whose MIME name is `name` (not a row number); -1 when none.
int TableRowOfName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return -1;
    return CharsetRowByName(name);
}

/// The iconv names of the table's MIME names where iconv spells them differently; empty: iconv's own.
std::string_view IconvNameOfTableName(std::string_view mimeName) {
    switch (TableRowOfName(mimeName)) {
    case 0:
        return "CP932"; // glibc's SHIFT_JIS reads 0x5C and 0x7E as yen and overline and lacks the NEC rows
    case 8:
        return "GBK"; // "gbk/gb2312": the superset GBK covers both names
    case 10:
        return HzName;
    default:
        return {};
    }
}

/// Names that received mail uses and glibc does not know (or knows for a smaller set than is sent).
std::string_view IconvNameOfReceivedName(std::string_view mimeName) {
    static constexpr std::pair<std::string_view, std::string_view> aliases[] = {
        {"ks_c_5601-1987", "CP949"}, {"x-sjis", "CP932"},
        {"x-euc-jp", "EUC-JP"},      {"x-gbk", "GBK"},
        {"gb2312", "GBK"},           {"unicode-1-1-utf-7", "UTF-7"},
    };
    for (const auto& [name, iconvName] : aliases) {
        if (name.size() == mimeName.size() &&
            std::equal(name.begin(), name.end(), mimeName.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return iconvName;
    }
    return {};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsUtf8Name(std::string_view name) {
    return EqualsNoCase(name, "UTF-8") || EqualsNoCase(name, "UTF8");
}

/// True for a name we may hand to iconv: printable ASCII without the "//" option syntax of glibc.
bool IsPlainCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~' || c == '/')
            return false;
    }
    return true;
}

} // namespace

std::string IconvNameOfCodePage(int codePage) {
    switch (codePage) {
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return "CP" + std::to_string(codePage);
    case 65001:
        return std::string(Utf8);
    default:
        return {};
    }
}

std::string ToCodePage(std::string_view utf8, int codePage) {
    const std::string name = IconvNameOfCodePage(codePage);
    if (name.empty())
        return {};
    return EncodeWith(utf8, name).value_or(std::string());
}

std::string FromCodePage(std::string_view bytes, int codePage) {
    const std::string name = IconvNameOfCodePage(codePage);
    if (name.empty())
        return {};
    return DecodeWith(bytes, name).value_or(std::string());
}

std::string ThroughCodePage(std::string_view utf8, int codePage) {
    return FromCodePage(ToCodePage(utf8, codePage), codePage);
}

EncodedText EncodeText(std::string_view utf8, std::string_view mimeName, int fallbackCodePage) {
    EncodedText result;
    const std::string_view mapped = IconvNameOfTableName(mimeName);
    if (mapped == HzName) {
        if (auto gb = EncodeWith(utf8, "GB2312", &result.replaced)) {
            result.bytes = EucCnToHz(*gb);
            result.iconvName = std::string(HzName);
            return result;
        }
    } else if (!mapped.empty() || IsPlainCharsetName(mimeName)) {
        const std::string name(mapped.empty() ? mimeName : mapped);
        if (IsUtf8Name(name)) {
            // Nothing to convert: well-formed text is copied, malformed bytes become "?".
            result.iconvName = std::string(Utf8);
            if (IsValidUtf8(utf8))
                result.bytes = utf8;
            else
                result.bytes = EncodeWith(utf8, Utf8, &result.replaced).value_or(std::string());
            return result;
        }
        // ISO-2022-JP has no half-width katakana: they travel as their full-width forms.
        const bool widenKana = EqualsNoCase(name, "iso-2022-jp") && HasHalfWidthKatakana(utf8);
        if (auto bytes = EncodeWith(widenKana ? std::string_view(FullWidthKatakana(utf8)) : utf8, name,
                                    &result.replaced)) {
            result.bytes = std::move(*bytes);
            result.iconvName = name;
            return result;
        }
    }
    result.fellBack = true;
    result.iconvName = IconvNameOfCodePage(fallbackCodePage);
    if (result.iconvName.empty())
        return result; // an unknown code page converts nothing, as the narrow conversions do
    result.bytes = EncodeWith(utf8, result.iconvName, &result.replaced).value_or(std::string());
    return result;
}

std::optional<std::string> DecodeText(std::string_view bytes, std::string_view mimeName) {
    const std::string_view mapped = IconvNameOfTableName(mimeName);
    if (mapped == HzName)
        return DecodeWith(HzToEucCn(bytes), "GB2312");
    if (!mapped.empty())
        return DecodeWith(bytes, mapped);
    if (const std::string_view alias = IconvNameOfReceivedName(mimeName); !alias.empty())
        return DecodeWith(bytes, alias);
    if (IsPlainCharsetName(mimeName)) {
        if (auto text = DecodeWith(bytes, mimeName))
            return text;
    }
    // A name of our own table that iconv does not know: read it as it was sent, in the row's code page.
    if (const int row = TableRowOfName(mimeName); row >= 0)
        return FromCodePage(bytes, CharsetTable()[static_cast<size_t>(row)].windowsCodePage);
    return std::nullopt;
}

} // namespace corvane::charset

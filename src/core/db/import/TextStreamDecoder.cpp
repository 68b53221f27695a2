#include "db/import/TextStreamDecoder.h"

#include "charset/Conversion.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace corvane::db {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

/// The result of looking at the UTF-8 sequence at the start of some bytes.
struct Utf8Sequence {
    enum Kind { Valid, Invalid, Incomplete } kind;
    std::size_t length; ///< bytes of the sequence (Valid) or of its longest valid beginning (Invalid)
};

Utf8Sequence ScanUtf8(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80)
        return {Utf8Sequence::Valid, 1};
    std::size_t need = 0;
    unsigned char low = 0x80; // the allowed range of the second byte (no overlongs, surrogates, > U+10FFFF)
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {Utf8Sequence::Invalid, 1};
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size())
            return {Utf8Sequence::Incomplete, i};
        const auto c = static_cast<unsigned char>(s[i]);
        const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!ok)
            return {Utf8Sequence::Invalid, i};
    }
    return {Utf8Sequence::Valid, need};
}

/// Walks `bytes` as UTF-8, appending valid text and U+FFFD for each invalid piece to `out` (when given).
/// Returns the number of bytes consumed: a sequence cut off at the end stays unconsumed unless `last`.
/// `valid` is cleared when an invalid sequence was met.
std::size_t WalkUtf8(std::string_view bytes, bool last, std::string* out, bool& valid) {
    std::size_t i = 0;
    std::size_t runStart = 0;
    auto flushRun = [&] {
        if (out)
            out->append(bytes.substr(runStart, i - runStart));
    };
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(bytes.substr(i));
        if (seq.kind == Utf8Sequence::Valid) {
            i += seq.length;
            continue;
        }
        if (seq.kind == Utf8Sequence::Incomplete && !last) {
            flushRun();
            return i;
        }
        flushRun();
        valid = false;
        if (out)
            out->append(Replacement);
        i += seq.length;
        runStart = i;
    }
    flushRun();
    return i;
}

} // namespace

TextStreamDecoder::Bom TextStreamDecoder::DetectBom(std::string_view head) {
    if (head.substr(0, 3) == Utf8Bom)
        return {Encoding::Utf8, 3, true};
    if (head.substr(0, 2) == "\xFF\xFE")
        return {Encoding::Utf16Le, 2, true};
    if (head.substr(0, 2) == "\xFE\xFF")
        return {Encoding::Utf16Be, 2, true};
    // UTF-7 encodes the mark itself ("+/v8", "+/v9", "+/v+", "+/v/"): it is decoded with the text and
    // dropped afterwards, since skipping the three bytes would leave a stray character in the first cell.
    if (head.substr(0, 3) == "+/v")
        return {Encoding::Utf7, 0, true};
    return {};
}

bool TextStreamDecoder::Utf8Check::feed(std::string_view bytes, bool last) {
    bool valid = true;
    std::string_view input = bytes;
    std::string joined;
    if (!m_pending.empty()) {
        joined = m_pending;
        joined.append(bytes);
        input = joined;
    }
    const std::size_t used = WalkUtf8(input, last, nullptr, valid);
    m_pending.assign(input.substr(used));
    return valid;
}

TextStreamDecoder::TextStreamDecoder(Encoding encoding, int codePage)
    : m_encoding(encoding), m_codePage(codePage) {
    if (m_encoding == Encoding::CodePage && charset::IconvNameOfCodePage(codePage).empty())
        m_codePage = 1252;
    const char* from = nullptr;
    if (encoding == Encoding::Utf16Le)
        from = "UTF-16LE";
    else if (encoding == Encoding::Utf16Be)
        from = "UTF-16BE";
    else if (encoding == Encoding::Utf7)
        from = "UTF-7";
    if (from) {
        iconv_t cd = iconv_open("UTF-8", from);
        m_iconv = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    }
}

TextStreamDecoder::~TextStreamDecoder() {
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

void TextStreamDecoder::decode(std::string_view bytes, bool last, std::string& out) {
    const std::size_t start = out.size();
    switch (m_encoding) {
    case Encoding::Utf8:
        decodeUtf8(bytes, last, out);
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
    case Encoding::Utf7:
        decodeIconv(bytes, last, out);
        break;
    case Encoding::CodePage:
        decodeCodePage(bytes, last, out);
        break;
    }
    if (m_atStart && out.size() > start) {
        m_atStart = false;
        if (std::string_view(out).substr(start, 3) == Utf8Bom)
            out.erase(start, 3);
    }
}

void TextStreamDecoder::decodeUtf8(std::string_view bytes, bool last, std::string& out) {
    bool valid = true;
    std::string input = std::move(m_pending);
    m_pending.clear();
    input.append(bytes);
    const std::size_t used = WalkUtf8(input, last, &out, valid);
    m_pending.assign(input, used);
}

void TextStreamDecoder::decodeCodePage(std::string_view bytes, bool last, std::string& out) {
    std::string input = std::move(m_pending);
    m_pending.clear();
    input.append(bytes);
    std::size_t cut = input.size();
    if (!last) {
        // A byte below 0x40 is never the second byte of a double-byte character, so a character starts
        // right after it: keep what follows the last such byte for the next piece.
        std::size_t i = input.size();
        while (i > 0 && static_cast<unsigned char>(input[i - 1]) >= 0x40)
            --i;
        if (i == 0) {
            m_pending.swap(input); // no safe place to cut yet
            return;
        }
        cut = i;
    }
    m_pending.assign(input, cut);
    out.append(charset::FromCodePage(std::string_view(input).substr(0, cut), m_codePage));
}

void TextStreamDecoder::decodeIconv(std::string_view bytes, bool last, std::string& out) {
    std::string input = std::move(m_pending);
    m_pending.clear();
    input.append(bytes);
    if (!m_iconv) {
        out.append(Replacement);
        return;
    }
    auto cd = static_cast<iconv_t>(m_iconv);
    const std::size_t badStep = m_encoding == Encoding::Utf7 ? 1 : 2;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int err = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (err == 0 || err == E2BIG)
            continue;
        if (err == EINVAL && !last) {
            m_pending.assign(in, inLeft); // a character continues in the next piece
            return;
        }
        // An invalid or cut-off sequence: mark it and go on from the initial state.
        out.append(Replacement);
        const std::size_t skip = std::min(badStep, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (last) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }
}

} // namespace corvane::db

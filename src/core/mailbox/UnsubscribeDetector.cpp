/*
 * Decides whether a raw subject holds the unsubscribe keyword by encoding the keyword the way the
 * subject's first encoded word is encoded, instead of decoding the subject. SubjectCharset reads
 * that charset, EncodeKeyword builds the matching encoded words, and HoldsUnsubscribeKeyword runs
 * a case-insensitive substring test.
 */
#include "mailbox/UnsubscribeDetector.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "charset/Conversion.h"

namespace corvane::mailbox {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string SubjectCharset(std::string_view rawSubject) {
    if (rawSubject.substr(0, 2) != "=?")
        return {};
    // For "=?ISO-8859-1?B?..." the charset is "ISO-8859-1". "=?" without a further '?' gives
    // empty, and the keyword is then compared unencoded.
    const size_t q = rawSubject.find('?', 2);
    if (q == std::string_view::npos)
        return {};
    return std::string(rawSubject.substr(2, q - 2));
}

std::string EncodeKeyword(std::string_view keyword, std::string_view charsetName) {
    const bool utf8 = app::AsciiLower(charsetName) == "utf-8";
    std::string out;
    size_t pos = 0;
    // Each piece keeps its trailing blanks: "stop mail" becomes "stop " and "mail", so two encoded
    // words.
    while (pos < keyword.size()) {
        size_t end = pos;
        while (end < keyword.size() && !IsBlank(keyword[end]))
            ++end;
        while (end < keyword.size() && IsBlank(keyword[end]))
            ++end;
        const std::string_view piece = keyword.substr(pos, end - pos);
        std::string bytes;
        if (utf8) {
            bytes = std::string(piece);
        } else {
            auto encoded = charset::EncodeText(piece, charsetName, 65001);
            // An empty iconvName means the charset service knew no such charset, and the keyword's
            // own bytes are used.
            bytes = encoded.iconvName.empty() ? std::string(piece) : std::move(encoded.bytes);
        }
        // Words are joined by a fold (CR LF and a blank), so a multi-word keyword matches only a
        // subject folded the same way.
        if (!out.empty())
            out += "\r\n ";
        out += "=?" + std::string(charsetName) + "?B?" + app::EncodeBase64(bytes) + "?=";
        pos = end;
    }
    return out;
}

bool HoldsUnsubscribeKeyword(std::string_view rawSubject, std::string_view keyword) {
    // Without a keyword every subject would match and every sender would be unsubscribed.
    if (keyword.empty())
        return false;
    std::string wanted(keyword);
    if (const std::string charset = SubjectCharset(rawSubject); !charset.empty())
        wanted = EncodeKeyword(keyword, charset);
    return app::AsciiLower(rawSubject).find(app::AsciiLower(wanted)) != std::string::npos;
}

} // namespace corvane::mailbox

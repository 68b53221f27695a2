/*
 * Converts between EUC-CN and HZ byte by byte. Each direction keeps one flag that tells whether it
 * is inside a "~{" … "~}" GB2312 run: EucCnToHz clears the high bits of each GB2312 byte pair and
 * opens or closes runs as needed, and HzToEucCn sets them again and drops the escapes.
 */
#include "charset/HzGb2312.h"

namespace corvane::charset {

namespace {

bool IsGbByte(unsigned char c) {
    return c >= 0xA1 && c <= 0xFE;
}
bool IsHzByte(unsigned char c) {
    return c >= 0x21 && c <= 0x7E;
}

} // namespace

std::string EucCnToHz(std::string_view eucCn) {
    std::string out;
    out.reserve(eucCn.size() + eucCn.size() / 4 + 4);
    bool gbMode = false;
    for (size_t i = 0; i < eucCn.size(); ++i) {
        const auto c = static_cast<unsigned char>(eucCn[i]);
        // Both bytes must be in A1..FE, e.g. B0 A1 becomes "~{" 30 21; a lone high byte becomes
        // "?" below.
        if (IsGbByte(c) && i + 1 < eucCn.size() && IsGbByte(static_cast<unsigned char>(eucCn[i + 1]))) {
            if (!gbMode) {
                out += "~{";
                gbMode = true;
            }
            out += static_cast<char>(c & 0x7F);
            out += static_cast<char>(static_cast<unsigned char>(eucCn[i + 1]) & 0x7F);
            ++i;
            continue;
        }
        // Any other byte closes the run first, so "~" and line feeds are always written in ASCII
        // mode.
        if (gbMode) {
            out += "~}";
            gbMode = false;
        }
        if (c == '~')
            out += "~~";
        else if (c >= 0x80)
            out += '?';
        else
            out += static_cast<char>(c);
    }
    if (gbMode)
        out += "~}";
    return out;
}

std::string HzToEucCn(std::string_view hz) {
    std::string out;
    out.reserve(hz.size());
    bool gbMode = false;
    for (size_t i = 0; i < hz.size(); ++i) {
        const char c = hz[i];
        const char next = i + 1 < hz.size() ? hz[i + 1] : '\0';
        // Outside a run only "~~", "~{" and "~" plus line feed are escapes, inside a run only
        // "~}"; a "~" before anything else is copied as it is.
        if (c == '~' && !gbMode && next == '~') {
            out += '~';
            ++i;
        } else if (c == '~' && !gbMode && next == '{') {
            gbMode = true;
            ++i;
        } else if (c == '~' && !gbMode && next == '\n') {
            ++i;
        } else if (c == '~' && gbMode && next == '}') {
            gbMode = false;
            ++i;
        } else if (gbMode && (c == '\n' || c == '\r')) {
            gbMode = false;
            out += c;
        } else if (gbMode && IsHzByte(static_cast<unsigned char>(c)) &&
                   IsHzByte(static_cast<unsigned char>(next))) {
            out += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
            out += static_cast<char>(static_cast<unsigned char>(next) | 0x80);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace corvane::charset

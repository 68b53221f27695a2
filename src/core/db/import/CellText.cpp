/*
 * Turns spreadsheet cell values into the text the import stores. Numbers become whole-number text
 * and date serials become ISO-style date and time text. A number format code or built-in format id
 * is classified as a DateKind, and text with "_xHHHH_" escapes becomes plain UTF-8.
 * ReadNumberFormats relies on the two DateKindOf functions, and DateCellText takes the DateKind
 * and 1904 flag found there.
 */
#include "db/import/CellText.h"

#include "app/TextHelpers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace corvane::db {

std::string WorksheetTextTooLarge(const std::string& file) {
    // Shifting right by 20 gives whole MiB, rounded down.
    return "The worksheet is too large to import: " + file + " (more than " +
           std::to_string(MaxWorksheetTextBytes >> 20) + " MiB of text)";
}

std::string NumberCellText(double value) {
    if (!std::isfinite(value))
        return {};
    // The first call only measures; the second writes, with size + 1 covering the terminator
    // std::string keeps. "%1.0f" rounds the fraction away: 3.7 gives "4", and -0.3 gives "-0",
    // which becomes "0" below.
    const int length = std::snprintf(nullptr, 0, "%1.0f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%1.0f", value);
    if (text == "-0")
        text = "0";
    return text;
}

namespace {

/// The civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day) {
    // Worked example: days 0, that is 1970-01-01, gives era 4, doe 135080, yoe 369, doy 306 and mp
    // 10, so day 1 and month 1. mp counts months from March, so January and February take year =
    // 369 + 1600 + 1 = 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

/// The UTF-16 unit of an "_xHHHH_" escape at the start of `s`, or -1.
long EscapedUnit(std::string_view s) {
    // Needs "_x" or "_X", four characters, then "_" at index 6; for example, "_x0041_" gives 0x41.
    if (s.size() < 7 || s[0] != '_' || (s[1] != 'x' && s[1] != 'X') || s[6] != '_')
        return -1;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(s.data() + 2, s.data() + 6, value, 16);
    // from_chars must use all four characters as hex digits, so "_x00G1_" gives -1.
    return ec == std::errc() && end == s.data() + 6 ? static_cast<long>(value) : -1;
}

} // namespace

std::string DateCellText(double serial, DateKind kind, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0 || kind == DateKind::None)
        return {};
    // The serial is rounded to whole seconds: 1.5 gives 129600 s, so day 1 and 43200 s. A fraction
    // near 1 can carry into the next day.
    long long totalSeconds = std::llround(serial * 86400.0);
    long long days = totalSeconds / 86400;
    const long long seconds = totalSeconds % 86400;
    // Day 0 of the 1900 system is 1899-12-31, and its day 60 is the 29 February 1900 that never was;
    // from day 61 on the days count from 1899-12-30. The 1904 system counts from 1904-01-01.
    long long unixDays;
    if (date1904)
        unixDays = days - 24107;
    else
        unixDays = days - (days < 61 ? 25568 : 25569);
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(unixDays, year, month, day);
    // The civil calendar has no 1900-02-29, so serial 60 is given it by hand.
    if (!date1904 && days == 60) {
        month = 2;
        day = 29;
    }
    char buffer[40];
    const int h = static_cast<int>(seconds / 3600);
    const int m = static_cast<int>(seconds / 60 % 60);
    const int s = static_cast<int>(seconds % 60);
    switch (kind) {
    case DateKind::Date:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
        break;
    case DateKind::Time:
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, h, m, s);
        break;
    }
    return buffer;
}

DateKind DateKindOfFormatCode(std::string_view code) {
    bool date = false;
    bool time = false;
    bool month = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (c == ';') {
            break; // the first section is the one for positive numbers
        } else if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // A quoted literal is skipped whole; an unclosed quote ends the scan.
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // These characters take the next one as literal, so "\d" does not count as a date.
            ++i;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            const std::string_view inner =
                code.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
            // Only brackets holding nothing but h, m and s, like "[h]" or "[mm]", mark time; other
            // bracketed parts are skipped.
            if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos)
                time = true;
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            // An m after h or s counts as minutes, as in "h:mm". In "mm:ss" the m comes first and
            // sets month, but s then sets time, so the result is Time.
            if (time)
                continue; // minutes after hours
            month = true;
        } else if (c == 'a' && (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm" ||
                                code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p")) {
            time = true;
            // Skips past "AM/PM" or "A/P", and the loop's ++i then steps beyond its last
            // character.
            i += code[i + 1] == '/' ? 2 : 4;
        }
    }
    // A month without any time part, as in "mmm", means a date.
    if (month && !time)
        date = true;
    if (date && time)
        return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

DateKind DateKindOfBuiltInFormat(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    return id == 22 ? DateKind::DateTime : DateKind::None;
}

void AppendUnescaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t us = text.find('_', i);
        if (us == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, us - i));
        i = us;
        // A "_" that does not start a valid escape is copied as is, and scanning resumes after it.
        long unit = EscapedUnit(text.substr(i));
        if (unit < 0) {
            out += '_';
            ++i;
            continue;
        }
        i += 7;
        // A high-surrogate escape joins an immediately following low one: "_xD83D__xDE00_" gives
        // U+1F600. An unpaired half becomes U+FFFD, and an escape after an unpaired high one is
        // decoded on the next pass.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = EscapedUnit(text.substr(i));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 7;
                app::AppendUtf8(out, 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) +
                                         (static_cast<unsigned long>(low) - 0xDC00));
                continue;
            }
            unit = 0xFFFD;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        app::AppendUtf8(out, static_cast<unsigned long>(unit));
    }
}

} // namespace corvane::db

/*
 * Replaces merge tags in mail text with one record's values: its fields, the formatted current
 * date, or the automatic texts. MailMerge keeps the field table, the records, its own copy of the
 * automatic texts, a date format already passed through the mail code page, and a clock. MergeText
 * inserts values unchanged; MergeHtml and MergeUrl pass each value through an encoder first. Tag
 * positions are handled in order from 1 to PositionCount, and each replaces every occurrence of
 * its tag in the text left by the earlier positions.
 */
#include "merge/MailMerge.h"

#include "app/TextHelpers.h"
#include "charset/Conversion.h"
#include "merge/TextCase.h"

#include <chrono>

namespace corvane::merge {

namespace {

/// Conversions that accept the "#" flag of the date-format list meaning "no leading zero".
bool IsNumericConversion(char c) {
    switch (c) {
    case 'd':
    case 'm':
    case 'y':
    case 'Y':
    case 'H':
    case 'I':
    case 'M':
    case 'S':
    case 'j':
    case 'U':
    case 'W':
        return true;
    default:
        return false;
    }
}

/// Rewrites "%#x" for the C library: "%-x" for numbers, plain "%x" otherwise.
std::string PortableFormat(std::string_view format) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        out += format[i];
        // A '%' at the very end is copied alone and nothing follows it.
        if (format[i] != '%' || i + 1 >= format.size())
            continue;
        // "%%" is copied whole and its second '%' skipped, so "%%#d" stays literal text.
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (format[i + 1] == '#' && i + 2 < format.size()) {
            if (IsNumericConversion(format[i + 2]))
                out += '-';
            ++i;
        }
    }
    return out;
}

} // namespace

std::tm CurrentLocalTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r is the POSIX reentrant form and fills `local` in place.
    localtime_r(&now, &local);
    return local;
}

std::string FormatMergeDate(std::string_view format, const std::tm& time) {
    // A leading blank tells a real empty result apart from a buffer that was too small.
    const std::string pattern = " " + PortableFormat(format.empty() ? std::string_view("%Y-%m-%d") : format);
    // std::strftime returns 0 when the buffer is too small. Because of the leading blank, a result
    // that fits is never 0 long. The buffer grows fourfold up to eight times, and the result is
    // empty after that.
    std::string buffer(pattern.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const size_t n = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &time);
        if (n > 0)
            return buffer.substr(1, n - 1);
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

MailMerge::MailMerge(MergeFieldTable fields, const MergeRecordSet& records,
                     std::span<const mail::AutomaticText> automaticTexts, DateSetting date,
                     LocalTimeSource clock)
    : m_fields(std::move(fields)), m_records(records),
      m_automaticTexts(automaticTexts.begin(), automaticTexts.end()),
      m_dateFormat(date.mailCodePage == 0 ? date.format
                                          : charset::ThroughCodePage(date.format, date.mailCodePage)),
      m_clock(clock ? std::move(clock) : LocalTimeSource(CurrentLocalTime)) {}

std::string MailMerge::DateValue() const {
    return FormatMergeDate(m_dateFormat, m_clock());
}

std::string MailMerge::AutomaticTextValue(int k, std::size_t record) const {
    if (k < 0 || static_cast<size_t>(k) >= m_automaticTexts.size())
        return {};
    const mail::AutomaticText& entry = m_automaticTexts[static_cast<size_t>(k)];
    if (!entry.conditional)
        return entry.text;
    const int position = m_fields.FieldPositionByCaption(entry.fieldName);
    // A field name matching no caption makes the automatic text empty, whatever its condition.
    if (position == 0)
        return {};
    // Both sides are lower-cased with LowerUtf8, so the comparison ignores case. An unknown
    // condition leaves match false and gives empty text.
    const std::string value = LowerUtf8(m_records.Field(record, position));
    const std::string compare = LowerUtf8(entry.compareText);
    bool match = false;
    switch (entry.condition) {
    case mail::AutomaticText::Match:
        match = value == compare;
        break;
    case mail::AutomaticText::Include:
        match = value.find(compare) != std::string::npos;
        break;
    case mail::AutomaticText::DontInclude:
        match = value.find(compare) == std::string::npos;
        break;
    default:
        break;
    }
    return match ? entry.text : std::string();
}

std::string MailMerge::FieldValue(int position, std::size_t record) const {
    if (position >= 1 && position <= RecordFieldCount)
        return std::string(m_records.Field(record, position));
    // Positions after the record fields: the date, then the automatic texts, with
    // FirstAutomaticTextPosition mapping to text 0.
    if (position == DatePosition)
        return DateValue();
    if (position >= FirstAutomaticTextPosition && position <= PositionCount)
        return AutomaticTextValue(position - FirstAutomaticTextPosition, record);
    return {};
}

std::string MailMerge::MergeText(std::string_view text, std::size_t record) const {
    std::string current(text);
    std::string next;
    // Later positions search text that already holds earlier values, so a later tag inside an
    // inserted value is also replaced. An earlier tag inside a later value stays as written.
    for (int p = 1; p <= PositionCount; ++p) {
        const std::string& tag = m_fields.Tag(p);
        size_t found = current.find(tag);
        if (found == std::string::npos)
            continue;
        // The search goes on behind each inserted value, so only the rest of the original text is
        // searched: building the result in one sweep gives the same text as replacing in place.
        next.clear();
        size_t from = 0;
        while (found != std::string::npos) {
            next.append(current, from, found - from);
            // With no records every tag is removed. FieldValue runs once for each occurrence, so
            // the date is read again each time.
            if (!m_records.Empty())
                next += FieldValue(p, record);
            from = found + tag.size();
            found = current.find(tag, from);
        }
        next.append(current, from, std::string::npos);
        current.swap(next);
    }
    return current;
}

std::string MailMerge::MergeHtml(std::string_view html, std::size_t record) const {
    // A value is text: markup in it shows as written and never becomes part of the page.
    return MergeEncoded(html, record, [](std::string_view value) { return app::EscapeHtml(value); });
}

std::string MailMerge::MergeUrl(std::string_view url, std::size_t record) const {
    // Each value is percent-encoded before it goes into the URL.
    return MergeEncoded(url, record, [](std::string_view value) { return app::PercentEncode(value); });
}

std::string MailMerge::MergeEncoded(std::string_view text, std::size_t record,
                                    std::string (*encode)(std::string_view)) const {
    std::string current(text);
    std::string next;
    for (int p = 1; p <= PositionCount; ++p) {
        const std::string& tag = m_fields.Tag(p);
        size_t found = current.find(tag);
        if (found == std::string::npos)
            continue;
        // The value is looked up and encoded once per tag, and reused for every occurrence.
        const std::string value = m_records.Empty() ? std::string() : encode(FieldValue(p, record));
        next.clear();
        size_t from = 0;
        while (found != std::string::npos) {
            next.append(current, from, found - from);
            next += value;
            from = found + tag.size();
            found = current.find(tag, from);
        }
        next.append(current, from, std::string::npos);
        current.swap(next);
    }
    return current;
}

} // namespace corvane::merge

#pragma once
// Replaces the merge tags of a mail's texts by the values of one record.

#include "mail/AutomaticText.h"
#include "merge/MergeFieldTable.h"
#include "merge/MergeRecordSet.h"

#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::merge {

/// Supplies the current local date and time; tests inject a fixed one.
using LocalTimeSource = std::function<std::tm()>;

/// The current local date and time of the system clock.
[[nodiscard]] std::tm CurrentLocalTime();

/// `time` formatted with strftime conversions, with the "#" flag of the date-format list understood
/// ("%#d" is the day without a leading zero). An empty format means "%Y-%m-%d".
[[nodiscard]] std::string FormatMergeDate(std::string_view format, const std::tm& time);

/// What the date position reads: the "DateFormat" setting (UTF-8, as stored) and the Windows code page
/// of the mail character set, through which the format passes as it does when the mail is sent
/// (0: no conversion).
struct DateSetting {
    std::string format;
    int mailCodePage = 0;
};

/// The merge of one transmission or preview. Keeps its own copies of the captions, the automatic texts
/// and the date setting; the record set is only referenced and must outlive this object unchanged.
/// All operations are const and may run on any thread.
class MailMerge {
public:
    MailMerge(MergeFieldTable fields, const MergeRecordSet& records,
              std::span<const mail::AutomaticText> automaticTexts, DateSetting date,
              LocalTimeSource clock = CurrentLocalTime);

    /// The value of position 1 to 24 for record `record`: the field text, the date formatted now, or the
    /// automatic text (conditional ones only when the record's field satisfies the condition). Empty for
    /// other positions; a record index outside the set reads as a record of empty fields.
    [[nodiscard]] std::string FieldValue(int position, std::size_t record) const;

    /// `text` with every tag replaced, positions 1 to 24 in turn: a value inserted for one position is
    /// searched for the tags of later positions, never for its own or earlier ones. With an empty record
    /// set every tag is removed.
    [[nodiscard]] std::string MergeText(std::string_view text, std::size_t record) const;

    /// `html` with every tag of each position replaced by that position's value (taken once per
    /// position). With an empty record set every tag is removed. Values are inserted as HTML text: "&", "<",
    /// ">" and quotes become character references (app::EscapeHtml).
    [[nodiscard]] std::string MergeHtml(std::string_view html, std::size_t record) const;

    /// `url` with every tag of each position replaced by that position's value percent-encoded (UTF-8
    /// bytes; letters, digits and "-._~" stay), so that a value can neither end the address nor add a
    /// parameter to it. With an empty record set every tag is removed.
    [[nodiscard]] std::string MergeUrl(std::string_view url, std::size_t record) const;

    /// True when `text` contains the tag of any of the 24 positions.
    [[nodiscard]] bool HasMergeTag(std::string_view text) const { return m_fields.HasMergeTag(text); }

    [[nodiscard]] const MergeFieldTable& Fields() const { return m_fields; }

private:
    /// `text` with each position's tags replaced by `encode` of its value, taken once per position.
    [[nodiscard]] std::string MergeEncoded(std::string_view text, std::size_t record,
                                           std::string (*encode)(std::string_view)) const;
    [[nodiscard]] std::string AutomaticTextValue(int k, std::size_t record) const;
    [[nodiscard]] std::string DateValue() const;

    MergeFieldTable m_fields;
    const MergeRecordSet& m_records;
    std::vector<mail::AutomaticText> m_automaticTexts;
    std::string m_dateFormat;
    LocalTimeSource m_clock;
};

} // namespace corvane::merge

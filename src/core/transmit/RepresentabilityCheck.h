#pragma once
// The check before a run (and a preview): which characters of the mail's texts and the records' merged
// values the chosen character set cannot hold, so that no character is replaced without the user knowing.

#include "merge/MailMerge.h"
#include "merge/MergeRecordSet.h"
#include "transmit/SendRequest.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::transmit {

/// Where a lost character stands.
enum class LossPlace { SenderName, Subject, ReplyTo, TextBody, HtmlBody, MergedValue };

/// One text that loses characters.
struct LossExample {
    std::optional<std::size_t> record; ///< index in the record set; none for the mail's own texts
    LossPlace place = LossPlace::Subject;
    int position = 0; ///< merge position (1 to 24) of a merged value
    std::string text; ///< the text around its first lost character
};

/// What the check found.
struct LossReport {
    std::size_t mails = 0;         ///< mails of the run (records, or 1 without merge tags)
    std::size_t mailsAffected = 0; ///< mails that would lose a character (all when a text of the mail does)
    std::string lostCharacters;    ///< each character lost, once, in the order found (UTF-8)
    std::vector<LossExample> examples; ///< the first places, the mail's own texts first
    [[nodiscard]] bool lossless() const { return lostCharacters.empty(); }
};

/// How many examples the check keeps by default.
inline constexpr std::size_t DefaultLossExamples = 5;

/// Checks `request`'s texts as typed (not yet narrowed) in its character set: the sender name and subject
/// through the row's code page and charset, Reply-To, the text body and the HTML document (read from the
/// request's preview folder) through the charset, and in database mode the values of `records` that the
/// texts' merge tags insert, through the charset. Each character is converted once; the rest is a scan.
[[nodiscard]] LossReport RepresentabilityCheck(const SendRequest& request, const merge::MailMerge& merge,
                                               const merge::MergeRecordSet& records,
                                               std::size_t maxExamples = DefaultLossExamples);

/// The report as lines for a person: the summary, then one line per example (texts of the string table).
[[nodiscard]] std::vector<std::string> LossReportLines(const LossReport& report, const SendRequest& request);

} // namespace corvane::transmit

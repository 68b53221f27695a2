#pragma once
// Recognises a returned (bounced) mail by its subject and takes the failed recipient addresses out of
// it: the sender and X-Failed-Recipients headers first, then the text of the report itself.

#include "mailbox/MailMessage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::mailbox {

/// What one message gave.
struct BounceFindings {
    bool recognised = false; ///< the subject holds one of the phrases
    bool retrieved = false;  ///< the whole message was read
    /// The candidate addresses of this message in the order found (sender, X-Failed-Recipients, then
    /// those of the report text), without empty ones and without repeats. Some are not addresses at all
    /// (fragments of the report); they are looked up and change nothing.
    std::vector<std::string> candidates;
    /// At least one candidate is an address of the database: the message may be deleted.
    bool knownAddress = false;
};

/// Holds the subject phrases (owned copy). Stateless otherwise; Examine may run on any thread.
class BounceDetector {
public:
    explicit BounceDetector(std::vector<std::string> phrases);

    /// True when one of the phrases occurs in `subject` (decoded), letter case ignored.
    [[nodiscard]] bool IsReturnedMail(std::string_view subject) const;

    /// Examines one message from its header (TOP n 0). For a returned mail whose sender and
    /// X-Failed-Recipients are not in the database, `retrieve` is called for the whole message (an empty
    /// text when that failed) and the report is searched. `addressExists` asks the database.
    [[nodiscard]] BounceFindings Examine(const MailMessage& header,
                                         const std::function<std::string()>& retrieve,
                                         const std::function<bool(const std::string&)>& addressExists) const;

private:
    std::vector<std::string> m_lowerPhrases;
};

/// The MIME boundary of a multipart Content-Type value, quotes and apostrophes removed from both ends;
/// empty when the value names no multipart type or no boundary. The boundary ends at the next ";" (or
/// blank) when it is not quoted.
[[nodiscard]] std::string BoundaryOf(std::string_view contentType);

/// The text to search in a retrieved returned mail: the body of its first MIME part when `boundary` is
/// set and the part is found, else the whole body; Base64 decoded when the part (or message) says so.
[[nodiscard]] std::string ReportText(const MailMessage& message, const std::string& boundary);

/// The line scan: after a line announcing failed addresses ("... following addresses had permanent
/// fatal errors", "rejected address"), the first line holding an address; lower case. Nothing when no
/// line announces one or no address follows.
[[nodiscard]] std::optional<std::string> ScanLinesForAddress(std::string_view text);

/// The address test of the line scan: the address in `text` when it looks like one.
[[nodiscard]] std::optional<std::string> AddressIn(std::string_view text);

/// The report search: for each recipient prefix ("Final-Recipient:", "to:", "<", "@", ...) the rest of
/// the line of its first occurrence, as an address form; the non-empty ones in prefix order (repeats
/// included). Text from "original mail" on is left out.
[[nodiscard]] std::vector<std::string> SearchReport(std::string_view text);

} // namespace corvane::mailbox

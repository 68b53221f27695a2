#pragma once
// The rules of the Transmission dialog: which records a send goes to, which groups it offers, and how the
// "contains" text moves the choice.

#include "db/GroupStore.h"
#include "transmit/LoadSendRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::transmit {

/// What the Transmission dialog hands back on OK.
struct TransmissionChoice {
    SelectionMode mode = SelectionMode::All; ///< all on opening
    std::string groupName;                   ///< mode Group: the group chosen in the list
    std::string contains;                    ///< mode Contains: the text, as typed
    bool useTimer = false;                   ///< "Send using Timer"; cleared each time the dialog opens
    bool minimize = false;                   ///< "Minimize Corvane window when sending"
};

/// What `choice` sends to, as the confirmation before a run names it: "all addresses in the database",
/// "the selected addresses", "the addresses not yet sent to", "group \"Press\"" or "the addresses
/// containing \"example\"".
[[nodiscard]] std::string ChoiceDescription(const TransmissionChoice& choice);

/// The one question before a real run: "Send 1,234 mails to group \"Press\" through
/// smtp.example.com:587?" (`count` with thousands separators, "1 mail" for one).
[[nodiscard]] std::string SendConfirmationText(std::int64_t count, const TransmissionChoice& choice,
                                               const std::string& server, int port);

/// The question before a run whose recipient line names its addresses (no merge tag): one mail to them,
/// "Send 1 mail to a@example.com, b@example.com through smtp.example.com:587?".
[[nodiscard]] std::string SendConfirmationText(const std::string& recipientLine, const std::string& server,
                                               int port);

/// `count` with a comma between each group of three digits ("1,234,567").
[[nodiscard]] std::string GroupedNumber(std::int64_t count);

/// The groups a send can go to, in the database's order: every group except Unsubscribe and Bounced,
/// whose members are never sent to.
[[nodiscard]] std::vector<std::string> SendGroupNames(const std::vector<db::GroupInfo>& groups);

/// The choice after the "contains" text became `text`: a text checks "Send only to addresses containing"
/// (clearing the other four); an empty text checks "Send to all addresses in database" again. Otherwise
/// the mode stays `current`.
[[nodiscard]] SelectionMode ModeAfterContainsEdited(const std::string& text, SelectionMode current);

} // namespace corvane::transmit

#pragma once
// The rules of the Transmission dialog: which records a send goes to, which groups it offers, and how the
// "contains" text moves the choice.

#include "db/GroupStore.h"
#include "transmit/LoadSendRecords.h"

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

/// The groups a send can go to, in the database's order: every group except Unsubscribe and Bounced,
/// whose members are never sent to.
[[nodiscard]] std::vector<std::string> SendGroupNames(const std::vector<db::GroupInfo>& groups);

/// The choice after the "contains" text became `text`: a text checks "Send only to addresses containing"
/// (clearing the other four); an empty text checks "Send to all addresses in database" again. Otherwise
/// the mode stays `current`.
[[nodiscard]] SelectionMode ModeAfterContainsEdited(const std::string& text, SelectionMode current);

} // namespace corvane::transmit

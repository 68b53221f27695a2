#pragma once
// Which records a transmission sends to: the Transmission dialog's choice as a query value.

#include <string>

namespace corvane::db {

/// The Transmission dialog's modes.
enum class SendSelectionMode { All = 0, Selected = 1, Unsent = 2, Group = 3, Contains = 4 };

/// Every record, the selected ones, the ones not sent yet (unsent or failed), the members of the group
/// named `groupName`, or those whose address contains `text` ("%" and "_" in it act as wildcards).
/// Members of the Unsubscribe and Bounced groups are always left out.
struct SendSelection {
    SendSelectionMode mode = SendSelectionMode::All;
    std::string groupName;
    std::string text;

    /// The WHERE clause; `groupId` is the id of the group named groupName (-1 when there is none). With
    /// mode Contains the clause has one parameter: bind likeParameter() to it.
    [[nodiscard]] std::string whereClause(int groupId) const;
    [[nodiscard]] bool hasParameter() const { return mode == SendSelectionMode::Contains; }
    /// The LIKE pattern of mode Contains: the text goes in as a parameter, so a quote in it can neither
    /// break nor change the query.
    [[nodiscard]] std::string likeParameter() const { return "%" + text + "%"; }
};

} // namespace corvane::db

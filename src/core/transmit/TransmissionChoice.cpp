/*
 * Pure rules of the Transmission dialog: the groups a send may go to (Unsubscribe and Bounced
 * dropped), a description of the chosen selection, the confirmation question with a grouped count,
 * and the mode after the "contains" text changes.
 */
#include "transmit/TransmissionChoice.h"

#include "db/Record.h"

namespace corvane::transmit {

std::vector<std::string> SendGroupNames(const std::vector<db::GroupInfo>& groups) {
    std::vector<std::string> names;
    for (const db::GroupInfo& group : groups)
        if (group.id != db::UnsubscribeGroupId && group.id != db::BouncedGroupId)
            names.push_back(group.name);
    return names;
}

std::string ChoiceDescription(const TransmissionChoice& choice) {
    switch (choice.mode) {
    case SelectionMode::All:
        return "all addresses in the database";
    case SelectionMode::Selected:
        return "the selected addresses";
    case SelectionMode::Unsent:
        return "the addresses not yet sent to";
    case SelectionMode::Group:
        // The group name and the contains text are quoted as they are; a quote inside them is not
        // escaped.
        return "group \"" + choice.groupName + "\"";
    case SelectionMode::Contains:
        return "the addresses containing \"" + choice.contains + "\"";
    }
    // Returned only for a value outside the five listed modes.
    return {};
}

std::string GroupedNumber(std::int64_t count) {
    const bool negative = count < 0;
    std::string digits = std::to_string(negative ? -count : count);
    // Commas go in from the right so earlier positions stay valid, for example 1234567: at 4 gives
    // "1234,567", at 1 gives "1,234,567", then -2 ends. A signed index lets it drop to zero or
    // below; the minus sign is added afterwards so it is never grouped.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return negative ? "-" + digits : digits;
}

namespace {

/// "Send <mails> to <whom> through <server>:<port>?"
std::string SendQuestion(const std::string& mails, const std::string& whom, const std::string& server,
                         int port) {
    return "Send " + mails + " to " + whom + " through " + server + ":" + std::to_string(port) + "?";
}

} // namespace

std::string SendConfirmationText(std::int64_t count, const TransmissionChoice& choice,
                                 const std::string& server, int port) {
    // Only 1 is singular: 0 gives "0 mails".
    return SendQuestion(count == 1 ? "1 mail" : GroupedNumber(count) + " mails", ChoiceDescription(choice),
                        server, port);
}

std::string SendConfirmationText(const std::string& recipientLine, const std::string& server, int port) {
    return SendQuestion("1 mail", recipientLine, server, port);
}

SelectionMode ModeAfterContainsEdited(const std::string& text, SelectionMode current) {
    if (!text.empty())
        return SelectionMode::Contains;
    // An empty text moves only Contains back to All; any other mode is kept.
    return current == SelectionMode::Contains ? SelectionMode::All : current;
}

} // namespace corvane::transmit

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

SelectionMode ModeAfterContainsEdited(const std::string& text, SelectionMode current) {
    if (!text.empty())
        return SelectionMode::Contains;
    return current == SelectionMode::Contains ? SelectionMode::All : current;
}

} // namespace corvane::transmit

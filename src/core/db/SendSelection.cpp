#include "db/SendSelection.h"

#include "db/Record.h"

namespace corvane::db {

std::string SendSelection::whereClause(int groupId) const {
    std::string condition;
    switch (mode) {
    case SendSelectionMode::All:
        break;
    case SendSelectionMode::Selected:
        condition = "WHERE SENDING=1";
        break;
    case SendSelectionMode::Unsent:
        // "Not yet sent" means not delivered: a failed mail (2) is sent again with the unsent (0).
        condition = "WHERE SENDED<>1";
        break;
    case SendSelectionMode::Group:
        condition =
            "WHERE ID in(select (IDMAIL) from GROUP_MAIL where IDGROUP=" + std::to_string(groupId) + ")";
        break;
    case SendSelectionMode::Contains:
        condition = "WHERE ADDRESS LIKE ?";
        break;
    }
    condition += condition.empty() ? "where " : " and ";
    condition += NotInSpecialGroups() + " ";
    return condition;
}

} // namespace corvane::db

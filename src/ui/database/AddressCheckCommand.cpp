/*
 * Finds the first invalid address in the field of a column, makes it the current cell through the
 * optional callback and names the problem in a box.
 */
#include "database/AddressCheckCommand.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "database/DatabaseMessages.h"
#include "db/AddressCheck.h"
#include "db/DbError.h"
#include "db/TDbData.h"

namespace corvane::ui {

std::optional<db::CellPosition> CheckAddresses(QWidget* parent, db::TDbData& data, int column,
                                               const ShowCell& showCell) {
    const std::optional<int> field = FieldOfColumnOrRefuse(parent, column, app::text::CheckAddressesCaption);
    if (!field)
        return std::nullopt;
    std::optional<db::InvalidAddress> invalid;
    try {
        // An empty view skips the check and leaves invalid empty, so the "no invalid addresses"
        // box is shown.
        if (data.View().count() > 0)
            invalid = db::CheckAddresses(data, *field);
    } catch (const db::DbError& error) {
        ShowDatabaseError(parent, error);
        return std::nullopt;
    }
    if (!invalid) {
        MessageBox::inform(parent, app::text::CheckAddressesCaption, app::text::NoInvalidAddresses);
        return std::nullopt;
    }
    // The cell pairs the view row of the invalid record with the editor column, not with the field
    // number.
    const db::CellPosition cell{invalid->position, column};
    if (showCell)
        showCell(cell);
    MessageBox::inform(parent, app::text::CheckAddressesCaption, db::AddressProblemText(invalid->problem));
    return cell;
}

} // namespace corvane::ui

/*
 * Both cleanup commands share RunOnField. It maps the column to a field or refuses, runs the
 * database work under a wait cursor, then reports completion and returns the count the work gives.
 */
#include "database/CleanupCommands.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "database/DatabaseMessages.h"
#include "db/AddressCheck.h"
#include "db/DbError.h"
#include "db/Duplicates.h"
#include "db/TDbData.h"

#include <QGuiApplication>

#include <functional>

namespace corvane::ui {

namespace {

/// Runs `work` on `field` of `column` with the wait cursor, then shows `doneText` under `captionId`.
std::int64_t RunOnField(QWidget* parent, db::TDbData& data, int column, int captionId, int doneText,
                        const std::function<std::int64_t(db::TDbData&, int)>& work) {
    const std::optional<int> field = FieldOfColumnOrRefuse(parent, column, captionId);
    if (!field)
        return 0;
    // Stays 0 when the column has no field or the work throws.
    std::int64_t deleted = 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        deleted = work(data, *field);
    } catch (const db::DbError& error) {
        // The cursor is restored before the error box, so the box does not appear under the wait
        // cursor.
        QGuiApplication::restoreOverrideCursor();
        data.Refresh(); // show what the statements that succeeded left
        ShowDatabaseError(parent, error);
        return 0;
    }
    QGuiApplication::restoreOverrideCursor();
    MessageBox::inform(parent, captionId, doneText);
    return deleted;
}

} // namespace

std::int64_t DeleteAllDuplicates(QWidget* parent, db::TDbData& data, int column) {
    // db::DeleteDuplicates and db::DeleteInvalidAddresses are passed as the work, each called with
    // the data and the field number.
    return RunOnField(parent, data, column, app::text::DeleteDuplicatesCaption, app::text::DuplicatesDeleted,
                      db::DeleteDuplicates);
}

std::int64_t DeleteAllInvalidAddresses(QWidget* parent, db::TDbData& data, int column) {
    return RunOnField(parent, data, column, app::text::DeleteInvalidAddressesCaption,
                      app::text::InvalidAddressesDeleted, db::DeleteInvalidAddresses);
}

} // namespace corvane::ui

/*
 * Shows the database editor's shared message boxes, all under the editor caption: errors with the
 * critical icon, information, failures of the database engine, and the refusal of a column that
 * gives no field.
 */
#include "database/DatabaseMessages.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "db/Cleansing.h"
#include "db/DbError.h"

namespace corvane::ui {

// Built through ask with Ok as the only and default button, so that the Critical icon can be set.
void ShowEditorError(QWidget* parent, int textId) {
    (void)MessageBox::ask(parent, UiText(app::text::EditorCaption), UiText(textId), QMessageBox::Ok,
                          QMessageBox::Ok, QMessageBox::Critical);
}

void ShowEditorInfo(QWidget* parent, int textId) {
    MessageBox::inform(parent, app::text::EditorCaption, textId);
}

void ShowDatabaseError(QWidget* parent, const db::DbError& error) {
    MessageBox::warn(parent, UiText(app::text::EditorCaption), ToQ(error.what()));
}

// Returns the lookup unchanged, so callers test the optional; the message appears only when it is
// empty.
std::optional<int> FieldOfColumnOrRefuse(QWidget* parent, int column, int captionId) {
    const std::optional<int> field = db::FieldOfEditorColumn(column);
    if (!field)
        MessageBox::inform(parent, captionId, app::text::SelectInputField);
    return field;
}

} // namespace corvane::ui

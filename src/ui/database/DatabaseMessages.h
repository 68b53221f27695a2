#pragma once
// The message boxes that the database editor's dialogs share: its caption, the error icon, the refusal of
// a column that holds no field, and a database failure.

#include <optional>

class QWidget;

namespace corvane::db {
class DbError;
}

namespace corvane::ui {

/// Text `textId` with the error icon under the editor's caption (text 229).
void ShowEditorError(QWidget* parent, int textId);

/// Text `textId` with the information icon under the editor's caption (text 229).
void ShowEditorInfo(QWidget* parent, int textId);

/// A failure of the database engine, with its message, under the editor's caption.
void ShowDatabaseError(QWidget* parent, const db::DbError& error);

/// The field (1 to 20) of editor column `column`; for the status columns and for no column it shows text
/// 417 with the command's caption `captionId` and gives nothing.
[[nodiscard]] std::optional<int> FieldOfColumnOrRefuse(QWidget* parent, int column, int captionId);

} // namespace corvane::ui

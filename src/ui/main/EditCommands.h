#pragma once
// The "Edit" menu's commands, sent to the text control that has the keyboard focus.

class QWidget;

namespace corvane::ui {

/// The commands of the "Edit" menu.
enum class EditCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };

/// Runs `command` on `target` when it is a line or plain-text editor (select all also scrolls to the
/// caret). True when the command may have changed the text.
bool RunEditCommand(QWidget* target, EditCommand command);

} // namespace corvane::ui

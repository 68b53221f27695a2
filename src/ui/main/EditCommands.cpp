/*
 * Sends an Edit menu command to whichever of the two Qt editor kinds the target is. One template
 * calls the editor's own undo and clipboard operations. The two steps the classes name
 * differently, deleting the selection and showing the caret, go through small overloads so that
 * the template compiles for both. The returned flag tells the caller whether the text may have
 * changed.
 */
#include "main/EditCommands.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace corvane::ui {

namespace {

void removeSelection(QLineEdit* editor) {
    editor->del();
}

void removeSelection(QPlainTextEdit* editor) {
    QTextCursor cursor = editor->textCursor();
    cursor.removeSelectedText();
    editor->setTextCursor(cursor);
}

void revealCaret(QLineEdit*) {}

void revealCaret(QPlainTextEdit* editor) {
    editor->ensureCursorVisible();
}

// Both editors offer the same clipboard and undo operations.
template <typename Editor> bool run(Editor* editor, EditCommand command) {
    switch (command) {
    case EditCommand::Undo:
        editor->undo();
        return true;
    case EditCommand::Cut:
        editor->cut();
        return true;
    // Copy and Select All leave the text as it is, so they report no change; every other command
    // reports one.
    case EditCommand::Copy:
        editor->copy();
        return false;
    case EditCommand::Paste:
        editor->paste();
        return true;
    case EditCommand::Delete:
        removeSelection(editor);
        return true;
    case EditCommand::SelectAll:
        editor->selectAll();
        revealCaret(editor);
        return false;
    }
    return false;
}

} // namespace

bool RunEditCommand(QWidget* target, EditCommand command) {
    if (auto* line = qobject_cast<QLineEdit*>(target))
        return run(line, command);
    if (auto* text = qobject_cast<QPlainTextEdit*>(target))
        return run(text, command);
    return false;
}

} // namespace corvane::ui

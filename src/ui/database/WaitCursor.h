#pragma once
// The wait cursor of the database editor's commands over many records, and how they report a failure.

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QApplication>

#include <exception>

namespace corvane::ui {

/// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Shows a database failure of an editor command; the lists are then shown as the database is.
inline void ShowEditorFailure(QWidget* parent, const std::exception& e) {
    MessageBox::warn(parent, UiText(app::text::EditorCaption), QString::fromUtf8(e.what()));
}

} // namespace corvane::ui

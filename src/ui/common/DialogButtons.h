#pragma once
// The OK and Cancel row of a dialog, named for tests and wired to the dialog's accept and reject.

class QDialog;
class QDialogButtonBox;

namespace corvane::ui {

/// OK and Cancel for `dialog` (objectNames "okButton" and "cancelButton"); OK calls the dialog's
/// accept(), Cancel its reject(), so a dialog that checks its fields overrides accept(). Owned by `dialog`.
[[nodiscard]] QDialogButtonBox* OkCancelButtons(QDialog* dialog);

} // namespace corvane::ui

#pragma once
// The rules of the preferences' "Password" group ("Use Password" check box, "Edit Password" button) over
// the password lock, so that the preferences window only shows what they decide.

#include "settings/PasswordLock.h"

#include <functional>
#include <string_view>
#include <system_error>

namespace corvane::settings {

/// Asks the user for the current password (the "Type Current Password" box); false when cancelled.
using ConfirmCurrentPassword = std::function<bool()>;

/// What the "Use Password" check box shows after a change, and what to tell the user.
struct UsePasswordChange {
    bool checked = false;  ///< the check box's state afterwards
    int messageId = 0;     ///< a string-table text to show (information), or 0
    std::error_code error; ///< the lock file could not be written; the check box shows the old state
};

/// The check box's state when the page opens: checked exactly when the lock is on.
[[nodiscard]] bool UsePasswordShown(const PasswordLock& lock);

/// The user checked "Use Password": with a stored password the lock turns on; without one nothing is
/// written, the box is cleared again and text 422 asks for a password first.
[[nodiscard]] UsePasswordChange CheckUsePassword(PasswordLock& lock);

/// The user cleared "Use Password": with a stored password `confirm` asks for it first (cancelled: the
/// box is checked again, nothing written); then the password is removed and the lock turned off.
[[nodiscard]] UsePasswordChange ClearUsePassword(PasswordLock& lock, const ConfirmCurrentPassword& confirm);

/// "Edit Password" may open its dialog: when the lock is on, only after `confirm` succeeded.
[[nodiscard]] bool MayEditPassword(const PasswordLock& lock, const ConfirmCurrentPassword& confirm);

/// OK in the edit dialog: 0 when both fields hold the same text (letter case counts), else text 423 and
/// the dialog stays open.
[[nodiscard]] int CheckNewPassword(std::string_view password, std::string_view repeated);

/// The "Use Password" box after the edit dialog: it stays checked only while a password is stored.
[[nodiscard]] bool UsePasswordAfterEdit(const PasswordLock& lock, bool checked);

} // namespace corvane::settings

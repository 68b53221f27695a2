/*
 * Stateless rules for the Password group. Each function reads or writes the PasswordLock and
 * returns the state the check box should show, taken from the lock after any write.
 */
#include "settings/PasswordGroup.h"

#include "app/TextId.h"

namespace corvane::settings {

bool UsePasswordShown(const PasswordLock& lock) {
    return lock.isOn();
}

UsePasswordChange CheckUsePassword(PasswordLock& lock) {
    UsePasswordChange change;
    if (!lock.hasPassword()) {
        change.messageId = app::text::SetPasswordFirst;
        return change;
    }
    change.error = lock.setUsePassword(true);
    // A failed write leaves the box cleared, matching the unchanged file.
    change.checked = !change.error;
    return change;
}

UsePasswordChange ClearUsePassword(PasswordLock& lock, const ConfirmCurrentPassword& confirm) {
    UsePasswordChange change;
    if (lock.hasPassword() && !confirm()) {
        change.checked = true;
        return change;
    }
    change.error = lock.clear();
    // Checked stays true only when the write failed, because the lock then still holds its old
    // state.
    change.checked = static_cast<bool>(change.error);
    return change;
}

bool MayEditPassword(const PasswordLock& lock, const ConfirmCurrentPassword& confirm) {
    return !lock.isOn() || confirm();
}

int CheckNewPassword(std::string_view password, std::string_view repeated) {
    return password == repeated ? 0 : app::text::PasswordsDontMatch;
}

bool UsePasswordAfterEdit(const PasswordLock& lock, bool checked) {
    return checked && lock.hasPassword();
}

} // namespace corvane::settings

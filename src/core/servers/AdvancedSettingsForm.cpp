/*
 * Maps the parent dialog's working values to the advanced dialog's controls and back.
 * AdvancedFormFrom fills the controls, and AdvancedEnablingOf and CheckAdvancedForm read them.
 * StoreAdvancedForm writes them back once the checks have passed, folding mode 4 into 5.
 */
#include "servers/AdvancedSettingsForm.h"

#include <charconv>

namespace corvane::servers {

namespace {

constexpr int kModeNone = 0;
constexpr int kModeOldPassword = 4; ///< read like kModePassword
constexpr int kModePassword = 5;
constexpr int kModePopBeforeSmtp = 6;
constexpr int kHighestPort = 65535;

/// The port of `text`, or 0 when it is not a whole number in the port range.
int parsePort(const std::string& text) {
    int port = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading blanks or plus sign and fails on overflow; trailing text leaves
    // stop short of end, so " 25", "25x" and "70000" all give 0.
    auto [stop, error] = std::from_chars(text.data(), end, port);
    if (error != std::errc{} || stop != end || port <= 0 || port > kHighestPort)
        return 0;
    return port;
}

} // namespace

AdvancedForm AdvancedFormFrom(const AdvancedValues& working, const std::string& userName,
                              const std::string& password, AdvancedForm current) {
    AdvancedForm form = current;
    form.portText = std::to_string(working.port);
    form.connectionIndex =
        working.connectionType == 1 || working.connectionType == 2 ? working.connectionType : 0;
    form.userName = userName;
    form.password = password;
    switch (working.authType) {
    case kModeNone:
        form.authRequired = false;
        form.popBeforeSmtp = false;
        form.methodIndex = 0;
        break;
    case kModeOldPassword:
    case kModePassword:
        form.authRequired = true;
        form.popBeforeSmtp = false;
        // The stored method goes to the control unchecked, so -1 shows as no method chosen.
        form.methodIndex = working.verifMethod;
        break;
    case kModePopBeforeSmtp:
        form.authRequired = true;
        form.popBeforeSmtp = true;
        form.methodIndex = 0;
        break;
    default:
        break;
    }
    return form;
}

AdvancedEnabling AdvancedEnablingOf(const AdvancedForm& form) {
    // POP3 before SMTP counts as authentication, but its user name and password controls stay
    // disabled.
    const bool credentials = form.authRequired && !form.popBeforeSmtp;
    return {form.authRequired, credentials, credentials};
}

std::optional<AdvancedProblem> CheckAdvancedForm(const AdvancedForm& form) {
    using Field = AdvancedProblem::Field;
    if (parsePort(form.portText) == 0)
        return AdvancedProblem{Field::Port, kPortIncorrectText};
    if (!form.authRequired)
        return std::nullopt;
    if (form.methodIndex < 0)
        return AdvancedProblem{Field::Method, kNoMethodText};
    if (form.userName.empty())
        return AdvancedProblem{Field::UserName, kNoUserNameText};
    if (form.password.empty())
        return AdvancedProblem{Field::Password, kNoPasswordText};
    return std::nullopt;
}

void StoreAdvancedForm(const AdvancedForm& form, AdvancedValues& working, std::string& userName,
                       std::string& password) {
    working.port = parsePort(form.portText);
    working.connectionType =
        form.connectionIndex == 1 || form.connectionIndex == 2 ? form.connectionIndex : 0;
    // Mode 4 is never written back: a form opened from 4 is stored as 5.
    working.authType =
        !form.authRequired ? kModeNone : (form.popBeforeSmtp ? kModePopBeforeSmtp : kModePassword);
    if (working.authType == kModePassword) {
        userName = form.userName;
        password = form.password;
        working.verifMethod = form.methodIndex;
        return;
    }
    // Without password authentication, the SMTP user name and password are cleared.
    userName.clear();
    password.clear();
    // With no authentication the method is still kept; under POP3 before SMTP the stored method
    // stays as it was.
    if (working.authType == kModeNone)
        working.verifMethod = form.methodIndex;
}

} // namespace corvane::servers

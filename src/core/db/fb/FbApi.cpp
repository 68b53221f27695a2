#include "db/fb/FbApi.h"

#include <ibase.h>
#include <string>

namespace corvane::db::fb {

bool FbError::isLockConflict() const noexcept {
    return m_code == isc_lock_conflict || m_code == isc_update_conflict || m_code == isc_deadlock;
}

bool FbError::isTruncation() const noexcept {
    return m_code == isc_arith_except || m_code == isc_string_truncation;
}

namespace detail {

Firebird::IMaster* master() {
    static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
    return instance;
}

void throwFbError(Firebird::IStatus* status) {
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    const intptr_t* errors = status->getErrors();
    long code = 0;
    // The vector is a list of (argument kind, value) pairs; the first isc_arg_gds value is the main code,
    // a later one the precise reason (for example the string truncation under an arithmetic exception).
    for (const intptr_t* p = errors; p && *p != isc_arg_end; p += 2) {
        if (p[0] == isc_arg_gds) {
            if (code == 0 || (code == isc_arith_except && p[1] == isc_string_truncation) ||
                (code == isc_deadlock && (p[1] == isc_update_conflict || p[1] == isc_lock_conflict)))
                code = static_cast<long>(p[1]);
        }
    }
    std::string message(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    throw FbError(std::move(message), code);
}

} // namespace detail
} // namespace corvane::db::fb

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

namespace {

constexpr int ShutdownAgreed = 0; ///< what a confirmation callback returns to let the shutdown go on
constexpr int ShutdownRefused = 1;

// The client library installs handlers for SIGINT and SIGTERM that shut the whole engine down: every
// attachment ends under the work in hand (a save after it fails, and the shutdown races the calls still
// running). What a signal means is the program's decision, so the engine is told to refuse a shutdown for
// that reason; its shutdown at process exit goes on as before.
int refuseSignalShutdown(const int reason, const int, void*) {
    return reason == fb_shutrsn_signal ? ShutdownRefused : ShutdownAgreed;
}

Firebird::IMaster* startClient() {
    Firebird::IMaster* instance = Firebird::fb_get_master_interface();
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    return instance;
}

} // namespace

Firebird::IMaster* master() {
    static Firebird::IMaster* const instance = startClient();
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

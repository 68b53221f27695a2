#pragma once
// Internal glue to Firebird's OO API: the master interface and the conversion of an engine status into
// our FbError. Only the wrapper's own sources include this header.

#include "db/fb/FbError.h"

#include <firebird/Interface.h>

namespace corvane::db::fb::detail {

/// The process-wide master interface of the client library.
Firebird::IMaster* master();

[[noreturn]] void throwFbError(Firebird::IStatus* status);

/// Runs `call` with a throwing status wrapper and turns a Firebird exception into FbError.
template <typename Call> auto guarded(Call&& call) {
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(call(&status))>) {
            call(&status);
            status.dispose();
        } else {
            auto result = call(&status);
            status.dispose();
            return result;
        }
    } catch (const Firebird::FbException& e) {
        status.dispose();
        throwFbError(e.getStatus());
    }
}

/// Runs `call` for clean-up paths that must not throw; true when the engine reported no error.
template <typename Call> bool quietly(Call&& call) noexcept {
    Firebird::CheckStatusWrapper status(master()->getStatus());
    call(&status);
    bool ok = !(status.getState() & Firebird::IStatus::STATE_ERRORS);
    status.dispose();
    return ok;
}

} // namespace corvane::db::fb::detail

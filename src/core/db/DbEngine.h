#pragma once
// Internal to the database layer: the one place where the Firebird wrapper's FbError becomes DbError, so
// that no engine exception leaves the layer. Only db's own sources include this header.

#include "db/DbError.h"
#include "db/fb/FbError.h"

namespace corvane::db::detail {

/// Runs `call` and raises DbError for an engine failure.
template <typename Call> auto engineCall(Call&& call) {
    try {
        return call();
    } catch (const fb::FbError& e) {
        throw DbError::fromEngine(e);
    }
}

} // namespace corvane::db::detail

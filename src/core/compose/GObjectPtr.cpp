/*
 * Starts GMime through call_once, so concurrent first callers wait until g_mime_init has returned.
 */
#include "compose/GObjectPtr.h"

#include <mutex>

namespace corvane::compose {

void EnsureGMimeStarted() {
    static std::once_flag started;
    std::call_once(started, [] { g_mime_init(); });
}

} // namespace corvane::compose

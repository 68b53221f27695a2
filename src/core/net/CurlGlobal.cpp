/*
 * A once flag makes concurrent first callers wait for the single initialisation.
 */
#include "net/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace corvane::net {

void InitCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace corvane::net

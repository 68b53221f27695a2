#include "net/ConnectionPolicy.h"

namespace corvane::net {

namespace {

constexpr long kVerifyHostName = 2; // libcurl's "the name must match", the only value that checks

} // namespace

void ApplyConnectionPolicy(CURL* easy, const char* protocols, const TlsOptions& tls) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // a direct connection whatever the environment says
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USE_SSL,
                     tls.mode == TlsMode::None ? static_cast<long>(CURLUSESSL_NONE)
                                               : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, tls.verifyPeer ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, tls.verifyPeer ? kVerifyHostName : 0L);
    if (!tls.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, tls.caFile.c_str());
}

} // namespace corvane::net

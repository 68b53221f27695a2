/*
 * Owns one easy handle with its error buffer registered at creation, frees it with the object, and
 * describes failures using that buffer.
 */
#include "net/CurlEasy.h"

#include "net/CurlGlobal.h"

namespace corvane::net {

CurlEasy::CurlEasy() {
    InitCurlGlobal();
    m_handle = curl_easy_init();
    if (m_handle != nullptr)
        curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_error);
}

CurlEasy::~CurlEasy() {
    if (m_handle != nullptr)
        curl_easy_cleanup(m_handle);
}

// Falls back to libcurl's generic text for the code.
std::string CurlEasy::failureDetail(CURLcode code) const {
    return m_error[0] != '\0' ? std::string(m_error) : std::string(curl_easy_strerror(code));
}

} // namespace corvane::net

#pragma once
// The owner of one libcurl easy handle and the buffer libcurl writes its failure texts into.

#include <curl/curl.h>

#include <string>

namespace corvane::net {

/// One libcurl easy handle, cleaned up with the object. Initialises libcurl for the process first. The
/// handle is null when libcurl could not make one (check with operator bool before use). Not copyable
/// or movable: libcurl keeps the address of the error buffer.
class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    [[nodiscard]] CURL* get() const { return m_handle; }
    [[nodiscard]] explicit operator bool() const { return m_handle != nullptr; }

    /// libcurl's own text for the last failure of the handle; empty when it gave none.
    [[nodiscard]] const char* errorText() const { return m_error; }
    /// Forgets the text of an earlier failure; call before each transfer.
    void clearError() { m_error[0] = '\0'; }
    /// errorText(), or libcurl's general text for `code` when the handle gave none.
    [[nodiscard]] std::string failureDetail(CURLcode code) const;

private:
    CURL* m_handle = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
};

} // namespace corvane::net

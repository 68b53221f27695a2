#pragma once
// The owner of one libcurl multi handle, which keeps a connection open between transfers and lets a
// transfer be driven step by step (so that it can be stopped between steps).

#include <curl/curl.h>

#include <chrono>
#include <functional>

namespace corvane::net {

/// How one transfer run by CurlMulti::run ended.
struct TransferResult {
    bool finished = false;    ///< libcurl ended the transfer with `code`; false when it was stopped first
    CURLcode code = CURLE_OK; ///< libcurl's result when finished
    int systemError = 0;      ///< errno of the last socket failure (0: none or an orderly end of stream)
};

/// One libcurl multi handle, cleaned up with the object (which closes the connections it keeps; a
/// protocol may say goodbye on them, as SMTP sends QUIT). Initialises libcurl for the process first. The
/// handle is null when libcurl could not make one. Used by one thread; see TransferCanceller for stopping
/// a transfer from another.
class CurlMulti {
public:
    CurlMulti();
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    [[nodiscard]] CURLM* get() const { return m_handle; }
    [[nodiscard]] explicit operator bool() const { return m_handle != nullptr; }

    /// Runs the transfer set up on `easy` until libcurl ends it or `stop` returns true. `stop` is asked
    /// after each step; between steps the run waits for socket activity or a wake-up at most `timeLeft()`
    /// (from 1 ms to 1 s). `easy` belongs to the multi handle only during the run: a transfer that did not
    /// finish ends with it and its connection is dropped.
    [[nodiscard]] TransferResult run(CURL* easy, const std::function<bool()>& stop,
                                     const std::function<std::chrono::milliseconds()>& timeLeft);

private:
    CURLM* m_handle = nullptr;
};

} // namespace corvane::net

/*
 * Runs one easy handle at a time inside the multi handle: it adds the handle, performs a step,
 * reads completion messages, and waits on the sockets between steps until the transfer ends or
 * stop() says so. It then records the socket errno and removes the handle.
 */
#include "net/CurlMulti.h"

#include "net/CurlGlobal.h"

#include <algorithm>

namespace corvane::net {

namespace {

// Caps each wait, so stop() is asked at least once a second.
constexpr long long kLongestWaitMs = 1000;

} // namespace

CurlMulti::CurlMulti() {
    InitCurlGlobal();
    m_handle = curl_multi_init();
}

CurlMulti::~CurlMulti() {
    if (m_handle != nullptr)
        curl_multi_cleanup(m_handle);
}

TransferResult CurlMulti::run(CURL* easy, const std::function<bool()>& stop,
                              const std::function<std::chrono::milliseconds()>& timeLeft) {
    TransferResult outcome;
    curl_multi_add_handle(m_handle, easy);
    for (;;) {
        int running = 0;
        // A failure of the multi interface itself is reported as a receive error and ends the
        // loop.
        if (curl_multi_perform(m_handle, &running) != CURLM_OK) {
            outcome.code = CURLE_RECV_ERROR;
            outcome.finished = true;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_handle, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                outcome.code = message->data.result;
                outcome.finished = true;
            }
        }
        // When running reaches 0 with no done message for this handle, finished stays false.
        if (outcome.finished || running == 0 || stop())
            break;
        // Examples: 0 ms or less left waits 1 ms, 250 ms waits 251 ms, 5000 ms waits 1000 ms.
        const int waitMs = static_cast<int>(std::clamp<long long>(timeLeft().count() + 1, 1, kLongestWaitMs));
        curl_multi_poll(m_handle, nullptr, 0, waitMs, nullptr);
    }
    // The errno is read for every outcome, stopped runs included.
    long systemError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &systemError);
    outcome.systemError = static_cast<int>(systemError);
    curl_multi_remove_handle(m_handle, easy);
    return outcome;
}

} // namespace corvane::net

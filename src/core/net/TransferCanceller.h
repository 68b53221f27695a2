#pragma once
// Stops what libcurl does on a connection from outside its transfer: from another thread (a cancel) or
// from the owner (a connection dropped without the protocol's goodbye).

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

namespace corvane::net {

/// Knows every socket libcurl opens for the easy handles it watches, so that a transfer in progress can
/// be ended at once: its sockets are shut down (every read and write on them fails) and the multi handle
/// that waits on them is woken. A cancel also moves the generation on, by which the owner of a transfer
/// tells that it was cancelled. Every member is safe from any thread.
///
/// The canceller must outlive the handles it watches, multi handles included: libcurl closes sockets
/// through it until the last handle holding a connection is cleaned up.
class TransferCanceller {
public:
    TransferCanceller() = default;
    TransferCanceller(const TransferCanceller&) = delete;
    TransferCanceller& operator=(const TransferCanceller&) = delete;

    /// Routes the opening and closing of the sockets of `easy` through this canceller.
    void watch(CURL* easy);
    /// The multi handle to wake on interrupt(), or null once it is gone.
    void setWakeTarget(CURLM* multi);
    /// With false, libcurl may not open another connection (a session that must stay on its first one);
    /// the attempt fails as a failed connect.
    void setNewConnectionsAllowed(bool allowed);

    /// Shuts every open socket down and wakes the multi handle: whatever libcurl still does or tries on
    /// them fails at once (no protocol goodbye gets out).
    void interrupt() noexcept;
    /// Moves the generation on, so that a transfer started before counts as cancelled.
    void advance() noexcept { m_generation.fetch_add(1); }
    /// advance() and interrupt(): a transfer in progress ends promptly and knows it was cancelled.
    void cancel() noexcept;
    /// The generation now; a transfer notes it before it starts.
    [[nodiscard]] std::uint64_t generation() const noexcept { return m_generation.load(); }
    /// True when a cancel came after `generation` was noted.
    [[nodiscard]] bool cancelledSince(std::uint64_t generation) const noexcept {
        return m_generation.load() != generation;
    }

private:
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, struct curl_sockaddr* address);
    static int onCloseSocket(void* self, curl_socket_t socket);

    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<bool> m_newConnectionsAllowed{true};
    std::mutex m_lock;                 ///< guards m_sockets and m_wakeTarget
    std::set<curl_socket_t> m_sockets; ///< sockets libcurl holds open
    CURLM* m_wakeTarget = nullptr;
};

} // namespace corvane::net

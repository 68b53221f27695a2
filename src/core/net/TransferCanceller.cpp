/*
 * Tracks the sockets libcurl opens for watched handles by taking over its open and close socket
 * callbacks, so another thread can shut them all down and wake the waiting multi handle. The mutex
 * ties the callbacks, interrupt() and setWakeTarget() together.
 */
#include "net/TransferCanceller.h"

#include <sys/socket.h>
#include <unistd.h>

namespace corvane::net {

void TransferCanceller::watch(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &TransferCanceller::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &TransferCanceller::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

void TransferCanceller::setWakeTarget(CURLM* multi) {
    std::lock_guard lock(m_lock);
    m_wakeTarget = multi;
}

void TransferCanceller::setNewConnectionsAllowed(bool allowed) {
    m_newConnectionsAllowed = allowed;
}

void TransferCanceller::interrupt() noexcept {
    std::lock_guard lock(m_lock);
    for (curl_socket_t socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
    if (m_wakeTarget != nullptr)
        curl_multi_wakeup(m_wakeTarget);
}

void TransferCanceller::cancel() noexcept {
    advance();
    interrupt();
}

curl_socket_t TransferCanceller::onOpenSocket(void* self, curlsocktype, struct curl_sockaddr* address) {
    auto* canceller = static_cast<TransferCanceller*>(self);
    if (!canceller->m_newConnectionsAllowed)
        return CURL_SOCKET_BAD;
    // SOCK_CLOEXEC keeps the descriptor from passing into a program started by exec.
    const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;
    std::lock_guard lock(canceller->m_lock);
    canceller->m_sockets.insert(socket);
    return socket;
}

int TransferCanceller::onCloseSocket(void* self, curl_socket_t socket) {
    auto* canceller = static_cast<TransferCanceller*>(self);
    std::lock_guard lock(canceller->m_lock);
    canceller->m_sockets.erase(socket);
    return ::close(socket);
}

} // namespace corvane::net

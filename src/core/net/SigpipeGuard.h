#pragma once
// Keeps SIGPIPE from ending the process while libcurl writes to a connection the server has closed.

#include <csignal>

namespace corvane::net {

/// For its lifetime, blocks SIGPIPE for the calling thread; on destruction swallows a SIGPIPE that
/// became pending meanwhile (unless one was pending before) and restores the thread's signal mask.
/// Every protocol holds one around each call into libcurl that may write: commands, TLS close alerts,
/// the goodbye sent while a handle is cleaned up. Owned by one thread, on its stack.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_old{};
    bool m_wasPending = false;
};

} // namespace corvane::net

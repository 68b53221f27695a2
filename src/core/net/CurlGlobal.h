#pragma once
// libcurl's process-wide set-up, done once before the first handle is made.

namespace corvane::net {

/// Initialises libcurl (sockets and the TLS library) exactly once per process; later calls return at once.
/// Safe to call from any thread. Every owner of a libcurl handle calls it before creating one.
void InitCurlGlobal();

} // namespace corvane::net

#pragma once
// How every mail protocol reaches its server: directly, without signals, with TLS as the account says and
// certificates checked against one set of trusted authorities.

#include <curl/curl.h>

#include <string>

namespace corvane::net {

/// When the connection turns to TLS.
enum class TlsMode {
    None,     ///< plain text throughout
    Implicit, ///< TLS from the start (the protocol's "s" scheme: smtps, pop3s)
    StartTls, ///< plain, upgraded by the protocol's command before anything else is said; required
};

/// The TLS part of an account.
struct TlsOptions {
    TlsMode mode = TlsMode::None;
    bool verifyPeer = true; ///< false: accept any certificate and host name (the "allow untrusted" choice)
    std::string caFile;     ///< certificates (PEM) trusted besides the system's; empty: the system's only
};

/// Sets on `easy` what every mail connection shares: only the schemes of `protocols` ("smtp,smtps"), a
/// direct connection (mail servers are never reached through a proxy, whatever the environment's
/// *_proxy variables say), no signals from libcurl (SigpipeGuard covers SIGPIPE), and `tls`: STARTTLS
/// or implicit TLS required, certificate and host name verified unless `tls.verifyPeer` is false, the CA
/// file added when given. The URL (with the scheme that says implicit TLS) is the protocol's to set.
/// libcurl copies the texts.
void ApplyConnectionPolicy(CURL* easy, const char* protocols, const TlsOptions& tls);

} // namespace corvane::net

#pragma once
// What was said on a mail connection, as libcurl reports it through its debug stream: command and reply
// lines for the protocol to follow, with every secret of a sent line masked before anyone sees it.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace corvane::net {

/// Receives the dialogue a ProtocolTrace follows, on the thread that runs the transfer.
class TraceListener {
public:
    virtual ~TraceListener() = default;
    /// A command line the client sent, without its line end, its secrets replaced by ProtocolTrace::kMask.
    virtual void lineSent(std::string_view line) = 0;
    /// A reply line the server sent, without its line end.
    virtual void lineReceived(std::string_view line) = 0;
    /// Other traffic went over the connection (message data, TLS records).
    virtual void dataMoved() {}
};

/// Follows the debug stream of an easy handle and hands each line to a listener. No sent line leaves here
/// with a secret: PASS keeps only its command word; AUTH and APOP keep the command and its first argument
/// (the mechanism, the user); a line that answers a server challenge (an SMTP 334 reply, a POP3 "+ "
/// line) is masked whole. libcurl's own remarks are dropped, so nothing is printed either.
class ProtocolTrace {
public:
    /// What stands in place of a secret.
    static constexpr std::string_view kMask = "***";

    /// `listener` must outlive the trace.
    explicit ProtocolTrace(TraceListener& listener) : m_listener(listener) {}
    ProtocolTrace(const ProtocolTrace&) = delete;
    ProtocolTrace& operator=(const ProtocolTrace&) = delete;

    /// Turns on the debug stream of `easy` and routes it here; the trace must outlive the handle.
    void watch(CURL* easy);
    /// One piece of the debug stream, as libcurl hands it to the callback.
    void record(curl_infotype type, std::string_view data);

private:
    void sent(std::string_view line);
    void received(std::string_view line);
    [[nodiscard]] std::string masked(std::string_view line) const;

    static int onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* self);

    TraceListener& m_listener;
    bool m_challenged = false; ///< the last line received asks for a secret
};

} // namespace corvane::net

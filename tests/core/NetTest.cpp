// The libcurl layer both mail protocols share: what the trace lets through of a dialogue, the SIGPIPE
// guard, and the connection policy end to end against the local SMTP and POP3 servers.
#include "../servers/DovecotServer.h"
#include "SmtpTestServer.h"
#include "mailbox/Pop3Client.h"
#include "net/ProtocolTrace.h"
#include "net/SigpipeGuard.h"
#include "transmit/SmtpSession.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace {

/// Records the dialogue a trace passes on, "C: " for the client's lines and "S: " for the server's.
class RecordingListener : public net::TraceListener {
public:
    std::vector<std::string> lines;
    int dataEvents = 0;

    void lineSent(std::string_view line) override { lines.push_back("C: " + std::string(line)); }
    void lineReceived(std::string_view line) override { lines.push_back("S: " + std::string(line)); }
    void dataMoved() override { ++dataEvents; }
};

/// Sets environment variables for its lifetime and puts the earlier values back.
class EnvironmentOverride {
public:
    // Saves the current value, or its absence, before each change. Because the destructor walks
    // the saved list backwards, setting one name twice still ends with its first value restored.
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentOverride() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

// ProtocolTrace splits each header piece into lines without CR LF and masks secrets in sent lines.
// It masks everything after PASS in any case, after AUTH's mechanism, and after APOP's user. It
// also masks the one line sent next after a server challenge ("334" in SMTP, "+ " in POP3), while
// "+OK" is no challenge. CURLINFO_TEXT and message data produce no lines at all.
TEST(ProtocolTraceTest, SecretsOfSentLinesNeverReachTheListener) {
    struct Event {
        curl_infotype type;
        std::string data;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"POP3 password", {{CURLINFO_HEADER_OUT, "PASS s3cret pass\r\n"}}, {"C: PASS ***"}},
        {"command word in lower case", {{CURLINFO_HEADER_OUT, "pass s3cret\r\n"}}, {"C: pass ***"}},
        {"AUTH keeps its mechanism",
         {{CURLINFO_HEADER_OUT, "AUTH PLAIN AHVzZXIAc2VjcmV0\r\n"}},
         {"C: AUTH PLAIN ***"}},
        {"AUTH without an initial response", {{CURLINFO_HEADER_OUT, "AUTH LOGIN\r\n"}}, {"C: AUTH LOGIN"}},
        {"APOP keeps the user",
         {{CURLINFO_HEADER_OUT, "APOP alice c4c9334bac560ecc979e58001b3e22fb\r\n"}},
         {"C: APOP alice ***"}},
        {"answer to an SMTP challenge",
         {{CURLINFO_HEADER_IN, "334 VXNlcm5hbWU6\r\n"},
          {CURLINFO_HEADER_OUT, "dXNlcg==\r\n"},
          {CURLINFO_HEADER_IN, "235 ok\r\n"},
          {CURLINFO_HEADER_OUT, "MAIL FROM:<a@example.org>\r\n"}},
         {"S: 334 VXNlcm5hbWU6", "C: ***", "S: 235 ok", "C: MAIL FROM:<a@example.org>"}},
        {"answer to a POP3 challenge",
         {{CURLINFO_HEADER_IN, "+ \r\n"}, {CURLINFO_HEADER_OUT, "c2VjcmV0\r\n"}},
         {"S: + ", "C: ***"}},
        {"+OK asks for nothing",
         {{CURLINFO_HEADER_IN, "+OK ready\r\n"}, {CURLINFO_HEADER_OUT, "STAT\r\n"}},
         {"S: +OK ready", "C: STAT"}},
        {"several reply lines in one piece",
         {{CURLINFO_HEADER_IN, "250-mx.example.org\r\n250 AUTH LOGIN\r\n"}},
         {"S: 250-mx.example.org", "S: 250 AUTH LOGIN"}},
        {"libcurl's remarks and message data are no lines",
         {{CURLINFO_TEXT, "Connected to host\n"}, {CURLINFO_DATA_OUT, "PASS in a message\r\n"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        net::ProtocolTrace trace(listener);
        for (const Event& e : c.events)
            trace.record(e.type, e.data);
        EXPECT_EQ(listener.lines, c.lines);
    }
}

// Closing one end of a socket pair makes a write on the other fail with EPIPE. Inside the guard,
// that write returns -1 instead of the signal ending the test process. Once the guard is gone,
// SIGPIPE must be neither pending nor blocked in this thread.
TEST(SigpipeGuardTest, AWriteToAClosedConnectionLeavesTheProcessRunning) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::close(pair[1]);
    {
        net::SigpipeGuard guard;
        // A plain write raises SIGPIPE, which would end the process unless held back here.
        EXPECT_EQ(::write(pair[0], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    ::close(pair[0]);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "swallowed, not left pending";
    sigset_t blocked;
    pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0) << "the thread's mask is restored";
}

// Every proxy variable is pointed at a port the helper reports as free, and both no-proxy lists
// are removed. If either client used a proxy, its connection would fail there. So a mail accepted
// over SMTP and a STAT count over POP3 show that both connect directly. The override puts the
// environment back when the test ends.
TEST(ConnectionPolicyTest, MailServersAreReachedDirectlyWhateverTheProxyVariablesSay) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::DovecotServer::FreePort());
    EnvironmentOverride environment;
    for (const char* name :
         {"all_proxy", "ALL_PROXY", "https_proxy", "http_proxy", "smtp_proxy", "pop3_proxy"})
        environment.set(name, closed);
    for (const char* name : {"no_proxy", "NO_PROXY"})
        environment.set(name, std::nullopt);

    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"SMTP",
         [] {
             test::SmtpTestServer server({});
             ASSERT_NE(server.port(), 0) << server.errors();
             transmit::SmtpSession session;
             session.connect("127.0.0.1", transmit::SmtpAuthMethod::None, "", "", server.port(),
                             transmit::SmtpConnectionType::Plain);
             session.sendMessage("a@example.org", {"to@example.org"}, "Subject: direct\r\n\r\nbody\r\n");
             session.disconnect(true);
             EXPECT_EQ(server.events("mail").size(), 1u);
         }},
        {"POP3",
         [] {
             test::DovecotServer server;
             server.AddMessage("Subject: direct\n\nbody\n");
             std::string error;
             ASSERT_TRUE(server.Start(error)) << error;
             mailbox::Pop3Client client;
             client.Connect(server.Account());
             EXPECT_EQ(client.Stat().count, 1);
             client.Disconnect(true);
         }},
    };
    // Each case runs inside try, so an exception from connecting or sending becomes a failure
    // labelled with the case, and the other case still runs. An ASSERT inside a lambda leaves only
    // that lambda.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.check();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

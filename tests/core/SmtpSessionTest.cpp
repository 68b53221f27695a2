// The SMTP session end to end against a scripted SMTP server on 127.0.0.1.
#include "SmtpTestServer.h"

#include "app/StringTable.h"
#include "transmit/SmtpSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace corvane;
using namespace std::chrono_literals;
using test::SmtpTestServer;
using transmit::SmtpAuthMethod;
using transmit::SmtpConnectionType;
using transmit::SmtpErrc;
using transmit::SmtpError;
using transmit::SmtpSession;

namespace {

// The line that starts with a dot tests dot handling: the server must record this text unchanged.
// It ends with CRLF, unlike the second message in the first test.
const std::string kMessage = "From: a@example.org\r\nTo: to@example.org\r\nSubject: Hello\r\n\r\n"
                             ".a line that starts with a dot\r\nline two\r\n";

// Server options for the given TLS mode, using the shared self-signed certificate and key files.
std::vector<std::string> tlsOptions(const std::string& mode) {
    const auto& c = test::SelfSignedCertificate();
    return {"--tls", mode, "--cert", c.cert.string(), "--key", c.key.string()};
}

// Joins two option lists; the left list is taken by value and extended.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// Runs `action` and returns the SmtpError it raises (a test failure when it raises none).
template <typename Action> SmtpError errorOf(Action&& action) {
    try {
        action();
    } catch (const SmtpError& error) {
        return error;
    }
    // ADD_FAILURE fails the test without ending it; the returned NotConnected error lets the
    // caller's checks still run.
    ADD_FAILURE() << "no SmtpError";
    return SmtpError(SmtpErrc::NotConnected, "(none)", 0, {}, 0);
}

/// A numbered text with the server's reply in place of %1.
std::string textWith(int id, const std::string& reply) {
    std::string text = app::LoadResString(id);
    // The text must contain %1: with npos, std::string::replace throws std::out_of_range.
    text.replace(text.find("%1"), 2, reply);
    return text;
}

// Connects to the loopback address as "user" on the test server's port without TLS; the method
// defaults to None, so no AUTH is sent.
void connectPlain(SmtpSession& session, const SmtpTestServer& server,
                  SmtpAuthMethod method = SmtpAuthMethod::None, const std::string& password = "secret") {
    session.connect("127.0.0.1", method, "user", password, server.port(), SmtpConnectionType::Plain);
}

} // namespace

TEST(SmtpSessionTest, SendsEveryMessageOverOneConnectionAndQuitsOnGracefulDisconnect) {
    SmtpTestServer server({});
    // A port of 0 means the server did not start; errors() tells why.
    ASSERT_NE(server.port(), 0) << server.errors();
    SmtpSession session;
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(session.lastReplyCode(), 0);
    connectPlain(session, server);
    EXPECT_TRUE(session.isConnected());
    // After connect the last reply is a 250 from the opening exchange.
    EXPECT_EQ(session.lastReplyCode(), 250);

    // One message for three recipients; the server must record all of them in this order.
    session.sendMessage("a@example.org", {"to@example.org", "cc@example.org", "bcc@example.org"}, kMessage);
    const std::string unterminated = "Subject: two\r\n\r\nlast line without its line end";
    // The owner's last step before the server can take a message runs while the message is not yet
    // taken, however long it lasts.
    size_t takenBeforeLastBytes = 99;
    // The callback waits 200 ms before counting, and still only the first message must be taken.
    session.sendMessage("a@example.org", {"second@example.org"}, unterminated, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        takenBeforeLastBytes = server.events("mail").size();
    });
    EXPECT_EQ(takenBeforeLastBytes, 1u);
    // The graceful disconnect sends QUIT; the server records exactly one.
    session.disconnect(true);
    EXPECT_FALSE(session.isConnected());
    session.disconnect(true); // a closed session: nothing happens

    auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].from, "a@example.org");
    EXPECT_EQ(mails[0].rcpt,
              (std::vector<std::string>{"to@example.org", "cc@example.org", "bcc@example.org"}));
    EXPECT_EQ(mails[0].data, kMessage);
    EXPECT_EQ(mails[1].rcpt, std::vector<std::string>{"second@example.org"});
    // The session ends the unterminated message with CRLF before sending it.
    EXPECT_EQ(mails[1].data, unterminated + "\r\n");
    // A single connect event shows both messages went over one connection.
    EXPECT_EQ(server.events("connect").size(), 1u);
    EXPECT_EQ(server.events("quit").size(), 1u);
}

TEST(SmtpSessionTest, AuthenticatesWithTheChosenMethod) {
    struct Case {
        const char* name;
        const char* offered;
        SmtpAuthMethod method;
        const char* mechanism; ///< "" when no AUTH is expected
    };
    const Case cases[] = {
        {"LOGIN chosen", "LOGIN,PLAIN,CRAM-MD5", SmtpAuthMethod::Login, "LOGIN"},
        {"CRAM-MD5 chosen", "LOGIN,PLAIN,CRAM-MD5", SmtpAuthMethod::CramMd5, "CRAM-MD5"},
        {"automatic prefers CRAM-MD5", "LOGIN,PLAIN,CRAM-MD5", SmtpAuthMethod::Automatic, "CRAM-MD5"},
        {"automatic with LOGIN alone", "LOGIN", SmtpAuthMethod::Automatic, "LOGIN"},
        {"automatic with PLAIN alone", "PLAIN", SmtpAuthMethod::Automatic, "PLAIN"},
        {"automatic without any offer", "", SmtpAuthMethod::Automatic, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // --auth-required is added only when something is offered, so the row with no offer can
        // still send without AUTH.
        std::vector<std::string> options{"--auth", c.offered};
        if (*c.offered != '\0')
            options.push_back("--auth-required");
        SmtpTestServer server(options);
        ASSERT_NE(server.port(), 0) << server.errors();
        SmtpSession session;
        connectPlain(session, server, c.method);
        session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
        auto auths = server.events("auth");
        if (*c.mechanism == '\0') {
            EXPECT_TRUE(auths.empty());
        } else {
            ASSERT_EQ(auths.size(), 1u);
            EXPECT_EQ(auths[0].mechanism, c.mechanism);
            EXPECT_EQ(auths[0].user, "user");
        }
        // In every row, including the one without AUTH, the message must be taken.
        EXPECT_EQ(server.events("mail").size(), 1u);
    }
}

TEST(SmtpSessionTest, RefusedAuthenticationNamesItsStepAndNeverTheSecret) {
    struct Case {
        const char* name;
        const char* offered;
        SmtpAuthMethod method;
        SmtpErrc code;
        int textId;
        int replyCode;
    };
    const Case cases[] = {
        {"LOGIN password", "LOGIN", SmtpAuthMethod::Login, SmtpErrc::AuthLoginPassword, 276, 535},
        {"PLAIN", "PLAIN", SmtpAuthMethod::Automatic, SmtpErrc::AuthPlain, 277, 535},
        {"CRAM-MD5 digest", "CRAM-MD5", SmtpAuthMethod::CramMd5, SmtpErrc::AuthCramMd5Digest, 279, 535},
        {"LOGIN not offered", "PLAIN", SmtpAuthMethod::Login, SmtpErrc::AuthLogin, 272, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No --auth-required here: the server refuses only because the password is wrong.
        SmtpTestServer server({"--auth", c.offered});
        ASSERT_NE(server.port(), 0) << server.errors();
        SmtpSession session;
        // The password is deliberately wrong; connect must raise, since the refusal comes during
        // authentication.
        SmtpError error = errorOf([&] { connectPlain(session, server, c.method, "wrong-pass"); });
        EXPECT_EQ(error.code(), c.code) << error.what();
        EXPECT_EQ(error.what(), textWith(c.textId, error.replyText()));
        // In the "LOGIN not offered" row no AUTH is sent, so the last reply is the 250 from EHLO.
        EXPECT_EQ(error.replyCode(), c.replyCode);
        // For a refusal the failure code is the reply code itself.
        EXPECT_EQ(error.failureCode(), c.replyCode);
        EXPECT_TRUE(error.isProtocolError());
        EXPECT_EQ(std::string(error.what()).find("d3JvbmctcGFzcw"), std::string::npos); // base64 of it
        EXPECT_EQ(std::string(error.what()).find("wrong-pass"), std::string::npos);
        // A refused authentication leaves no open session.
        EXPECT_FALSE(session.isConnected());
    }
}

TEST(SmtpSessionTest, TlsVerifiesCertificatesUnlessUntrustedServersAreAllowed) {
    // Every TLS row needs the certificate that openssl generates.
    ASSERT_FALSE(test::SelfSignedCertificate().cert.empty()) << "openssl could not make a certificate";
    struct Case {
        const char* name;
        const char* serverTls;
        SmtpConnectionType type;
        bool allowUntrusted;
        std::optional<SmtpErrc> failure;
        bool trustTestCa = false; ///< the test certificate comes in through the CA file
    };
    const Case cases[] = {
        {"STARTTLS, trusted through the CA file", "starttls", SmtpConnectionType::StartTls, false,
         std::nullopt, true},
        {"implicit TLS, trusted through the CA file", "implicit", SmtpConnectionType::Tls, false,
         std::nullopt, true},
        {"STARTTLS, self-signed refused", "starttls", SmtpConnectionType::StartTls, false,
         SmtpErrc::Certificate},
        {"STARTTLS, untrusted allowed", "starttls", SmtpConnectionType::StartTls, true, std::nullopt},
        {"implicit TLS, self-signed refused", "implicit", SmtpConnectionType::Tls, false,
         SmtpErrc::Certificate},
        {"implicit TLS, untrusted allowed", "implicit", SmtpConnectionType::Tls, true, std::nullopt},
        {"STARTTLS not offered", "none", SmtpConnectionType::StartTls, true, SmtpErrc::StartTls},
        {"TLS spoken to a plain server", "none", SmtpConnectionType::Tls, true, SmtpErrc::TlsHandshake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row also offers LOGIN, because connect below always asks for Login.
        SmtpTestServer server(tlsOptions(c.serverTls) + std::vector<std::string>{"--auth", "LOGIN"});
        ASSERT_NE(server.port(), 0) << server.errors();
        SmtpSession session;
        // Allowing untrusted certificates lets the self-signed server through without the CA file.
        session.setAllowUntrustedCert(c.allowUntrusted);
        if (c.trustTestCa)
            session.setCaFile(test::SelfSignedCertificate().cert.string());
        // The test certificate names "localhost": a verified connection goes there by name.
        const char* host = c.trustTestCa ? "localhost" : "127.0.0.1";
        auto connect = [&] {
            session.connect(host, SmtpAuthMethod::Login, "user", "secret", server.port(), c.type);
        };
        if (c.failure) {
            SmtpError error = errorOf(connect);
            EXPECT_EQ(error.code(), *c.failure) << error.what();
            // Only a Certificate code counts as a certificate error; STARTTLS refusal and
            // handshake failure do not.
            EXPECT_EQ(error.isCertificateError(), *c.failure == SmtpErrc::Certificate);
            if (error.isCertificateError()) {
                EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
            }
            // A failed TLS setup leaves no open session.
            EXPECT_FALSE(session.isConnected());
            continue;
        }
        connect();
        session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
        EXPECT_EQ(server.events("auth").size(), 1u);
        ASSERT_EQ(server.events("mail").size(), 1u);
        EXPECT_EQ(server.events("mail")[0].data, kMessage);
    }
}

TEST(SmtpSessionTest, RefusedRecipientLeavesTheNextMessageOnACleanTransaction) {
    SmtpTestServer server({"--refuse-rcpt", "gone@example.org"});
    ASSERT_NE(server.port(), 0) << server.errors();
    SmtpSession session;
    connectPlain(session, server);

    SmtpError error = errorOf([&] {
        session.sendMessage("a@example.org", {"to@example.org", "gone@example.org"}, kMessage);
    });
    EXPECT_EQ(error.code(), SmtpErrc::RcptTo);
    EXPECT_EQ(error.failureCode(), 550);
    // The whole message is checked: text 270 with the server's reply in place of %1.
    EXPECT_EQ(error.what(), textWith(270, "550 5.1.1 <gone@example.org>: Recipient address rejected"));
    // The reply to the QUIT libcurl sends after a refusal does not replace the refusal.
    EXPECT_EQ(session.lastReplyCode(), 550);
    // A refused recipient leaves the connection open for the next message.
    EXPECT_TRUE(session.isConnected());

    session.sendMessage("a@example.org", {"next@example.org"}, kMessage);
    auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"next@example.org"});
    // The accepted message's 250 replaces the kept 550.
    EXPECT_EQ(session.lastReplyCode(), 250);
}

TEST(SmtpSessionTest, RefusalsNameTheStepThatWasRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // True when the refusal comes while connecting, so no session ever opened.
        bool atConnect;
        SmtpErrc code;
        int textId;
        int replyCode;
    };
    const Case cases[] = {
        {"greeting", {"--greeting", "554 5.3.2 No service"}, true, SmtpErrc::Greeting, 257, 554},
        {"MAIL FROM without authentication",
         {"--auth", "LOGIN", "--auth-required"},
         false,
         SmtpErrc::MailFrom,
         261,
         530},
        {"DATA", {"--refuse-data"}, false, SmtpErrc::Data, 262, 554},
        {"end of message", {"--refuse-eom"}, false, SmtpErrc::EndOfMessage, 266, 554},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.options);
        ASSERT_NE(server.port(), 0) << server.errors();
        SmtpSession session;
        SmtpError error = errorOf([&] {
            connectPlain(session, server);
            session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
        });
        EXPECT_EQ(error.code(), c.code) << error.what();
        EXPECT_EQ(error.replyCode(), c.replyCode);
        EXPECT_EQ(error.what(), textWith(c.textId, error.replyText()));
        // A refused command leaves the session open; a refused greeting never opened it.
        EXPECT_EQ(session.isConnected(), !c.atConnect);
        // No row may leave a message taken.
        EXPECT_TRUE(server.events("mail").empty());
    }
}

TEST(SmtpSessionTest, DroppedConnectionDuringDataClosesTheSession) {
    SmtpTestServer server({"--drop-in-data"});
    ASSERT_NE(server.port(), 0) << server.errors();
    SmtpSession session;
    connectPlain(session, server);
    // Header plus 20000 lines of 42 bytes each, about 840,000 bytes, so data is still going out
    // when the server drops the connection.
    std::string big = "Subject: big\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "0123456789012345678901234567890123456789\r\n";

    SmtpError error = errorOf([&] { session.sendMessage("a@example.org", {"to@example.org"}, big); });
    EXPECT_EQ(error.failureCode(), transmit::kFailureDisconnected) << error.what();
    // Either code passes; the test pins only the failure code to kFailureDisconnected.
    EXPECT_TRUE(error.code() == SmtpErrc::ConnectionLost || error.code() == SmtpErrc::ServerClosed)
        << error.what();
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(server.events("dropped").size(), 1u);

    // After the drop, sending raises NotConnected at once, still with kFailureDisconnected as its
    // failure code.
    SmtpError next = errorOf([&] { session.sendMessage("a@example.org", {"to@example.org"}, kMessage); });
    EXPECT_EQ(next.code(), SmtpErrc::NotConnected);
    EXPECT_EQ(next.failureCode(), transmit::kFailureDisconnected);
}

TEST(SmtpSessionTest, StalledServerTimesOut) {
    struct Case {
        const char* stall;
        bool atConnect;
    };
    for (const Case& c : {Case{"greeting", true}, Case{"mail", false}, Case{"eom", false}}) {
        SCOPED_TRACE(c.stall);
        SmtpTestServer server({"--stall", c.stall});
        ASSERT_NE(server.port(), 0) << server.errors();
        SmtpSession session;
        // A 300 ms limit keeps the stalled rows short.
        session.setTimeout(300ms);
        // For stalls after connect, connect first, outside the timed part.
        if (!c.atConnect)
            connectPlain(session, server);
        const auto start = std::chrono::steady_clock::now();
        SmtpError error = errorOf([&] {
            if (c.atConnect)
                connectPlain(session, server);
            else
                session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
        });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error.code(), SmtpErrc::Timeout) << error.what();
        EXPECT_EQ(error.failureCode(), transmit::kFailureTimeout);
        // The time-out message is text 5013 as loaded, with no reply put in.
        EXPECT_EQ(error.what(), app::LoadResString(5013));
        // Well above the 300 ms limit, but bounding how long the session may hang.
        EXPECT_LT(took, 3s);
        EXPECT_FALSE(session.isConnected());
    }
}

TEST(SmtpSessionTest, DisconnectFromAnotherThreadEndsTheRunningCommandAtOnce) {
    struct Case {
        const char* stall;
        bool atConnect;
    };
    SmtpSession session; // one object for every case: a cancel leaves it usable
    // 30 s: only the cancel, not the time-out, may end the stalled command.
    session.setTimeout(30s);
    for (const Case& c : {Case{"greeting", true}, Case{"mail", false}, Case{"eom", false}}) {
        SCOPED_TRACE(c.stall);
        SmtpTestServer server({"--stall", c.stall});
        ASSERT_NE(server.port(), 0) << server.errors();
        if (!c.atConnect)
            connectPlain(session, server);
        // Atomic because the canceller thread writes it while the main thread reads it.
        std::atomic<std::chrono::steady_clock::rep> cancelledAt{0};
        // jthread joins when it leaves scope, so each canceller finishes before the next row uses
        // the session.
        std::jthread canceller([&] {
            std::this_thread::sleep_for(300ms);
            cancelledAt = std::chrono::steady_clock::now().time_since_epoch().count();
            // A disconnect without QUIT; the server must therefore record no quit.
            session.disconnect(false);
        });
        SmtpError error = errorOf([&] {
            if (c.atConnect)
                connectPlain(session, server);
            else
                session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
        });
        const auto ended = std::chrono::steady_clock::now().time_since_epoch().count();
        EXPECT_EQ(error.code(), SmtpErrc::Cancelled) << error.what();
        EXPECT_EQ(error.failureCode(), transmit::kFailureStoppedByUser);
        // Far below the 30 s time-out, and below libcurl's one-second progress interval as well.
        EXPECT_LT(std::chrono::steady_clock::duration(ended - cancelledAt.load()), 500ms);
        EXPECT_FALSE(session.isConnected());
        EXPECT_TRUE(server.events("quit").empty());
    }
    // After three cancels the same object must still connect and send.
    SmtpTestServer server({});
    connectPlain(session, server);
    session.sendMessage("a@example.org", {"to@example.org"}, kMessage);
    EXPECT_EQ(server.events("mail").size(), 1u);
}

TEST(SmtpSessionTest, AddressesThatWouldBreakACommandAreRefusedBeforeSending) {
    SmtpTestServer server({});
    ASSERT_NE(server.port(), 0) << server.errors();
    SmtpSession session;
    connectPlain(session, server);
    struct Case {
        const char* name;
        std::string sender;
        std::vector<std::string> recipients;
    };
    const Case cases[] = {
        {"no recipient", "a@example.org", {}},
        {"empty recipient", "a@example.org", {""}},
        {"line break in a recipient", "a@example.org", {"b@example.org\r\nRCPT TO:<x@example.org>"}},
        {"angle bracket in the sender", "a@example.org> SIZE=1", {"b@example.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpError error = errorOf([&] { session.sendMessage(c.sender, c.recipients, kMessage); });
        // Each address is refused before sending, with InvalidAddress.
        EXPECT_EQ(error.code(), SmtpErrc::InvalidAddress);
    }
    // Refused addresses leave the session connected, and the next valid message goes through.
    EXPECT_TRUE(session.isConnected());
    session.sendMessage("a@example.org", {"b@example.org"}, kMessage);
    EXPECT_EQ(server.events("mail").size(), 1u);
}

TEST(SmtpSessionTest, GracefulDisconnectDoesNotWaitLongerThanTheTimeoutForTheQuitReply) {
    // The server reads QUIT but never answers it.
    SmtpTestServer server({"--stall", "quit"});
    ASSERT_NE(server.port(), 0) << server.errors();
    SmtpSession session;
    session.setTimeout(1s);
    connectPlain(session, server);
    const auto start = std::chrono::steady_clock::now();
    session.disconnect(true);
    // With a 1 s time-out, the graceful disconnect must give up on the QUIT reply in under 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    // QUIT was still sent even though no reply came.
    EXPECT_EQ(server.events("quit").size(), 1u);
    EXPECT_FALSE(session.isConnected());
}

TEST(SmtpSessionTest, AMessageWhoseLastStepRaisesOrIsStoppedIsNotTaken) {
    // A type of its own, so EXPECT_THROW can tell it apart from an SmtpError.
    struct Refusal : std::runtime_error {
        Refusal() : std::runtime_error("the owner refuses") {}
    };
    struct Case {
        const char* name;
        std::function<void(SmtpSession&)> lastStep;
        bool raisesItsOwn; ///< sendMessage raises what the step raised, not an SmtpError
    };
    const Case cases[] = {
        {"the step raises", [](SmtpSession&) { throw Refusal(); }, true},
        {"a stop from another thread while it runs",
         [](SmtpSession& s) { std::thread([&s] { s.disconnect(false); }).join(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server({});
        SmtpSession session;
        connectPlain(session, server);
        auto send = [&] {
            // The last step runs in the callback sendMessage calls before the server can take the
            // message.
            session.sendMessage("a@example.org", {"to@example.org"}, kMessage, [&] { c.lastStep(session); });
        };
        if (c.raisesItsOwn)
            EXPECT_THROW(send(), Refusal);
        else
            EXPECT_EQ(errorOf(send).code(), SmtpErrc::Cancelled);
        // Both outcomes close the session.
        EXPECT_FALSE(session.isConnected());
        // Disconnecting a closed session does nothing.
        session.disconnect(true);
        // A message whose last step raised or was stopped must not be taken.
        EXPECT_TRUE(server.events("mail").empty());
    }
}

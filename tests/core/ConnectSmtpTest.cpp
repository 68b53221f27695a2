// Opening the SMTP session of a transmission: the authentication chosen from the settings, the fallback to
// the usual ports and what the log says about each attempt.
#include "LogFolderTest.h"
#include "SmtpTestServer.h"

#include "app/LogWriter.h"
#include "transmit/ConnectSmtp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace corvane;
using transmit::SmtpAuthMethod;
using transmit::SmtpConnectionType;

namespace {

// Adds nothing to LogFolderTest; the tests below pass its `log` member to ConnectSmtp and read the
// lines back with LogTexts.
class ConnectSmtpTest : public test::LogFolderTest {};

transmit::SmtpSettings settingsFor(int port, int type, int authType, int verifMethod = 0) {
    transmit::SmtpSettings s;
    s.smtpServer = "127.0.0.1";
    s.userId = "pop-user";
    s.password = "pop-secret";
    s.smtpPort = port;
    s.smtpConnectionType = type;
    s.smtpAuthType = authType;
    s.smtpVerifMethod = verifMethod;
    s.smtpUserName = "user";
    s.smtpPassword = "secret";
    return s;
}

} // namespace

// The table encodes these rules. An authType of 0 means no authentication, the userId pair and the
// label "No Auth", whatever verifMethod is. Any other authType gives the SMTP pair and "SMTP".
// Type 1 maps to Tls, 2 to StartTls, and 0 or the unknown 3 to Plain. On TLS or STARTTLS the
// method is Automatic. On a plain connection verifMethod picks it: 0 gives Login, 1 gives CramMd5
// and -1 gives Automatic.
TEST(ConnectSmtpChoiceTest, ChoosesMethodCredentialsAndLabelFromTheSettings) {
    struct Case {
        const char* name;
        int type, authType, verifMethod;
        SmtpAuthMethod method;
        const char* user;
        SmtpConnectionType connection;
        const char* label;
    };
    const Case cases[] = {
        {"TLS without authentication", 1, 0, 0, SmtpAuthMethod::None, "pop-user", SmtpConnectionType::Tls,
         "No Auth"},
        {"TLS with mode 6", 1, 6, 0, SmtpAuthMethod::Automatic, "user", SmtpConnectionType::Tls, "SMTP"},
        {"STARTTLS without authentication", 2, 0, 1, SmtpAuthMethod::None, "pop-user",
         SmtpConnectionType::StartTls, "No Auth"},
        {"STARTTLS, password method", 2, 5, 0, SmtpAuthMethod::Automatic, "user",
         SmtpConnectionType::StartTls, "SMTP"},
        {"plain without authentication", 0, 0, 1, SmtpAuthMethod::None, "pop-user", SmtpConnectionType::Plain,
         "No Auth"},
        {"unknown type, password method", 3, 5, 0, SmtpAuthMethod::Login, "user", SmtpConnectionType::Plain,
         "SMTP"},
        {"plain, CRAM-MD5", 0, 5, 1, SmtpAuthMethod::CramMd5, "user", SmtpConnectionType::Plain, "SMTP"},
        {"plain, no method chosen", 0, 5, -1, SmtpAuthMethod::Automatic, "user", SmtpConnectionType::Plain,
         "SMTP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto choice = transmit::ChooseSmtpAuth(settingsFor(25, c.type, c.authType, c.verifMethod));
        EXPECT_EQ(choice.method, c.method);
        EXPECT_EQ(choice.user, c.user);
        // The password must come from the same pair as the user: "user" goes with "secret", and
        // "pop-user" with "pop-secret".
        EXPECT_EQ(choice.password, std::string(c.user) == "user" ? "secret" : "pop-secret");
        EXPECT_EQ(choice.connectionType, c.connection);
        EXPECT_EQ(choice.logLabel, c.label);
    }
}

// The fallback ports depend on the connection. Plain without authentication adds 25 then 26, TLS
// adds 465, and authenticated plain adds 587. A fallback equal to the configured port is not tried
// again, so plain on 25 tries only 25 and 26, and TLS on 465 or STARTTLS on 587 tries a single
// port.
TEST_F(ConnectSmtpTest, TriesTheUsualPortsOnceEachAfterTheConfiguredOne) {
    // Nothing listens on these ports of 127.0.0.1, so every attempt is refused at once.
    struct Case {
        const char* name;
        int port, type, authType;
        std::vector<int> tried;
        const char* label;
    };
    const Case cases[] = {
        {"plain on 25", 25, 0, 0, {25, 26}, "No Auth"},
        {"plain on 2525", 2525, 0, 0, {2525, 25, 26}, "No Auth"},
        {"TLS on 465", 465, 1, 0, {465}, "No Auth"},
        {"STARTTLS on 587", 587, 2, 5, {587}, "SMTP"},
        {"TLS with mode 6", 2465, 1, 6, {2465, 465}, "SMTP"},
        {"authenticated plain", 2587, 0, 5, {2587, 587}, "SMTP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the comparison below sees only this case's
        // attempts.
        app::ResetLogFile(log);
        transmit::SmtpSession session;
        EXPECT_FALSE(transmit::ConnectSmtp(session, settingsFor(c.port, c.type, c.authType), log));
        EXPECT_FALSE(session.isConnected());
        std::vector<std::string> expected;
        for (int port : c.tried)
            expected.push_back("Unable to connect to SMTP server. ( 127.0.0.1:" + std::to_string(port) +
                               " / " + c.label + " )");
        // One failure line is expected per tried port, in the order tried, each carrying the label
        // of the chosen authentication.
        EXPECT_EQ(test::LogTexts(log), expected);
    }
}

TEST_F(ConnectSmtpTest, ConnectsOnTheConfiguredPort) {
    test::SmtpTestServer server({"--auth", "LOGIN"});
    // A port of 0 means the test server did not start; its errors are printed with the failure.
    ASSERT_NE(server.port(), 0) << server.errors();
    transmit::SmtpSession session;
    EXPECT_TRUE(transmit::ConnectSmtp(session, settingsFor(server.port(), 0, 5), log));
    EXPECT_EQ(test::LogTexts(log), std::vector<std::string>{"Connected to SMTP server. ( 127.0.0.1:" +
                                                            std::to_string(server.port()) + " / SMTP )"});
    // Exactly one authentication reached the server.
    EXPECT_EQ(server.events("auth").size(), 1u);
}

// The server offers STARTTLS with a self-signed certificate. Without smtpAllowUntrustedCert the
// attempt on the server's port fails, a line mentioning the certificate follows, and the STARTTLS
// fallback to 587 fails too. With the setting on, the same session connects on the first port.
TEST_F(ConnectSmtpTest, CertificateFailureIsLoggedAndTheSettingAcceptsTheServer) {
    const auto& certificate = test::SelfSignedCertificate();
    test::SmtpTestServer server({"--tls", "starttls", "--cert", certificate.cert.string(), "--key",
                                 certificate.key.string(), "--auth", "LOGIN"});
    ASSERT_NE(server.port(), 0) << server.errors();
    const std::string where = "127.0.0.1:" + std::to_string(server.port());
    auto settings = settingsFor(server.port(), 2, 5);
    transmit::SmtpSession session;
    EXPECT_FALSE(transmit::ConnectSmtp(session, settings, log));
    auto lines = test::LogTexts(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unable to connect to SMTP server. ( " + where + " / SMTP )");
    EXPECT_NE(lines[1].find("certificate"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Unable to connect to SMTP server. ( 127.0.0.1:587 / SMTP )");

    // The log is cleared, and the same session object is reused after the failed attempt.
    app::ResetLogFile(log);
    settings.smtpAllowUntrustedCert = true;
    EXPECT_TRUE(transmit::ConnectSmtp(session, settings, log));
    EXPECT_EQ(test::LogTexts(log),
              std::vector<std::string>{"Connected to SMTP server. ( " + where + " / SMTP )"});
}

TEST_F(ConnectSmtpTest, StopFromAnotherThreadEndsTheFallback) {
    test::SmtpTestServer server({"--stall", "greeting"});
    ASSERT_NE(server.port(), 0) << server.errors();
    transmit::SmtpSession session;
    // This thread calls disconnect on the session while ConnectSmtp waits for the stalled
    // greeting. It is declared after the session, so the jthread joins before the session it
    // references is destroyed.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.disconnect(false);
    });
    // Without the stop, 25 and 26 would be tried next.
    EXPECT_FALSE(transmit::ConnectSmtp(session, settingsFor(server.port(), 0, 0), log));
    // Only the configured port's failure appears, so the stop also ended the fallback loop.
    EXPECT_EQ(test::LogTexts(log), std::vector<std::string>{"Unable to connect to SMTP server. ( 127.0.0.1:" +
                                                            std::to_string(server.port()) + " / No Auth )"});
}

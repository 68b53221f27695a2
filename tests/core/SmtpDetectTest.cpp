// The automatic SMTP set-up and Test Connection: which trials they make, in which order, and what they log.
#include "LogFolderTest.h"
#include "SmtpTestServer.h"

#include "app/LogWriter.h"
#include "detect/InitialSetupForm.h"
#include "detect/SmtpDetect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

using namespace corvane;
using detect::TrialError;

namespace {

/// A server that accepts exactly the listed (port, method, connection type) trials.
class ScriptedTarget : public detect::SmtpTrialTarget {
public:
    // Connect succeeds only for a (port, method, connection type) triple in this set.
    std::set<std::tuple<int, int, int>> working;
    // Switches the failure text and sets the TrialError flag that marks a refused certificate.
    bool certificateFailures = false;
    // Each connect and disconnect is recorded in call order, so the tests can check that every
    // trial starts from a closed session.
    std::vector<std::string> calls;

    // Records the call with its arguments before answering, so even failed trials can be checked
    // for the method, type and credentials they used.
    std::optional<TrialError> connect(const std::string& host, int method, const std::string& user,
                                      const std::string& password, int port, int type) override {
        calls.push_back("connect " + host + ":" + std::to_string(port) + " m" + std::to_string(method) +
                        " t" + std::to_string(type) + " " + user + "/" + password);
        if (working.count({port, method, type}))
            return std::nullopt;
        return TrialError{certificateFailures ? "certificate not accepted" : "Unexpected response, 550 no",
                          certificateFailures};
    }
    // A graceful disconnect is recorded as "quit" and any other as "close".
    void disconnect(bool graceful) override { calls.push_back(graceful ? "quit" : "close"); }

    /// The ports of the connect calls, in order.
    std::vector<int> triedPorts() const {
        // Reads the number after the ':' in each connect record. stoi stops at the following
        // space, so "587 m5" gives 587.
        std::vector<int> ports;
        for (const auto& call : calls)
            if (call.rfind("connect ", 0) == 0)
                ports.push_back(std::stoi(call.substr(call.find(':') + 1)));
        return ports;
    }
};

// LogFolderTest supplies the log file that every test here writes to and reads back.
class SmtpDetectTest : public test::LogFolderTest {};

} // namespace

// The default rows are tried in order: 587 STARTTLS, 587 SSL, 465 SSL, 25 without SSL, then 25
// without authentication. Each failure is logged and the walk stops at the first success.
// Authenticated rows pass method 5 and the last row passes 0, so {25,0,0} matches only that last
// row.
TEST_F(SmtpDetectTest, DetectionTriesTheRowsInOrderUntilOneConnects) {
    struct Case {
        const char* name;
        std::set<std::tuple<int, int, int>> working;
        detect::DetectionResult expected;
        std::vector<std::string> log;
    };
    const std::string unable = "Unable to connect to SMTP server. ( mx:";
    const Case cases[] = {
        {"STARTTLS on 587",
         {{587, 5, 2}, {25, 0, 0}},
         {true, 587, 2, true},
         {"Connected to SMTP server. ( mx:587 / SMTP / STARTTLS )"}},
        {"port 25 without authentication only",
         {{25, 0, 0}},
         {true, 25, 0, false},
         {unable + "587 / SMTP / STARTTLS )", unable + "587 / SMTP / SSL )", unable + "465 / SMTP / SSL )",
          unable + "25 / SMTP / No SSL )", "Connected to SMTP server. ( mx:25 / No Auth / No SSL )"}},
        {"nothing",
         {},
         {},
         {unable + "587 / SMTP / STARTTLS )", unable + "587 / SMTP / SSL )", unable + "465 / SMTP / SSL )",
          unable + "25 / SMTP / No SSL )", unable + "25 / No Auth / No SSL )"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is reset for each case, so the expected lines are only this case's own.
        app::ResetLogFile(log);
        ScriptedTarget target;
        target.working = c.working;
        auto result = detect::DetectSmtpSettings(target, "mx", "jo", "pw", log);
        EXPECT_EQ(result.found, c.expected.found);
        EXPECT_EQ(result.port, c.expected.port);
        EXPECT_EQ(result.connectionType, c.expected.connectionType);
        EXPECT_EQ(result.authenticated, c.expected.authenticated);
        EXPECT_EQ(test::LogTexts(log), c.log);
        // Every trial starts from a closed session; a working one is left with QUIT.
        ASSERT_FALSE(target.calls.empty());
        // Every connect record must be directly preceded by "close", including the very first one.
        for (size_t i = 0; i < target.calls.size(); ++i) {
            if (target.calls[i].rfind("connect", 0) == 0) {
                EXPECT_EQ(target.calls[i - 1], "close");
            }
        }
        // A session is ended with QUIT only after a trial has connected; otherwise the last call
        // is a close.
        EXPECT_EQ(target.calls.back() == "quit", c.expected.found);
    }
    // An unauthenticated result on port 25 asks the port-25 question, and any other result asks
    // the save question.
    EXPECT_EQ(detect::DetectionQuestion({true, 25, 0, false}), detect::kDetectionPort25Question);
    EXPECT_EQ(detect::DetectionQuestion({true, 465, 1, true}), detect::kDetectionSaveQuestion);
}

// With only the first row, a refused certificate logs the failure line and then the reason on its
// own line.
TEST_F(SmtpDetectTest, DetectionLogsWhyACertificateWasRefused) {
    ScriptedTarget target;
    target.certificateFailures = true;
    auto result =
        detect::DetectSmtpSettings(target, "mx", "jo", "pw", log, std::span(detect::kDetectionRows).first(1));
    EXPECT_FALSE(result.found);
    EXPECT_EQ(test::LogTexts(log),
              (std::vector<std::string>{"Unable to connect to SMTP server. ( mx:587 / SMTP / STARTTLS )",
                                        "certificate not accepted"}));
}

// Every failed row is kept with its port and reason. DetectionFailureText treats reasons as equal
// when they differ only by a final period. It lists the ports once each in order, joined with
// commas and a final "or", and joins the reasons with semicolons. When any failure flags a
// certificate, it adds the advice about accepting it.
TEST_F(SmtpDetectTest, FailureTextNamesTheServerThePortsAndTheReasons) {
    ScriptedTarget target;
    const detect::DetectionRow onePort[] = {{2525, 2, false}, {2525, 1, false}, {2525, 0, false}};
    const detect::DetectionResult failed = detect::DetectSmtpSettings(target, "mx", "", "", log, onePort);
    ASSERT_EQ(failed.failures.size(), 3u); // every row tried is kept with its port and reason
    EXPECT_EQ(failed.failures[2].port, 2525);

    using Failure = detect::DetectionFailure;
    struct Case {
        const char* name;
        std::vector<Failure> failures;
        std::string expected;
    };
    const std::string advice = ". Check the server name and port, or whether the server needs a login.";
    const Case cases[] = {
        {"one port, one reason given three times",
         {{587, {"Couldn't connect to server", false}},
          {587, {"Couldn't connect to server.", false}},
          {587, {"Couldn't connect to server", false}}},
         "Could not connect to smtp.example.com on port 587: Couldn't connect to server" + advice},
        {"the usual ports, two reasons",
         {{587, {"Login denied", false}},
          {587, {"SSL connect error", false}},
          {465, {"SSL connect error", false}},
          {25, {"Login denied", false}}},
         "Could not connect to smtp.example.com on port 587, 465 or 25: Login denied; SSL connect error" +
             advice},
        {"a refused certificate says how to accept it",
         {{465, {"SSL peer certificate was not OK", true}}},
         "Could not connect to smtp.example.com on port 465: SSL peer certificate was not OK" + advice +
             " The server's certificate was not accepted: if you trust this server, tick \"Accept an "
             "untrusted certificate\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detect::DetectionResult result;
        result.failures = c.failures;
        EXPECT_EQ(detect::DetectionFailureText("smtp.example.com", result), c.expected);
    }
}

// CheckInitialSetup reports the first empty field in the order address, name, SMTP server, ID,
// password. ApplyInitialSetup stores the found port and connection type, with auth type 5 and
// method 0. It copies the user and password into both the SMTP and the POP3 credentials, after
// which NeedsInitialSetup turns false.
TEST(SmtpDetectResultTest, InitialSetupChecksItsFieldsAndStoresTheFoundSettings) {
    using Field = detect::SetupFieldProblem::Field;
    detect::InitialSetupFields fields{"me@example.org", "Me", "mx.example.org", "me", "pw"};
    EXPECT_FALSE(detect::CheckInitialSetup(fields));
    struct Case {
        std::string detect::InitialSetupFields::*member;
        Field field;
        const char* message;
    };
    const Case cases[] = {
        {&detect::InitialSetupFields::from, Field::From, "Please input Mail address."},
        {&detect::InitialSetupFields::name, Field::Name, "Please input Name."},
        {&detect::InitialSetupFields::smtpServer, Field::SmtpServer, "Please input SMTP server address."},
        {&detect::InitialSetupFields::userId, Field::UserId, "Please input ID."},
        {&detect::InitialSetupFields::password, Field::Password, "Please input Password."},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message);
        // Field i and every field after it are emptied, so the expected problem is always field i,
        // the first empty one.
        auto missing = fields; // this field and every later one empty: the first is reported
        for (size_t k = i; k < std::size(cases); ++k)
            missing.*cases[k].member = "";
        auto problem = detect::CheckInitialSetup(missing);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->field, cases[i].field);
        EXPECT_STREQ(problem->message, cases[i].message);
    }

    servers::ServerEntry entry;
    entry.smtpVerifMethod = 1;
    entry.smtpUserName = "old";
    entry.smtpPassword = "old";
    EXPECT_TRUE(detect::NeedsInitialSetup(entry));
    detect::ApplyInitialSetup(entry, {true, 587, 2, true}, fields);
    EXPECT_EQ(std::tie(entry.smtpPort, entry.smtpConnectionType, entry.smtpAuthType, entry.smtpVerifMethod),
              std::make_tuple(587, 2, 5, 0));
    EXPECT_EQ(std::tie(entry.smtpUserName, entry.smtpPassword, entry.userId, entry.password),
              std::make_tuple("me", "pw", "me", "pw"));
    EXPECT_EQ(std::tie(entry.from, entry.name, entry.smtpServer),
              std::make_tuple("me@example.org", "Me", "mx.example.org"));
    EXPECT_FALSE(detect::NeedsInitialSetup(entry));

    // Without authentication the SMTP credentials are emptied and the method stays.
    entry.smtpVerifMethod = 1;
    // Without authentication the auth type becomes 0, the method keeps its 1, and the SMTP
    // credentials are emptied.
    detect::ApplyDetectedSettings(entry, {true, 25, 0, false}, "me", "pw");
    EXPECT_EQ(std::tie(entry.smtpPort, entry.smtpAuthType, entry.smtpVerifMethod), std::make_tuple(25, 0, 1));
    EXPECT_EQ(entry.smtpUserName + entry.smtpPassword, "");
}

// TestSmtpConnection tries the configured port first. If that fails, a plain connection tries 25
// and then 26, skipping the configured port; TLS tries 465; STARTTLS on 587 tries nothing more. It
// passes only when the configured port works. If a neighbour works, that port is returned and
// logged as advice, while failing neighbours add no log lines.
TEST_F(SmtpDetectTest, TestConnectionTriesTheConfiguredPortThenItsNeighbours) {
    struct Case {
        const char* name;
        int port, mode, type;
        std::set<std::tuple<int, int, int>> working;
        bool passed;
        int workingPort;
        std::vector<int> tried;
        std::vector<std::string> log;
    };
    const std::string error = "Unexpected response, 550 no";
    const Case cases[] = {
        {"the configured port works",
         587,
         5,
         2,
         {{587, 5, 2}},
         true,
         587,
         {587},
         {"Connected to SMTP server. ( mx:587 / SMTP )"}},
        {"2525 fails, 25 works",
         2525,
         0,
         0,
         {{25, 0, 0}},
         false,
         25,
         {2525, 25},
         {"Unable to connect to SMTP server. ( mx:2525 / No Auth )", error,
          "Port setting is incorrect, change to port 25."}},
        {"25 fails, 26 works",
         25,
         0,
         0,
         {{26, 0, 0}},
         false,
         26,
         {25, 26},
         {"Unable to connect to SMTP server. ( mx:25 / No Auth )", error,
          "Port setting is incorrect, change to port 26."}},
        {"TLS where 465 fails too",
         2465,
         0,
         1,
         {},
         false,
         0,
         {2465, 465},
         {"Unable to connect to SMTP server. ( mx:2465 / No Auth )", error}},
        {"STARTTLS on 587 fails",
         587,
         5,
         2,
         {},
         false,
         0,
         {587},
         {"Unable to connect to SMTP server. ( mx:587 / SMTP )", error}},
        {"unknown type treated as plain",
         2525,
         0,
         7,
         {},
         false,
         0,
         {2525, 25, 26},
         {"Unable to connect to SMTP server. ( mx:2525 / No Auth )", error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the log held beforehand is dropped: afterwards it holds only this test's lines.
        std::ofstream(log) << "an old line\n";
        app::SetLogSwitch(false);
        ScriptedTarget target;
        target.working = c.working;
        auto result = detect::TestSmtpConnection(target, "mx", "jo", "pw", c.port, c.mode, c.type, log);
        EXPECT_EQ(result.passed, c.passed);
        EXPECT_EQ(result.workingPort, c.workingPort);
        EXPECT_EQ(target.triedPorts(), c.tried);
        EXPECT_EQ(test::LogTexts(log), c.log);
        // Any nonzero mode is sent as method 5. A type other than 1 or 2 is sent as 0, which is
        // why type 7 is tried as a plain connection.
        const std::string expectedArgs = " m" + std::to_string(c.mode ? 5 : 0) + " t" +
                                         std::to_string(c.type == 1 || c.type == 2 ? c.type : 0) + " jo/pw";
        for (const auto& call : target.calls) {
            if (call.rfind("connect", 0) == 0) {
                EXPECT_NE(call.find(expectedArgs), std::string::npos) << call;
            }
        }
    }
}

// This runs against a real SMTP session on a local test server that offers LOGIN. The session ends
// disconnected after exactly one AUTH and one QUIT.
TEST_F(SmtpDetectTest, TrialsRunOnARealSession) {
    test::SmtpTestServer server({"--auth", "LOGIN"});
    ASSERT_NE(server.port(), 0) << server.errors();
    transmit::SmtpSession session;
    detect::SessionTrialTarget target(session);
    // The plain server offers neither STARTTLS nor TLS, so the third row is the first that works.
    const detect::DetectionRow rows[] = {
        {server.port(), 2, true}, {server.port(), 1, true}, {server.port(), 0, true}};
    auto result = detect::DetectSmtpSettings(target, "127.0.0.1", "user", "secret", log, rows);
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.connectionType, 0);
    EXPECT_TRUE(result.authenticated);
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(server.events("auth").size(), 1u);
    EXPECT_EQ(server.events("quit").size(), 1u);

    // Mode 5 with type 0 passes on the server's port, and the log then holds only this test's
    // success line, without the detection lines before it.
    auto test = detect::TestSmtpConnection(target, "127.0.0.1", "user", "secret", server.port(), 5, 0, log);
    EXPECT_TRUE(test.passed);
    EXPECT_EQ(test::LogTexts(log), std::vector<std::string>{"Connected to SMTP server. ( 127.0.0.1:" +
                                                            std::to_string(server.port()) + " / SMTP )"});
}

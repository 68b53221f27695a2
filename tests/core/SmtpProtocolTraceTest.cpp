// Telling a failed SMTP transfer apart by its dialogue: scripted command and reply lines, the way libcurl
// reports them, against the error the session raises. Covers the steps a test server cannot easily refuse.
#include "transmit/SmtpProtocolTrace.h"
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>

using namespace corvane;
using transmit::SmtpAuthMethod;
using transmit::SmtpErrc;

namespace {

// One scripted dialogue line; the test loop sends 'C' lines to commandSent and any other line to
// replyLineReceived, each with CRLF appended.
struct Line {
    char from; ///< 'C' client, 'S' server
    const char* text;
};

// One scripted failure: the dialogue fed to the trace, the transfer failure passed to error(), and
// the code, failure code and message the resulting SmtpError must carry. The members from textId
// on have defaults, so most rows stop after textId.
struct Case {
    const char* name;
    std::vector<Line> dialogue;
    // The transfer outcome handed to trace.error() together with the dialogue; built with curl()
    // or with the timedOut or cancelled flag set.
    transmit::TransferFailure failure;
    SmtpErrc code;
    // Expected failureCode(): the last reply code when a server reply explains the failure, one of
    // the transmit::kFailure constants when none does, or 0.
    int failureCode;
    int textId = 0;            ///< when set, the message is this text with the last reply for %1
    const char* contains = ""; ///< otherwise a part of the message
    // Passed to error(). With a server offering only GSSAPI, Login expects AuthLogin with text
    // 272, while Automatic expects Ehlo with text 258 for the same dialogue.
    SmtpAuthMethod method = SmtpAuthMethod::Automatic;
    // Passed to startTransfer. The same ECONNRESET receive failure gives TlsReceive with it set
    // and ConnectionLost without it.
    bool tlsFromStart = false;
};

// Builds a failure from a libcurl code with an optional errno value and detail text; the timedOut
// and cancelled flags keep their defaults.
transmit::TransferFailure curl(int code, int systemError = 0, const char* detail = "") {
    transmit::TransferFailure f;
    f.curlCode = code;
    f.systemError = systemError;
    f.curlDetail = detail;
    return f;
}

// The greeting and EHLO exchange shared by the authentication and STARTTLS rows; its last 250 line
// offers LOGIN, PLAIN, CRAM-MD5 and NTLM.
const std::vector<Line> kGreeted = {{'S', "220 mx.example.org ESMTP"},
                                    {'C', "EHLO host"},
                                    {'S', "250-mx.example.org"},
                                    {'S', "250 AUTH LOGIN PLAIN CRAM-MD5 NTLM"}};

// Returns kGreeted followed by the given lines, so each row lists only the steps after EHLO.
std::vector<Line> greetedThen(std::vector<Line> rest) {
    std::vector<Line> all = kGreeted;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace

TEST(SmtpProtocolTraceTest, FailedTransfersAreNamedByTheirStepAndReply) {
    // Time-out and cancel are flagged on the failure itself, with no libcurl code set.
    transmit::TransferFailure timedOut;
    timedOut.timedOut = true;
    transmit::TransferFailure cancelled;
    cancelled.cancelled = true;
    // Each row gives name, dialogue, failure, expected code and failureCode, then textId,
    // contains, method and tlsFromStart where a row needs them.
    const Case cases[] = {
        {"greeting refused",
         {{'S', "554 no service"}},
         curl(CURLE_WEIRD_SERVER_REPLY),
         SmtpErrc::Greeting,
         554,
         257},
        {"EHLO and then HELO refused",
         {{'S', "220 hi"}, {'C', "EHLO host"}, {'S', "502 no"}, {'C', "HELO host"}, {'S', "501 neither"}},
         curl(CURLE_WEIRD_SERVER_REPLY),
         SmtpErrc::Helo,
         501,
         259},
        {"AUTH LOGIN refused", greetedThen({{'C', "AUTH LOGIN"}, {'S', "504 not today"}}),
         curl(CURLE_LOGIN_DENIED), SmtpErrc::AuthLogin, 504, 272},
        {"LOGIN user name refused",
         greetedThen({{'C', "AUTH LOGIN"}, {'S', "334 VXNlcm5hbWU6"}, {'C', "dXNlcg=="}, {'S', "535 who"}}),
         curl(CURLE_LOGIN_DENIED), SmtpErrc::AuthLoginUser, 535, 274},
        {"LOGIN password refused after an initial response",
         greetedThen(
             {{'C', "AUTH LOGIN dXNlcg=="}, {'S', "334 UGFzc3dvcmQ6"}, {'C', "c2VjcmV0"}, {'S', "535 no"}}),
         curl(CURLE_LOGIN_DENIED), SmtpErrc::AuthLoginPassword, 535, 276},
        {"CRAM-MD5 refused", greetedThen({{'C', "AUTH CRAM-MD5"}, {'S', "504 no"}}), curl(CURLE_LOGIN_DENIED),
         SmtpErrc::AuthCramMd5, 504, 278},
        {"NTLM refused",
         greetedThen({{'C', "AUTH NTLM TlRMTVNTUAAB"},
                      {'S', "334 TlRMTVNTUAAC"},
                      {'C', "TlRMTVNTUAAD"},
                      {'S', "535 no"}}),
         curl(CURLE_LOGIN_DENIED), SmtpErrc::AuthNtlm, 535, 516},
        {"STARTTLS refused", greetedThen({{'C', "STARTTLS"}, {'S', "454 TLS not available"}}),
         curl(CURLE_USE_SSL_FAILED), SmtpErrc::StartTls, 454, 630},
        {"no usable method for LOGIN",
         {{'S', "220 hi"}, {'C', "EHLO host"}, {'S', "250 AUTH GSSAPI"}},
         curl(CURLE_LOGIN_DENIED),
         SmtpErrc::AuthLogin,
         250,
         272,
         "",
         SmtpAuthMethod::Login},
        {"no usable method for the automatic choice",
         {{'S', "220 hi"}, {'C', "EHLO host"}, {'S', "250 AUTH GSSAPI"}},
         curl(CURLE_LOGIN_DENIED),
         SmtpErrc::Ehlo,
         250,
         258},
        {"recipient refused, then QUIT",
         {{'C', "MAIL FROM:<a@example.org>"},
          {'S', "250 OK"},
          {'C', "RCPT TO:<b@example.org>"},
          {'S', "550 no such user"},
          {'C', "QUIT"},
          {'S', "221 Bye"}},
         curl(CURLE_SEND_ERROR),
         SmtpErrc::RcptTo,
         550,
         270},
        {"multi-line refusal",
         {{'C', "MAIL FROM:<a@example.org>"}, {'S', "550-first"}, {'S', "550 second"}},
         curl(CURLE_SEND_ERROR),
         SmtpErrc::MailFrom,
         550,
         261},
        {"closed while the message went out",
         {{'C', "DATA"}, {'S', "354 go ahead"}},
         curl(CURLE_RECV_ERROR),
         SmtpErrc::ServerClosed,
         transmit::kFailureDisconnected,
         271},
        {"TLS receive failure",
         {{'C', "MAIL FROM:<a@example.org>"}},
         curl(CURLE_RECV_ERROR, ECONNRESET),
         SmtpErrc::TlsReceive,
         transmit::kFailureDisconnected,
         629,
         "",
         SmtpAuthMethod::None,
         true},
        {"TLS send failure",
         {{'C', "MAIL FROM:<a@example.org>"}},
         curl(CURLE_SEND_ERROR, EPIPE),
         SmtpErrc::TlsSend,
         transmit::kFailureDisconnected,
         632,
         "",
         SmtpAuthMethod::None,
         true},
        {"plain connection reset",
         {{'C', "MAIL FROM:<a@example.org>"}},
         curl(CURLE_RECV_ERROR, ECONNRESET),
         SmtpErrc::ConnectionLost,
         transmit::kFailureDisconnected,
         0,
         "reset"},
        {"connection refused",
         {},
         curl(CURLE_COULDNT_CONNECT, ECONNREFUSED, "Failed to connect to x port 1"),
         SmtpErrc::ConnectFailed,
         transmit::kFailureCannotConnect,
         0,
         "Failed to connect to x port 1"},
        {"certificate refused",
         {},
         curl(CURLE_PEER_FAILED_VERIFICATION, 0, "SSL certificate problem: self-signed"),
         SmtpErrc::Certificate,
         0,
         0,
         "certificate was not accepted (SSL certificate problem: self-signed)"},
        {"TLS handshake failed", {}, curl(CURLE_SSL_CONNECT_ERROR), SmtpErrc::TlsHandshake, 0, 631},
        {"time-out",
         {{'C', "MAIL FROM:<a@example.org>"}},
         timedOut,
         SmtpErrc::Timeout,
         transmit::kFailureTimeout,
         5013},
        {"stopped by the user",
         {{'C', "DATA"}},
         cancelled,
         SmtpErrc::Cancelled,
         transmit::kFailureStoppedByUser,
         5014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh trace for each row, so a reply kept from an earlier row cannot become this row's
        // last reply.
        transmit::SmtpProtocolTrace trace;
        trace.startTransfer(c.tlsFromStart);
        // Client lines sent right after a 334 challenge carry credentials; they are collected so
        // the message and reply text can be checked not to contain them.
        std::vector<std::string> secrets;
        bool challenged = false;
        for (const Line& line : c.dialogue) {
            if (line.from == 'C') {
                // challenged describes the previous server line: "c2VjcmV0" follows a 334 and is
                // collected, while "AUTH LOGIN dXNlcg==" follows a 250 line and is not.
                if (challenged)
                    secrets.push_back(line.text);
                // The trace receives each line whole, with its CRLF, as libcurl reports it.
                trace.commandSent(std::string(line.text) + "\r\n");
            } else {
                trace.replyLineReceived(std::string(line.text) + "\r\n");
                // rfind from position 0 is a prefix test: true only when the line starts with "334
                // ".
                challenged = std::string(line.text).rfind("334 ", 0) == 0;
            }
        }
        transmit::SmtpError error = trace.error(c.failure, c.method);
        const std::string message = error.what();
        EXPECT_EQ(error.code(), c.code) << message;
        EXPECT_EQ(error.failureCode(), c.failureCode);
        // Texts without %1, such as 5013 for the time-out, are compared exactly as loaded.
        if (c.textId != 0) {
            std::string text = app::LoadResString(c.textId);
            if (auto at = text.find("%1"); at != std::string::npos)
                text.replace(at, 2, error.replyText());
            EXPECT_EQ(message, text);
        } else {
            // An empty contains is found at position 0 and always matches, so every row that
            // leaves textId at 0 also sets contains.
            EXPECT_NE(message.find(c.contains), std::string::npos) << message;
        }
        // Each collected secret must be absent from both the message and the reply text.
        for (const std::string& secret : secrets) {
            EXPECT_EQ(message.find(secret), std::string::npos);
            EXPECT_EQ(error.replyText().find(secret), std::string::npos);
        }
    }
}

TEST(SmtpProtocolTraceTest, LastReplyKeepsAllLinesAndIgnoresTheAnswerToQuit) {
    transmit::SmtpProtocolTrace trace;
    trace.startTransfer(false);
    // Before any reply arrives the last reply code is 0.
    EXPECT_EQ(trace.lastReplyCode(), 0);
    trace.commandSent("RCPT TO:<b@example.org>\r\n");
    trace.replyLineReceived("550-5.1.1 first\r\n");
    // A line such as "550-" continues the reply, so the trace still waits for the line whose code
    // is followed by a space.
    EXPECT_TRUE(trace.awaitingReply());
    trace.replyLineReceived("550 5.1.1 second\r\n");
    trace.commandSent("QUIT\r\n");
    // The 221 answer to QUIT must not replace the 550 refusal.
    trace.replyLineReceived("221 Bye\r\n");
    EXPECT_EQ(trace.lastReplyCode(), 550);
    // Reply lines are joined with CRLF, and the last line end is dropped.
    EXPECT_EQ(trace.lastReplyText(), "550-5.1.1 first\r\n550 5.1.1 second");
    // A new transfer starts over, but the last reply stays until the next one arrives.
    trace.startTransfer(false);
    EXPECT_EQ(trace.lastReplyCode(), 550);
    trace.commandSent("MAIL FROM:<a@example.org>\r\n");
    trace.replyLineReceived("250 OK\r\n");
    // The first real reply of the new transfer replaces the kept 550.
    EXPECT_EQ(trace.lastReplyCode(), 250);
}

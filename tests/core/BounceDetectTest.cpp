// Returned-mail detection: the sample bounces of real mail servers, the rules of the report search, the
// phrase file, and the whole check against dovecot and a recipient database.
#include "../servers/DovecotServer.h"
#include "DbFixture.h"
#include "MailboxTestSupport.h"
#include "app/Base64.h"
#include "app/PasswordEncoding.h"
#include "mailbox/BounceDetector.h"
#include "mailbox/BouncePhrases.h"
#include "mailbox/EncodedWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using mailbox::BounceDetector;
using mailbox::MailMessage;

// Linear search, so a candidate counts wherever it stands in the list.
bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps the header up to and including the blank line that ends it. The full message reaches the
// detector only through the retrieval callback.
std::string HeaderOf(const std::string& message) {
    return message.substr(0, message.find("\r\n\r\n") + 4);
}

// exists answers from a set holding each sample's failed recipient plus two addresses no sample
// names, so every expected address is known.
TEST(BounceDetect, SampleBouncesGiveTheFailedRecipient) {
    std::set<std::string> database;
    for (const auto& s : test::BounceSamples())
        database.insert(s.failedRecipient);
    database.insert("gina.hart@example.com");
    database.insert("henry.ives@example.com");
    const BounceDetector detector(mailbox::DefaultBouncePhrases());
    auto exists = [&](const std::string& a) { return database.count(a) > 0; };

    // Every sample must be recognised and must give its failed recipient as a known address; any
    // other candidate must be unknown.
    for (const auto& sample : test::BounceSamples()) {
        SCOPED_TRACE(sample.file);
        const std::string message = test::ReadMailSample(sample.file);
        // The callback sets this flag, so the test can tell whether the detector fetched the whole
        // message.
        bool retrieved = false;
        auto findings = detector.Examine(
            MailMessage(HeaderOf(message)),
            [&] {
                retrieved = true;
                return message;
            },
            exists);
        EXPECT_TRUE(findings.recognised);
        EXPECT_TRUE(Has(findings.candidates, sample.failedRecipient));
        EXPECT_TRUE(findings.knownAddress);
        // Only the failed recipient of each bounce is an address of the database.
        for (const auto& c : findings.candidates)
            EXPECT_TRUE(c == sample.failedRecipient || !exists(c)) << c;
        // X-Failed-Recipients names a known address: the message is not read.
        EXPECT_EQ(retrieved, std::string(sample.file) != "bounce-exim-x-failed-recipients.eml");
    }
    // Ordinary mail must be turned down from the header alone; fetching its body fails the test.
    for (const auto& file : test::OrdinarySamples()) {
        SCOPED_TRACE(file);
        const std::string message = test::ReadMailSample(file);
        auto findings = detector.Examine(
            MailMessage(HeaderOf(message)),
            [&] {
                ADD_FAILURE() << "read an ordinary mail";
                return message;
            },
            exists);
        EXPECT_FALSE(findings.recognised);
        EXPECT_TRUE(findings.candidates.empty());
    }
}

// Only the subject decides here, since the body callback returns nothing and no address is known.
// Matching ignores letter case and runs on the decoded subject, so a phrase split over two
// Q-encoded words still matches. Text after the phrase does not hide it.
TEST(BounceDetect, SubjectRecognition) {
    struct Case {
        const char* name;
        const char* subject;
        bool returned;
    };
    const Case cases[] = {
        {"phrase at the start, more text after", "Mail delivery failed: returning message to sender", true},
        {"other letter case", "Failure Notice", true},
        {"Delivery Status Notification with a blank", "Delivery Status Notification (Failure)", true},
        {"Japanese phrase in an encoded word", "=?ISO-2022-JP?B?GyRCR1s/LklURz0bKEI=?=", true},
        {"Q-encoded, split over two words", "=?utf-8?q?Undeliver?= =?utf-8?q?able=3A_offers?=", true},
        {"ordinary", "Re: delivery of the brochures", false},
        {"no subject", "", false},
    };
    const BounceDetector detector(mailbox::DefaultBouncePhrases());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A minimal header: From, Subject and the blank line that ends it.
        const MailMessage header(std::string("From: x@example.com\r\nSubject: ") + c.subject + "\r\n\r\n");
        auto findings = detector.Examine(
            header, [] { return std::string(); }, [](const std::string&) { return false; });
        EXPECT_EQ(findings.recognised, c.returned);
    }
}

// An announcement line starts the scan. The address may be on that line or on a later one after
// blank lines, inside angle brackets or after a colon, and it comes back lowercased. An
// announcement without the word error, or an address with no dot after the at sign, gives nothing.
TEST(BounceDetect, LineScan) {
    struct Case {
        const char* name;
        const char* text;
        const char* address; // nullptr: none
    };
    const Case cases[] = {
        {"permanent fatal errors, address on the next line in capitals",
         "Hello\r\n----- The following addresses had permanent fatal errors "
         "-----\r\n<Bob.Ray@Example.COM>\r\n",
         "bob.ray@example.com"},
        {"rejected address on the first line itself",
         "Rejected address <ann@example.org>: 550 no such user\r\n", "ann@example.org"},
        {"blank lines passed over, address after a colon",
         "The following address had a fatal delivery error:\r\n\r\n   \r\nRecipient: carl@example.net\r\n",
         "carl@example.net"},
        {"announcement without the word error",
         "I could not deliver to the following addresses.\r\n<d@example.com>\r\n", nullptr},
        {"no dot after the at sign", "Rejected address <root@localhost>\r\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = mailbox::ScanLinesForAddress(c.text);
        // gtest builds the failure message only when a check fails, so *found is read only when a
        // value is there.
        if (c.address)
            EXPECT_EQ(found.value_or("(none)"), c.address);
        else
            EXPECT_FALSE(found.has_value()) << *found;
    }
}

// SearchReport lists candidates in the order found. Final-Recipient matches with its address type
// in any letter case and with or without a blank after the semicolon. The last character of the
// address survives whatever the line end, or with no line end at all.
TEST(BounceDetect, ReportSearch) {
    struct Case {
        const char* name;
        const char* text;
        const char* first; // the first candidate taken
    };
    const Case cases[] = {
        {"Final-Recipient with address type, CR LF",
         "Reporting-MTA: dns; mx.example.com\r\nFinal-Recipient: rfc822; erin@example.com\r\nAction: "
         "failed\r\n",
         "erin@example.com"},
        {"LF line ends keep the last character",
         "Final-Recipient: RFC822; erin@example.com\nAction: failed\n", "erin@example.com"},
        {"last line without a line end", "Final-Recipient: rfc822;erin@example.com", "erin@example.com"},
        {"To: line", "Delivery failed.\r\nTo: frank@example.com\r\n", "frank@example.com"},
        {"address in angle brackets", "Failed:\r\n<gus@example.com>: mailbox full\r\n", "gus@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = mailbox::SearchReport(c.text);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), c.first);
    }
    // The copy of the original mail is not searched.
    auto found =
        mailbox::SearchReport("Delivery failed.\r\n--- original mail follows ---\r\nTo: kim@example.com\r\n");
    EXPECT_FALSE(Has(found, "kim@example.com"));
}

// The boundary parameter is found among the other parameters, quoted with either quote mark or
// unquoted. A type that is not multipart gives an empty boundary even when the parameter is there.
TEST(BounceDetect, BoundaryAndFirstPart) {
    struct Case {
        const char* name;
        const char* contentType;
        const char* boundary;
    };
    const Case cases[] = {
        {"quoted, last", "multipart/report; report-type=delivery-status; boundary=\"abc/def\"", "abc/def"},
        {"unquoted", "multipart/mixed; boundary=1733-eximdsn-17", "1733-eximdsn-17"},
        {"followed by another parameter",
         "multipart/report; boundary=\"0000a1\"; report-type=delivery-status", "0000a1"},
        {"apostrophes", "multipart/mixed; boundary='x1'", "x1"},
        {"not multipart", "text/plain; boundary=zz", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mailbox::BoundaryOf(c.contentType), c.boundary);
    }
    // A body that opens with the delimiter; the first part is Base64.
    const MailMessage message("Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n"
                              "Content-Transfer-Encoding:  Base64 \r\n\r\n" +
                              app::EncodeBase64("first part\r\n") + "\r\n--b1\r\nsecond\r\n--b1--\r\n");
    // The first part runs from the opening delimiter to the next one and is decoded by its
    // transfer encoding, which is read despite capitals and surrounding blanks.
    EXPECT_EQ(mailbox::ReportText(message, "b1"), "first part\r\n");
    // Without a closing delimiter the whole body is searched.
    const MailMessage open("Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n\r\nonly part\r\n");
    // With no further delimiter nothing is cut off, so the opening delimiter line stays in the
    // text.
    EXPECT_EQ(mailbox::ReportText(open, "b1"), "--b1\r\n\r\nonly part\r\n");
}

// Encoded words are decoded through their charset and joined with the blank between them dropped,
// so a UTF-8 character split across two words comes back whole. In Q encoding an underscore is a
// space. Text around the words stays, and a word with an unknown charset or no proper closing is
// kept as written.
TEST(BounceDetect, EncodedWordDecoding) {
    struct Case {
        const char* name;
        const char* value;
        const char* decoded;
    };
    const Case cases[] = {
        {"ISO-2022-JP, B", "=?ISO-2022-JP?B?GyRCR1s/LklURz0bKEI=?=", "配信不能"},
        {"UTF-8 split inside a character", "=?UTF-8?B?6YWN5L+h?= =?UTF-8?B?5YGc5q2i?=", "配信停止"},
        {"Q with underscore and text around", "Re: =?iso-8859-1?Q?Caf=E9_menu?= today",
         "Re: Café menu today"},
        {"unknown charset stays", "=?x-unknown?B?YWJj?=", "=?x-unknown?B?YWJj?="},
        {"not an encoded word", "=?broken", "=?broken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mailbox::DecodeEncodedWords(c.value), c.decoded);
    }
}

TEST(BouncePhrases, FileIsReadOrReplacedByTheDefaults) {
    // A random suffix keeps separate runs from sharing a folder.
    const fs::path dir =
        fs::temp_directory_path() / ("corvane-phrases-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // The phrase file's name derives from the settings file: Corvane.ini gives
    // Corvane-BouncedMail.txt beside it.
    const fs::path file = mailbox::BouncePhraseFilePath(dir / "Corvane.ini");
    EXPECT_EQ(file.filename(), "Corvane-BouncedMail.txt");
    struct Case {
        const char* name;
        std::optional<std::string> content; // nullopt: no file
        std::vector<std::string> phrases;   // empty: the defaults
    };
    // A readable file gives its lines trimmed, with blank lines dropped. It is read as UTF-8, or
    // as UTF-16 when a byte order mark says so. A missing or blank-only file gives the defaults.
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, {}},
        {"blank lines only", std::string("\r\n   \r\n\t\n"), {}},
        {"UTF-8 without mark, trimmed",
         std::string("  Bounce A \r\n\r\nメール不達\n"),
         {"Bounce A", "メール不達"}},
        {"UTF-16 little endian",
         std::string("\xFF\xFE"
                     "X\0y\0\r\0\n\0Z\0",
                     12),
         {"Xy", "Z"}},
        {"UTF-16 big endian", std::string("\xFE\xFF\0Q\0\n\0R", 8), {"Q", "R"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed every round, because the cases that fall back to the defaults write a file that
        // would otherwise reach the next case.
        fs::remove(file);
        if (c.content)
            std::ofstream(file, std::ios::binary) << *c.content;
        const auto phrases = mailbox::LoadBouncePhrases(file);
        if (!c.phrases.empty()) {
            EXPECT_EQ(phrases, c.phrases);
            continue;
        }
        // On the fallback path the file is written out: a UTF-8 byte order mark, then one phrase
        // per LF-ended line. The check covers 21 bytes: 3 of mark plus the 18 of failure notice,
        // its line feed and DEL.
        EXPECT_EQ(phrases, mailbox::DefaultBouncePhrases());
        std::ifstream in(file, std::ios::binary);
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_EQ(written.str().substr(0, 21), "\xEF\xBB\xBF"
                                               "failure notice\nDEL");
        // Reading the written file gives the defaults back, so the written form round-trips.
        EXPECT_EQ(mailbox::LoadBouncePhrases(file), mailbox::DefaultBouncePhrases()); // reads back the same
    }
    fs::remove_all(dir);
}

/// The whole returned-mail check against dovecot and a database.
class ReturnedMailCheck : public test::DbFixture {
protected:
    // Inserts every sample's failed recipient plus three addresses that no sample names.
    void fillDatabase() {
        for (const auto& s : test::BounceSamples())
            insert(s.failedRecipient);
        for (const char* other : {"gina.hart@example.com", "henry.ives@example.com", "tanaka@example.jp"})
            insert(other);
    }
    // Changes the current group and display mode of data as a side effect, then collects field 0
    // of each row.
    std::set<std::string> groupMembers(int groupId) {
        data->SetCurrentGroup(groupId);
        data->SetDisplayMode(db::DisplayMode::All);
        std::set<std::string> members;
        for (int p = 0; p < data->View().count(); ++p)
            members.insert(data->View().row(p).fields[0]);
        return members;
    }
};

// Ten messages, six of them bounces; the observer counts show all ten were examined and six
// addresses handled. Moving keeps all nine records, six of them now in the Bounced group. Deleting
// leaves only the three others.
TEST_F(ReturnedMailCheck, TenMessagesSixReturned) {
    struct Case {
        const char* name;
        bool move;
        bool deleteMails;
        const char* text;
    };
    const Case cases[] = {
        {"move and delete the mails", true, true,
         "Completed (6 addresses were moved to Bounced Emails group)"},
        {"move, keep the mails", true, false, "Completed (6 addresses were moved to Bounced Emails group)"},
        {"delete the records", false, true, "Completed (6 addresses were deleted from database)"},
    };
    std::set<std::string> failed;
    for (const auto& s : test::BounceSamples())
        failed.insert(s.failedRecipient);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case, so one case's moves or deletions don't reach the next.
        data = makeData(100);
        data->DbMakeWorkingPath();
        ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
        ASSERT_TRUE(data->DbConnect());
        fillDatabase();
        test::DovecotServer server;
        // Returned and ordinary mail mixed.
        for (size_t i = 0; i < 6; ++i) {
            // Bounces and ordinary mails alternate for the first four of each, then the last two
            // bounces follow.
            server.AddMessage(test::ReadMailSample(test::BounceSamples()[i].file));
            if (i < 4)
                server.AddMessage(test::ReadMailSample(test::OrdinarySamples()[i]));
        }
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;

        test::RecordingObserver observer;
        mailbox::ReturnedMailOptions options{c.move, c.deleteMails, mailbox::DefaultBouncePhrases()};
        mailbox::MailboxCheck check(server.Account(true), options, *data, observer);
        // Changes are made durable through the test's commit before the database is inspected.
        check.setMakeDurable(test::CommitDatabase(*data));
        // Start runs the check in the background, and Wait blocks until it has finished, before
        // Result is read.
        check.Start();
        check.Wait();
        const auto& result = check.Result();
        EXPECT_EQ(result.text, c.text) << result.errorText;
        EXPECT_FALSE(result.warning);
        EXPECT_TRUE(observer.finishedCalled);
        EXPECT_EQ(observer.range, 10);
        EXPECT_EQ(observer.position, 10);
        EXPECT_EQ(result.count, 6);

        if (c.move) {
            EXPECT_EQ(groupMembers(db::BouncedGroupId), failed);
        } else {
            EXPECT_TRUE(groupMembers(db::BouncedGroupId).empty());
            for (const auto& a : failed)
                EXPECT_FALSE(data->AddressExists(a)) << a;
        }
        EXPECT_TRUE(data->AddressExists("gina.hart@example.com"));
        EXPECT_EQ(data->CountRecords(), c.move ? 9 : 3);

        const auto left = server.Messages();
        // With deletion, only the four ordinary mails remain, in the order they were added.
        ASSERT_EQ(left.size(), c.deleteMails ? 4u : 10u);
        for (size_t i = 0; c.deleteMails && i < 4; ++i)
            EXPECT_EQ(left[i], test::ReadMailSample(test::OrdinarySamples()[i])) << i;
    }
}

// The same bounce three times, served by a scripted session instead of a server. Each message is
// deleted, but its address is moved and counted only once.
TEST_F(ReturnedMailCheck, SameAddressInThreeMailsIsMovedOnce) {
    fillDatabase();
    const std::string bounce = test::ReadMailSample("bounce-exim-x-failed-recipients.eml");
    test::RecordingObserver observer;
    mailbox::ReturnedMailOptions options{true, true, mailbox::DefaultBouncePhrases()};
    mailbox::Pop3Account account;
    account.server = "pop.example.com";
    account.user = "u";
    account.password = "p";
    mailbox::MailboxCheck check(account, options, *data, observer);
    test::ScriptedMailbox box;
    box.messages = {bounce, bounce, bounce};
    check.setSessionFactory(box.Factory());
    check.setMakeDurable(test::CommitDatabase(*data));
    // Run works through the check directly and returns its result, with no Start and Wait.
    auto result = check.Run();
    EXPECT_EQ(box.deleted, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(result.text, "Completed (1 addresses were moved to Bounced Emails group)");
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(std::count(result.addresses.begin(), result.addresses.end(), "emil.fischer@example.de"), 1);
    EXPECT_EQ(groupMembers(db::BouncedGroupId), std::set<std::string>{"emil.fischer@example.de"});
}

// The command line works on a saved .klb file, with settings read from data/Corvane.ini under
// root. Afterwards the file is reopened to confirm that the moves were saved.
TEST_F(ReturnedMailCheck, CommandLineOnADatabaseFile) {
    fillDatabase();
    const fs::path klb = root / "recipients.klb";
    ASSERT_NO_THROW(data->DbSaveAs(klb));
    test::DovecotServer server;
    for (size_t i = 0; i < 6; ++i) {
        server.AddMessage(test::ReadMailSample(test::BounceSamples()[i].file));
        if (i < 4)
            server.AddMessage(test::ReadMailSample(test::OrdinarySamples()[i]));
    }
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    fs::create_directories(root / "data");
    const auto account = server.Account(true);
    // Writes the server settings with the password passed through EncodePassword. The user is a
    // parameter, so an empty one can be written first.
    auto writeSettings = [&](const std::string& user) {
        std::ofstream(root / "data" / "Corvane.ini")
            << "[SETUP]\r\nPOPServer=" << account.server << "\r\nPOPPort=" << account.port
            << "\r\nPOPSSL=1\r\nPOPAllowUntrustedCert=1\r\nUserID=" << user
            << "\r\nPassword=" << app::EncodePassword(account.password)
            << "\r\n[BOUNCED]\r\nMoveBouncedRecipient=1\r\nDelBouncedEmail=1\r\n";
    };

    struct Refused {
        const char* name;
        std::string args;
        const char* message;
    };
    // With an empty user ID the settings are incomplete, which the second refusal relies on.
    writeSettings("");
    const Refused refused[] = {
        {"missing file", "check-bounces '" + (root / "mail.kly").string() + "'", "does not exist"},
        {"incomplete settings", "check-bounces '" + klb.string() + "'",
         "Please enter your POP/IMAP server settings in the Server Settings dialog."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        auto run = test::RunCli(root, r.args);
        // A refused run exits with status 2 and states why on standard error.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }

    writeSettings(account.user);
    // With complete settings and --save, the run must end with status 0 and the completion line on
    // standard output. The six bounces must be gone from the server, and the phrase file must be
    // written beside the settings.
    auto run = test::RunCli(root, "check-bounces '" + klb.string() + "' --save");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Completed (6 addresses were moved to Bounced Emails group)\n");
    EXPECT_EQ(server.Messages().size(), 4u);
    EXPECT_TRUE(fs::exists(root / "data" / "Corvane-BouncedMail.txt"));

    // A new connection on a copy of the saved file shows the failed recipients now in the Bounced
    // group.
    data->DbDisconnect(true);
    data = makeData(100);
    data->DbOpenCopy(klb);
    ASSERT_TRUE(data->DbConnect());
    std::set<std::string> failed;
    for (const auto& s : test::BounceSamples())
        failed.insert(s.failedRecipient);
    EXPECT_EQ(groupMembers(db::BouncedGroupId), failed);
}

} // namespace

/*
 * Tests the compose library on attachment files: when they are read, the error each unusable file
 * raises, how a record's allocated attachment list is built and expanded, what content type each
 * file gets, and how a ComposeCache shares encoded parts between mails. BuildMessage makes a
 * ComposedMessage whose serialize(cache) reads the files and writes the mail, while the fixture's
 * compose helper builds and serializes in one step. Each written mail is parsed by InspectMail or
 * InspectMails into MailFacts, keys such as "part1.sha256" or "tree", and compared with the sha256
 * of the bytes written. A message must be serialized with the cache it was built with.
 */
#include "ComposeFixture.h"

#include "app/TextHelpers.h"
#include "compose/AttachmentFiles.h"
#include "compose/ComposeError.h"
#include "compose/MimeParts.h"

#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace corvane;
using corvane::test::ComposeFixture;
using corvane::test::InspectMail;
using corvane::test::InspectMails;
using corvane::test::MailFacts;

namespace {

/// The file names of the attachment parts of a parsed mail, in order.
std::vector<std::string> AttachedNames(MailFacts& mail) {
    // Part 0 is the text body, so attachments in a plain mail start at part 1.
    std::vector<std::string> names;
    for (int part = 0; part < std::stoi(mail["parts"]); ++part) {
        const std::string key = "part" + std::to_string(part) + ".";
        // Only parts with an attachment disposition count, so inline pictures are left out.
        if (mail[key + "disposition"] == "attachment")
            names.push_back(mail[key + "filename"]);
    }
    return names;
}

} // namespace

class ComposeFilesTest : public ComposeFixture {
protected:
    // Clearing the HTML template gives a plain-text mail whose only extra parts are the given
    // attachments, which replace those of fullInput.
    compose::MessageInput plainWith(std::vector<std::string> attachments) const {
        compose::MessageInput input = fullInput();
        input.htmlTemplateName.clear();
        input.attachments = std::move(attachments);
        return input;
    }
};

TEST_F(ComposeFilesTest, FilesAreReadWhenTheMessageIsWrittenNotWhenItIsBuilt) {
    const auto later = files / "later.txt";
    compose::ComposeCache cache;
    // Building succeeds although the file is missing; only serialize opens it.
    compose::ComposedMessage message = compose::BuildMessage(plainWith({later.string()}), cache);
    try {
        (void)message.serialize(cache);
        FAIL() << "a missing attachment must fail the mail";
    } catch (const compose::ComposeError& error) {
        EXPECT_TRUE(error.isFileNotFound());
        // The low 16 bits hold the errno, here 2, ENOENT.
        EXPECT_EQ(error.systemError() & 0xFFFF, 2);
        EXPECT_EQ(std::string(error.what()), app::SystemErrorText(2));
        EXPECT_EQ(error.path(), later.string());
    }
    // Serializing the same message after each rewrite shows that the file's bytes are read anew
    // every time.
    write(later, "first");
    const std::string first = message.serialize(cache);
    write(later, "second, longer");
    const std::string second = message.serialize(cache);
    std::vector<MailFacts> facts = InspectMails({first, second}, root);
    EXPECT_EQ(facts[0]["part1.sha256"], sha256("first"));
    EXPECT_EQ(facts[1]["part1.sha256"], sha256("second, longer"));
}

TEST_F(ComposeFilesTest, UnusableFilesFailWithTheirOwnError) {
    struct Row {
        const char* name;
        std::filesystem::path file;
        compose::ComposeError::Kind kind;
        std::string description;
    };
    const auto huge = files / "huge.bin";
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Exactly 4 GiB, 4294967296 bytes, which must be refused as too large.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0); // sparse: takes no room
        ::close(fd);
    }
    // A folder given as a file is unreadable with EISDIR, a missing folder gives ENOENT, and the 4
    // GiB file has its own text.
    const Row rows[] = {
        {"Folder", files, compose::ComposeError::Kind::FileUnreadable, app::SystemErrorText(EISDIR)},
        {"FourGiB", huge, compose::ComposeError::Kind::FileTooLarge, "File too large to send."},
        {"MissingFolder", files / "nowhere" / "a.pdf", compose::ComposeError::Kind::FileNotFound,
         app::SystemErrorText(ENOENT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        compose::MessageInput input = plainWith({row.file.string()});
        try {
            (void)compose(input);
            ADD_FAILURE() << "expected an error";
        } catch (const compose::ComposeError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(std::string(error.what()), row.description);
        }
    }
}

TEST_F(ComposeFilesTest, MissingAllocatedFilesAreLeftOutOnlyWhenAllowed) {
    write(files / "a.pdf", "A");
    write(root / "outside.pdf", "secret");
    const std::string folder = files.string();
    struct Row {
        const char* name;
        std::string allocated;
        bool sendIfNotFound;
        bool fails;
        std::vector<std::string> attached;
    };
    // The fixed "price list.pdf" comes first in every passing row; a missing name and a name
    // leaving the folder are dropped when allowed and fail the mail otherwise.
    const Row rows[] = {
        {"MissingLeftOut",
         folder + "/a.pdf;" + folder + "/missing.pdf;",
         true,
         false,
         {"price list.pdf", "a.pdf"}},
        {"MissingFailsTheMail", folder + "/a.pdf;" + folder + "/missing.pdf;", false, true, {}},
        {"NameLeavingTheFolderCountsAsMissing", folder + "/../outside.pdf;", true, false, {"price list.pdf"}},
        {"NameLeavingTheFolderFailsTheMail", folder + "/../outside.pdf;", false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        compose::MessageInput input = plainWith({(files / "price list.pdf").string()});
        input.allocatedAttachments = row.allocated;
        input.sendIfAttachmentNotFound = row.sendIfNotFound;
        input.useFileExtensions = true;
        // A failing row is not inspected.
        if (row.fails) {
            EXPECT_THROW((void)compose(input), compose::ComposeError);
            continue;
        }
        MailFacts mail = InspectMail(compose(input), root);
        EXPECT_EQ(AttachedNames(mail), row.attached);
    }
}

TEST_F(ComposeFilesTest, EntriesWithoutExtensionAttachEveryFileOfThatName) {
    write(files / "report.pdf", "pdf");
    write(files / "report.txt", "txt");
    write(files / "reporting.doc", "no");
    const std::string report = (files / "report").string();
    const std::string pdf = (files / "report.pdf").string();
    compose::FolderIndex folders;
    // Without extensions, "report" expands to every report.* file in name order but not
    // reporting.doc; with extensions, or when the entry has one, it stays as given.
    EXPECT_EQ(compose::ExpandAttachmentEntry(report, false, folders),
              (std::vector<std::string>{pdf, (files / "report.txt").string()}));
    EXPECT_EQ(compose::ExpandAttachmentEntry(report, true, folders), std::vector<std::string>{report});
    EXPECT_EQ(compose::ExpandAttachmentEntry(pdf, false, folders), std::vector<std::string>{pdf});

    compose::MessageInput input = plainWith({});
    input.allocatedAttachments = report + ";";
    input.useFileExtensions = false;
    MailFacts mail = InspectMail(compose(input), root);
    EXPECT_EQ(AttachedNames(mail), (std::vector<std::string>{"report.pdf", "report.txt"}));
    // The body comes first, then the two matched files.
    EXPECT_EQ(mail["tree"], "multipart/mixed[text/plain,application/pdf,text/plain]");
}

TEST_F(ComposeFilesTest, AllocatedListKeepsThePathsOfTheRecordsFiles) {
    write(files / "a.pdf", "A");
    write(files / "report.pdf", "R");
    write(root / "outside.pdf", "secret");
    const std::string folder = files.string();
    struct Row {
        const char* name;
        bool enabled, sendIfNotFound;
        const char* field;
        std::string expected;
    };
    // " report ,, ;" is trimmed and its empty entries skipped, giving folder/report; a missing
    // name is dropped when sendIfNotFound is set, and every name is kept when it is not, so the
    // mail fails later.
    const Row rows[] = {
        {"Disabled", false, true, "a.pdf", ""},
        {"SecondMissingIsDropped", true, true, "a.pdf; missing.pdf", folder + "/a.pdf;"},
        {"EveryNameKeptWhenMissingFailsTheMail", true, false, "a.pdf; missing.pdf",
         folder + "/a.pdf;" + folder + "/missing.pdf;"},
        {"NameWithoutExtensionMatchesByPrefix", true, true, " report ,, ;", folder + "/report;"},
        {"NameLeavingTheFolderIsNotFound", true, true, "../outside.pdf", ""},
    };
    for (const Row& row : rows) {
        compose::AllocationSettings settings;
        settings.enabled = row.enabled;
        // The record's attachment column; the row's field text is passed directly below.
        settings.field = 2;
        settings.folder = folder;
        settings.sendIfNotFound = row.sendIfNotFound;
        compose::FolderIndex folders;
        EXPECT_EQ(compose::AllocatedAttachmentList(settings, row.field, folders), row.expected) << row.name;
    }
}

TEST_F(ComposeFilesTest, SharedFilesAreEncodedOncePerRunAndEmptyOrLargeFilesKeepTheirBytes) {
    compose::ComposeCache cache;
    std::vector<std::string> mails;
    for (int record = 0; record < 3; ++record) {
        compose::MessageInput input = fullInput();
        input.subject = "Offer " + std::to_string(record);
        mails.push_back(compose(input, &cache));
    }
    // Three mails attaching the same three files need one encoding per file.
    EXPECT_EQ(cache.encodeCount(), 3u); // logo.png, bg.gif, price list.pdf
    write(preview / "logo.png", binary(3001, 5));
    // Only the rewritten logo is encoded again, so the count rises by exactly one.
    mails.push_back(compose(fullInput(), &cache));
    EXPECT_EQ(cache.encodeCount(), 4u);

    // A file above the cache's limit is streamed from disk and encoded while the message is written.
    write(files / "empty.dat", "");
    const std::string big = binary(200000, 13);
    write(files / "big.dat", big);
    // A cache with smaller limits, so the 200000-byte big.dat is above its limit and is not held
    // in the cache.
    compose::ComposeCache small(1 << 20, 1024);
    compose::MessageInput input = plainWith({(files / "empty.dat").string(), (files / "big.dat").string()});
    mails.push_back(compose(input, &small));
    std::vector<MailFacts> facts = InspectMails(mails, root);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(facts[i]["subject"], "Offer " + std::to_string(i));
    EXPECT_EQ(facts[3]["part2.sha256"], sha256(binary(3001, 5))); // the cache's parts carry the new logo
    MailFacts& last = facts.back();
    EXPECT_EQ(last["part1.filename"], "empty.dat");
    EXPECT_EQ(last["part1.sha256"], sha256(""));
    EXPECT_EQ(last["part2.filename"], "big.dat");
    EXPECT_EQ(last["part2.sha256"], sha256(big));
    // The parser found nothing malformed in the streamed or empty parts.
    EXPECT_EQ(last["defects"], "");
}

TEST_F(ComposeFilesTest, MailsSharingTheirFilesCanBeWrittenFromSeveralThreadsAtOnce) {
    // Every mail of a run attaches the same pictures and file: their parts are shared between the mails
    // of one cache. Two threads write mails of one run, a third the mail of another run with a cache of
    // its own that attaches the same files.
    auto withoutDate = [](std::string mail) { return mail.substr(mail.find("\r\n") + 2); };
    compose::ComposeCache run;
    compose::ComposeCache otherRun;
    std::vector<compose::ComposedMessage> messages;
    std::vector<std::string> expected;
    for (int record = 0; record < 2; ++record) {
        compose::MessageInput input = fullInput();
        input.subject = "Offer " + std::to_string(record);
        messages.push_back(compose::BuildMessage(input, run));
        expected.push_back(withoutDate(messages.back().serialize(run)));
    }
    // After the erase, messages[0] is record 1's mail, so expected is rebuilt in the new order.
    messages.erase(messages.begin()); // a mail that is gone leaves the parts of the others intact
    messages.push_back(compose::BuildMessage(fullInput(), run));
    expected = {expected[1], withoutDate(messages.back().serialize(run))};
    compose::MessageInput other = fullInput();
    other.subject = "Other run";
    messages.push_back(compose::BuildMessage(other, otherRun));
    expected.push_back(withoutDate(messages.back().serialize(otherRun)));
    // One cache per message: the first two share run, the third uses otherRun.
    const std::vector<compose::ComposeCache*> caches = {&run, &run, &otherRun};
    // Shared parts are only ever filled under the lock of the cache that holds them.
    EXPECT_THROW((void)messages[0].serialize(otherRun), std::logic_error);

    // Each thread writes only its own slot, and stops at its first mismatch or after 200 rounds.
    std::vector<std::string> mismatches(messages.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < messages.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 200 && mismatches[i].empty(); ++round) {
                const std::string mail = withoutDate(messages[i].serialize(*caches[i]));
                if (mail != expected[i])
                    mismatches[i] = mail;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(mismatches[i], "") << i;
}

TEST_F(ComposeFilesTest, AnEditedPageIsReadAgainEvenWhenItLooksOld) {
    compose::MessageInput input = fullInput();
    input.plainBody.clear();
    input.attachments.clear();
    compose::ComposeCache run; // keeps the page between the mails
    const std::string before = compose(input, &run);
    write(preview / "index.html", "<html><body>Edited page, longer than before</body></html>");
    // The page now has an older time than before, yet the second mail must carry the edited text.
    backdate(preview / "index.html");
    std::vector<MailFacts> facts = InspectMails({before, compose(input, &run)}, root);
    EXPECT_NE(facts[0]["part0.text"].find("Hello"), std::string::npos) << facts[0]["part0.text"];
    EXPECT_NE(facts[1]["part0.text"].find("Edited page"), std::string::npos) << facts[1]["part0.text"];
}

TEST_F(ComposeFilesTest, AttachmentsCarryTheTypeOfTheirContent) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* type;
        const char* charset;
    };
    // The ZIP signature, the start of a .docx file.
    const std::string zip("PK\x03\x04", 4);
    const Row rows[] = {
        {"notes.txt", "plain words\n", "text/plain", ""},
        {"list.csv", "name,city\nJürgen,Köln\n", "text/csv", "UTF-8"},
        {"sjis.txt", "\x93\xfa\x96\x7b\n", "text/plain", ""}, // not UTF-8: the reader guesses
        {"report.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "application/pdf", ""},
        {"photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png", ""},
        {"letter.docx", zip + std::string(60, '\0'),
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document", ""},
        {"blob.unknownext", std::string("\x01\x02\x03\xff\xfe", 5), "application/octet-stream", ""},
        // a message or an empty file is sent as plain bytes: base64 is not allowed for message/rfc822
        {"forwarded.eml", "From: a@example.com\r\nSubject: x\r\n\r\nbody\r\n", "application/octet-stream",
         ""},
        {"empty.dat", "", "application/octet-stream", ""},
    };
    std::vector<std::string> paths;
    for (const Row& row : rows) {
        paths.push_back((files / row.name).string());
        write(files / row.name, row.bytes);
        // Rows with a charset expect "; charset=UTF-8" after the type.
        const std::string expected = std::string(row.type) + (*row.charset ? "; charset=UTF-8" : "");
        EXPECT_EQ(compose::ContentTypeOf(paths.back()), expected) << row.name;
    }
    compose::ComposeCache cache;
    MailFacts mail = InspectMail(compose::BuildMessage(plainWith(paths), cache).serialize(cache), root);
    // Part i+1 holds row i, since part 0 is the body.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string part = "part" + std::to_string(i + 1) + ".";
        EXPECT_EQ(mail[part + "type"], rows[i].type) << rows[i].name;
        EXPECT_EQ(mail[part + "charset"], rows[i].charset) << rows[i].name;
        EXPECT_EQ(mail[part + "sha256"], sha256(rows[i].bytes)) << rows[i].name;
    }
}

// The preview's rules: the records it steps through, the counter, the header block, and texts that are
// exactly what the send builds for each record, on a real database.
#include "DbFixture.h"

#include "db/TDbData.h"
#include "merge/MergeRecordSet.h"
#include "preview/MailPreviewForm.h"
#include "preview/PreviewHeader.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/MessageInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane;
using preview::MailPreviewForm;
using preview::PreviewNavigation;

namespace {

// Used in place of the current clock, so the Date tag and Message-ID are the same on every run.
// The weekday is set by hand because nothing here normalises the struct.
std::tm FixedNow() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11; // December
    t.tm_mday = 14;
    t.tm_wday = 1; // Monday
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The lines of `block` (CR LF ended) that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& block, const std::string& prefix) {
    // Only lines ending in CR LF are seen; any text after the last CR LF is ignored.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = block.find("\r\n", start)) != std::string::npos; start = end + 2)
        if (block.compare(start, prefix.size(), prefix) == 0)
            lines.push_back(block.substr(start, end - start));
    return lines;
}

} // namespace

// The counter shows index plus one over count, so an empty set reads "1/0". Previous is enabled
// past the first record and next before the last.
TEST(MailPreviewNavigationTest, CounterAndButtons) {
    struct Row {
        const char* name;
        int index, count;
        PreviewNavigation expected;
    };
    const Row rows[] = {
        {"no records", 0, 0, {"1/0", false, false}},    {"the only record", 0, 1, {"1/1", false, false}},
        {"first of three", 0, 3, {"1/3", false, true}}, {"middle of three", 1, 3, {"2/3", true, true}},
        {"last of three", 2, 3, {"3/3", true, false}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(preview::NavigationAt(row.index, row.count), row.expected) << row.name;
}

TEST(MailPreviewHeaderTest, WholeBlockInOrder) {
    // Positional initialiser in the struct's field order; it gives the sender name and address,
    // subject, recipient line, reply-to, the server and the fixed time.
    preview::PreviewHeaderValues values{
        "Sender", "me@example.com",   "Hello Ann", "ann@example.com", "back@example.com", 0,
        0,        "smtp.example.com", FixedNow()};
    const std::string block = preview::PreviewHeaderBlock(values);
    EXPECT_EQ(block, "From: Sender<me@example.com>\r\n"
                     "Subject: Hello Ann\r\n"
                     "To: ann@example.com\r\n"
                     "Reply-To: back@example.com\r\n"
                     "MIME-Version: 1.0\r\n"
                     "X-Mailer: Corvane Version 11\r\n"
                     "Content-Type: text/plain;charset=\"Shift_JIS\"\r\n"
                     "Content-Transfer-Encoding: 7bit\r\n"
                     // the time with four zeros and a dot, MD5("Sender"), the server
                     "Message-ID:<202612140905070000.8AACE3EC18D83874D22850B7EEE93C7D@example.com>\r\n"
                     "Monday, December 14, 2026 at 09h05.\r\n"
                     "\r\n");
    values.senderAddress = "me"; // no domain: the server names the host, as in the sent mail
    // The MD5 part stays the same because it is taken from the sender name; only the host after
    // "@" changes.
    EXPECT_NE(preview::PreviewHeaderBlock(values).find("EE93C7D@smtp.example.com>\r\n"), std::string::npos);
}

TEST(MailPreviewHeaderTest, RecipientAndReplyToLines) {
    struct Row {
        const char* name;
        std::string recipients;
        int addrSetType;
        std::string replyTo;
        std::vector<std::string> addressLines; ///< the To, Cc and Bcc lines in order
        bool replyToLine;
    };
    // Commas and semicolons both separate addresses. The first address always goes on a To line,
    // and addrSetType decides the header for the rest.
    const std::string three = "a@example.com, b@example.com; c@example.com";
    const Row rows[] = {
        {"further addresses as To",
         three,
         0,
         "r@example.com",
         {"To: a@example.com", "To: b@example.com", "To: c@example.com"},
         true},
        {"further addresses as Cc",
         three,
         1,
         "",
         {"To: a@example.com", "Cc: b@example.com", "Cc: c@example.com"},
         false},
        {"further addresses as Bcc",
         three,
         2,
         "",
         {"To: a@example.com", "Bcc: b@example.com", "Bcc: c@example.com"},
         false},
        {"blank reply-to", "a@example.com", 2, "  ", {"To: a@example.com"}, false},
        {"no address", "", 0, "", {}, false},
    };
    for (const Row& row : rows) {
        preview::PreviewHeaderValues values;
        values.recipientLine = row.recipients;
        values.addrSetType = row.addrSetType;
        values.replyTo = row.replyTo;
        const std::string block = preview::PreviewHeaderBlock(values);
        // To, Cc and Bcc lines are gathered in that order, whatever their position in the block,
        // which is the order the expected vectors use.
        std::vector<std::string> lines = LinesStartingWith(block, "To: ");
        for (const char* kind : {"Cc: ", "Bcc: "})
            for (const std::string& line : LinesStartingWith(block, kind))
                lines.push_back(line);
        EXPECT_EQ(lines, row.addressLines) << row.name;
        EXPECT_EQ(LinesStartingWith(block, "Reply-To: ").size(), row.replyToLine ? 1U : 0U) << row.name;
    }
}

// Ten records with a matching address, a name and a city in the third field, so record i reads
// user i, Name i, City i.
class MailPreviewTest : public test::DbFixture {
protected:
    fs::path previewFolder;

    void SetUp() override {
        DbFixture::SetUp();
        previewFolder = root / "CorvaneMainPreview";
        fs::create_directories(previewFolder);
        for (int i = 1; i <= 10; ++i)
            insert("user" + std::to_string(i) + "@example.com", "Name " + std::to_string(i),
                   "City " + std::to_string(i));
    }

    transmit::SendRequest request() {
        transmit::SendRequest r;
        r.senderAddress = "me@example.com";
        r.senderName = "Sender";
        // A tag in the recipient line, together with databaseMode, makes each record a mail of its
        // own.
        r.recipientLine = "[[Mail Address]]";
        r.subject = "Hello [[Name]]";
        r.plainBody = "Dear [[Name]],\r\nfrom [[field3]] on [[Date]].\r\n";
        r.captions = data->Captions();
        r.databaseMode = true;
        r.previewFolder = previewFolder;
        r.server.smtpServer = "smtp.example.com";
        return r;
    }
    void addHtmlBody(transmit::SendRequest& r, const std::string& html) {
        std::ofstream(previewFolder / "index.html", std::ios::binary) << html;
        std::ofstream(previewFolder / "logo.png", std::ios::binary) << "png";
        r.htmlTemplateName = "Plain";
        // The file list names the body and the picture; the preview folder is where both are
        // written.
        r.htmlFiles = {"index.html", "logo.png"};
    }
    /// Leaves only the records `keep` (ids) selected for sending.
    void selectOnly(const std::set<int>& keep) {
        // Clears the flag on every other record, so earlier selections cannot leak into a test.
        for (int id = 1; id <= 10; ++id)
            data->SetRecordFlag(id, db::RecordFlag::Selected, keep.contains(id) ? 1 : 0);
    }
};

// Builds the expected mail the way a send does: load all records, narrow the header texts on a
// copy, make the merge, then ask for each record's input. The form is given the request as it was
// before narrowing, and each record's plain text and HTML page must still match.
TEST_F(MailPreviewTest, EachRecordReadsAsTheSendBuildsIt) {
    transmit::SendRequest r = request();
    addHtmlBody(r, "<p>Hello [[Name]] &amp; [[field3]]</p><img src=\"logo.png\">");
    data->SetRecordField(3, 2, "<b>Lyon</b>"); // merged into HTML as text, not markup

    // The send's own view of the same mail: every record loaded, merged by the same functions.
    merge::MergeRecordSet all;
    ASSERT_EQ(transmit::LoadSendRecords(*data, transmit::SelectionMode::All, {}, {}, all), 10U);
    transmit::SendRequest sent = r;
    transmit::NarrowHeaderTexts(sent);
    const auto merge = transmit::MakeMerge(sent, all, FixedNow);
    // One folder index serves all ten calls.
    compose::FolderIndex folders;

    MailPreviewForm form(r, *data, FixedNow);
    ASSERT_EQ(form.count(), 10);
    const std::string html = ReadFile(previewFolder / "index.html");
    for (int i = 0; i < 10; ++i) {
        const compose::MessageInput expected = transmit::RecordMessageInput(sent, *merge, all, i, folders);
        const preview::PreviewPage page = form.show();
        EXPECT_EQ(page.text, expected.plainBody) << "record " << i;
        ASSERT_EQ(page.htmlPage, previewFolder / "index.htm");
        EXPECT_EQ(ReadFile(page.htmlPage), expected.mergeHtml(html)) << "record " << i;
        // next returns true while a further record exists and false on the last, where the index
        // stays at 9.
        EXPECT_EQ(form.next(), i < 9);
    }
    EXPECT_EQ(form.index(), 9);
    form.setHeaderShown(true);
    const std::string text = form.show().text;
    // With the header shown, the text starts with the header block, and a blank line divides it
    // from the merged body.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "From: Sender<me@example.com>");
    EXPECT_NE(text.find("\r\nSubject: Hello Name 10\r\nTo: user10@example.com\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nDear Name 10,\r\nfrom City 10 on 2026-12-14.\r\n"), std::string::npos)
        << text;
}

// Records 2, 5 and 9 are left selected. The form opens showing all ten records. Turning on the
// switch after one step goes back to the first selected record, and the loop walks until the
// counter reads "3/3".
TEST_F(MailPreviewTest, SelectedRecordsOnlyRestrictsTheStepsAndStaysAfterwards) {
    selectOnly({2, 5, 9});
    {
        MailPreviewForm form(request(), *data, FixedNow);
        EXPECT_FALSE(form.selectedOnly());
        EXPECT_EQ(form.count(), 10);
        ASSERT_TRUE(form.next());
        form.setSelectedOnly(true);
        EXPECT_EQ(form.index(), 0) << "the switch starts at the first record";
        std::vector<std::string> bodies;
        for (;;) {
            bodies.push_back(form.show().text.substr(0, 12));
            if (form.navigation() == PreviewNavigation{"3/3", true, false})
                break;
            ASSERT_TRUE(form.navigation().nextEnabled) << form.navigation().counter;
            ASSERT_TRUE(form.next());
        }
        EXPECT_FALSE(form.next());
        EXPECT_EQ(bodies, (std::vector<std::string>{"Dear Name 2,", "Dear Name 5,", "Dear Name 9,"}));
        EXPECT_TRUE(form.previous());
        EXPECT_EQ(form.navigation(), (PreviewNavigation{"2/3", true, true}));
    }
    // The switch is stored as the database's display mode, so a new form starts with it on.
    EXPECT_EQ(data->CurrentDisplayMode(), db::DisplayMode::Selected) << "the main window keeps the switch";
    MailPreviewForm again(request(), *data, FixedNow);
    EXPECT_TRUE(again.selectedOnly());
    again.setSelectedOnly(false);
    EXPECT_EQ(again.count(), 10);
}

// Only an HTML body gets a merged index.htm beside the template. The page is deleted once
// index.html is gone and is written again when it returns. When the form is destroyed the page
// goes with it, while the template stays.
TEST_F(MailPreviewTest, TheBrowserPageIsWrittenOnlyForAnHtmlBodyAndGoesWithTheForm) {
    const fs::path page = previewFolder / "index.htm";
    {
        transmit::SendRequest r = request();
        addHtmlBody(r, "<p>[[Name]]</p>");
        MailPreviewForm form(r, *data, FixedNow);
        EXPECT_EQ(ReadFile(form.show().htmlPage), "<p>Name 1</p>");
        fs::remove(previewFolder / "index.html");
        EXPECT_TRUE(form.show().htmlPage.empty()) << "index.html gone: a blank page";
        EXPECT_FALSE(fs::exists(page)) << "no page of the record before";
        addHtmlBody(r, "<p>[[Name]]</p>");
        (void)form.show();
        EXPECT_TRUE(fs::exists(page));
    }
    EXPECT_FALSE(fs::exists(page)) << "the preview leaves no page behind";
    EXPECT_TRUE(fs::exists(previewFolder / "index.html"));

    // A page left from earlier is removed even though the mail has no HTML body.
    std::ofstream(page) << "left over";
    MailPreviewForm plain(request(), *data, FixedNow); // the files are there, the mail has no HTML body
    EXPECT_TRUE(plain.show().htmlPage.empty());
    EXPECT_FALSE(fs::exists(page));
}

TEST_F(MailPreviewTest, WithoutRecordsTheTagsAreRemoved) {
    data->ClearDatabase();
    MailPreviewForm form(request(), *data, FixedNow);
    EXPECT_EQ(form.navigation(), (PreviewNavigation{"1/0", false, false}));
    EXPECT_FALSE(form.next());
    EXPECT_FALSE(form.previous());
    // With no records, each tag merges to an empty text, so only the fixed words remain.
    EXPECT_EQ(form.show().text, "Dear ,\r\nfrom  on .\r\n");
}

TEST_F(MailPreviewTest, ARecipientLineWithoutTagsShowsTheTextsAsTyped) {
    // Such a mail goes out once, to the address typed, with nothing merged.
    transmit::SendRequest r = request();
    r.recipientLine = "one@example.com";
    // Without tags in the recipient line and with databaseMode off, the texts are shown exactly as
    // typed, tags included.
    r.databaseMode = false;
    addHtmlBody(r, "<p>[[Name]]</p>");
    MailPreviewForm form(r, *data, FixedNow);
    form.setHeaderShown(true);
    const preview::PreviewPage page = form.show();
    EXPECT_NE(page.text.find("\r\nSubject: Hello [[Name]]\r\nTo: one@example.com\r\n"), std::string::npos);
    EXPECT_NE(page.text.find("Dear [[Name]],"), std::string::npos);
    EXPECT_EQ(ReadFile(page.htmlPage), "<p>[[Name]]</p>");
}

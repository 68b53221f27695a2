// The check before a run: which mails would lose which characters in the chosen set, told with the first
// places, without a word when nothing is lost.
#include "transmit/RepresentabilityCheck.h"
#include "charset/CharsetTable.h"
#include "transmit/MessageInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// These are the charset table rows the cases use. Under Latin2, "Łukasz Żółć", "José" and "Zoë"
// lose nothing in the first case.
constexpr int Latin2 = 12;
constexpr int Celtic = 18; // iso-8859-14, whose code page 1257 lacks the Welsh letters

struct CheckCase {
    const char* name;
    int row;
    std::string senderName, subject, body;
    std::vector<std::string> names; ///< field 2 ("Name") of each record
    std::size_t mailsAffected;
    std::string lost;
    std::vector<std::string> lines; ///< the report's lines after the summary
};

// Builds a database-mode request with a plain body and no HTML. The recipient comes from the "Mail
// Address" tag, and the sender name, subject and body come from the case.
transmit::SendRequest Request(const CheckCase& c) {
    transmit::SendRequest request;
    request.captions = merge::MergeFieldTable().AllCaptions();
    request.senderName = c.senderName;
    request.subject = c.subject;
    request.plainBody = c.body;
    request.recipientLine = "[[Mail Address]]";
    request.databaseMode = true;
    request.charsetRow = c.row;
    return request;
}

} // namespace

TEST(RepresentabilityCheckTest, CountsTheMailsThatLoseCharactersAndNamesThePlaces) {
    // In the Celtic case ŵ appears in both the subject and the body, yet the expected lines list
    // only the subject.
    const CheckCase cases[] = {
        {"values the set holds",
         Latin2,
         "Sales",
         "Hello [[Name]]",
         "Dear [[Name]]",
         {"Łukasz Żółć", "José", "Zoë"},
         0,
         "",
         {}},
        {"values it cannot hold, each character once",
         Latin2,
         "Sales",
         "Hello [[Name]]",
         "Dear [[Name]]",
         {"Łukasz", "山田", "José", "Zoë 😀", "山田"},
         3,
         "山田😀",
         {"Record 2, Name: 山田", "Record 4, Name: Zoë 😀", "Record 5, Name: 山田"}},
        {"a text of the mail loses in every mail; tags are no text",
         Latin2,
         "Sales",
         "Grüße aus 東京 [[Name]]",
         "[[Name]]",
         {"Anna", "Jan"},
         2,
         "東京",
         {"Subject: Grüße aus 東京 "}},
        {"the typed subject passes the code page first",
         Celtic,
         "Sales",
         "Croeso ŵ",
         "Croeso ŵ [[Name]]",
         {"Ŵyn"},
         1,
         "ŵ",
         {"Subject: Croeso ŵ"}},
        {"UTF-8 holds everything",
         charset::Utf8Row,
         "差出人 😀",
         "Привет [[Name]]",
         "مرحبا",
         {"山田", "Zoë 😀", "ﾔﾏﾀﾞ"},
         0,
         "",
         {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const transmit::SendRequest request = Request(c);
        merge::MergeRecordSet records;
        int id = 0;
        // Ids start at 1, so each expected "Record n" is the name's position in the list plus one.
        // For example, "Zoë 😀" is fourth and shows as "Record 4".
        for (const std::string& name : c.names) {
            merge::MergeRecordSet::FieldTexts fields;
            fields[0] = "user" + std::to_string(++id) + "@example.com";
            // [[Name]] inserts fields[1], so each name is merged into the subject and body of its
            // own mail.
            fields[1] = name;
            // No text of the mail inserts fields[2], so these characters never count even though
            // Latin2 cannot hold them. The first case therefore expects no mail affected.
            fields[2] = "東京 😀"; // a field no text of the mail inserts
            records.Add(id, 0, fields);
        }
        const auto mailMerge = transmit::MakeMerge(request, records);
        const transmit::LossReport report = transmit::RepresentabilityCheck(request, *mailMerge, records);
        // Each record makes one mail. In the second case three of the five mails lose characters,
        // and the repeated 山田 adds nothing more to lostCharacters.
        EXPECT_EQ(report.mails, c.names.size());
        EXPECT_EQ(report.mailsAffected, c.mailsAffected);
        EXPECT_EQ(report.lostCharacters, c.lost);
        EXPECT_EQ(report.lossless(), c.lost.empty());
        const std::vector<std::string> lines = transmit::LossReportLines(report, request);
        ASSERT_FALSE(lines.empty());
        // The first line is the summary and is skipped here. The remaining lines name the places.
        // A mail text appears once however many mails it reaches, with its tags taken out, which
        // is why "Subject: Grüße aus 東京 " keeps a trailing space.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines);
    }
}

TEST(RepresentabilityCheckTest, SummaryNamesTheSetAndTheDocumentAndCaptionsAreChecked) {
    // A template page is written to a temp folder, and previewFolder and htmlFiles make the check
    // read it as the HTML body.
    const auto folder = std::filesystem::temp_directory_path() / "corvane-check-test";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "index.html") << "<p>[[名前]] — 東京</p>";
    transmit::SendRequest request;
    request.captions = merge::MergeFieldTable().AllCaptions();
    request.captions[1] = "名前"; // a caption the set cannot hold: its tag is replaced, so it is no loss
    request.subject = "Offer for [[名前]]";
    request.recipientLine = "[[Mail Address]]";
    request.htmlTemplateName = "News";
    request.htmlFiles = {"index.html"};
    request.previewFolder = folder;
    request.databaseMode = true;
    request.charsetRow = 3; // us-ascii
    merge::MergeRecordSet records;
    for (int id = 1; id <= 12; ++id)
        records.Add(id, 0, merge::MergeRecordSet::FieldTexts{"a@example.com", id == 7 ? "Zoë" : "Ann"});
    const auto mailMerge = transmit::MakeMerge(request, records);
    // The last argument limits the examples to one. Record 7's ë still counts in lostCharacters
    // but gets no line of its own.
    const transmit::LossReport report = transmit::RepresentabilityCheck(request, *mailMerge, records, 1);
    // Characters keep the order in which they were found: the HTML body's first, then record 7's
    // ë. The summary writes them separated by spaces.
    EXPECT_EQ(report.lostCharacters, "—東京ë");
    EXPECT_EQ(report.mailsAffected, 12u);
    ASSERT_EQ(report.examples.size(), 1u) << "only as many examples as asked for";
    // The place line drops the [[名前]] tag but keeps the space that followed it.
    EXPECT_EQ(transmit::LossReportLines(report, request),
              (std::vector<std::string>{"12 of 12 mail(s) would lose characters that the character set "
                                        "\"English (US-ASCII)\" cannot hold: — 東 京 ë",
                                        "HTML body: <p> — 東京</p>"}));
    std::filesystem::remove_all(folder);
}

TEST(RepresentabilityCheckTest, ALookAlikeThatArrivesIsNamed) {
    // Shift_JIS and EUC-JP write "¥" as the byte of "\", which mail programs show as "\"; a character
    // without any form in the set arrives as "?" and is named alone.
    for (const char* name : {"Shift_JIS", "EUC-JP"}) {
        transmit::SendRequest request;
        request.captions = merge::MergeFieldTable().AllCaptions();
        request.subject = "¥100 ☃";
        request.recipientLine = "me@example.com";
        request.charsetRow = charset::CharsetRowByName(name);
        // Stops this pass before a negative row, meaning the name was not found, would be used.
        ASSERT_GE(request.charsetRow, 0) << name;
        merge::MergeRecordSet records;
        const auto mailMerge = transmit::MakeMerge(request, records);
        const transmit::LossReport report = transmit::RepresentabilityCheck(request, *mailMerge, records);
        const std::vector<std::string> lines = transmit::LossReportLines(report, request);
        ASSERT_FALSE(lines.empty()) << name;
        // Searches the summary line: ¥ is named together with the character it arrives as, and ☃
        // follows with no note.
        EXPECT_NE(lines[0].find("cannot hold: ¥ (arrives as \\) ☃"), std::string::npos) << lines[0];
    }
}

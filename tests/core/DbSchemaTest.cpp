// Creating databases: the schema, the string size, working copies, commits and saving.
#include "DamagedDatabase.h"
#include "DbFixture.h"

#include <fstream>
#include <functional>
#include <sstream>

using namespace corvane;
using corvane::test::DbFixture;
namespace fs = std::filesystem;

namespace {

// Returns -1 when the query yields no value, so a missing result can never equal any expected
// count, since counts are never negative.
std::int64_t scalar(db::TDbData& data, const std::string& sql) {
    return data.access().scalar(sql).value_or(-1);
}

} // namespace

// The fixture's fresh database must already hold one MAIL_FIELDS row per field (24), the two
// special groups under fixed ids, default captions and a log of its creation.
TEST_F(DbFixture, NewDatabaseHasTheSchemaCaptionsAndSpecialGroups) {
    EXPECT_EQ(data->StringSize(), 100);
    EXPECT_EQ(scalar(*data, "select count(*) from MAIL_FIELDS"), 24);
    EXPECT_EQ(scalar(*data, "select count(*) from GROUPS where ID = 2147483646 and NAME = 'Unsubscribe'"), 1);
    EXPECT_EQ(scalar(*data, "select count(*) from GROUPS where ID = 2147483645 and NAME = 'Bounced'"), 1);
    // Attaching again does not add the special groups twice.
    ASSERT_NO_THROW(data->DbCommit(false));
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    // Exactly two groups after reconnecting means connecting again inserted neither special group
    // a second time.
    EXPECT_EQ(scalar(*data, "select count(*) from GROUPS"), 2);
    EXPECT_EQ(data->Captions()[0], "Mail Address");
    // Captions is indexed from zero, so index 4 holds the fifth field's default caption "field5".
    EXPECT_EQ(data->Captions()[4], "field5");
    EXPECT_EQ(data->Captions()[23], "Text 3");
    // FieldCaptions pairs each column name with its caption as NAME=Caption, one entry for each of
    // the 24 fields.
    EXPECT_EQ(data->FieldCaptions().front(), "ADDRESS=Mail Address");
    EXPECT_EQ(data->FieldCaptions().size(), 24u);
    // The creation log in the fixture's root must show a successful return and a VARCHAR(100)
    // column, matching StringSize.
    std::ifstream log(root / "db_log.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("[RETURN_TRUE]"), std::string::npos);
    EXPECT_NE(text.str().find("VARCHAR(100)"), std::string::npos);
}

TEST_F(DbFixture, StringSizeComesFromTheSettingAndCountsCharacters) {
    // The fixture's database is released before data is replaced by one built with a string size
    // of 250.
    data->DbDisconnect(true);
    data = makeData(250);
    // DbCreate writes to WorkingPath, so a working path has to be made first.
    data->DbMakeWorkingPath();
    ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->StringSize(), 250);

    // Exactly StringSize characters of Japanese text fit (four bytes each would not, if bytes counted).
    std::string exact;
    for (int i = 0; i < 250; ++i)
        exact += "日";
    // 250 copies of a multi-byte character are exactly 250 characters, the limit, and must
    // round-trip unchanged.
    int id = insert(exact);
    EXPECT_EQ(data->LoadRecord(id)->fields[0], exact);
    // One more character, 251 in all, is over the limit, and the insert throws DbError.
    EXPECT_THROW(insert(exact + "x"), db::DbError);
    db::RecordFields tooLong;
    tooLong[4] = exact + "é";
    // Fields are reported from 1: the over-long text sits at index 4 of the map, so the answer is
    // 5.
    EXPECT_EQ(data->FirstTooLongField(tooLong), 5);
    // Saving a new record (no id) with the same fields is refused and names the same field, so a
    // form can point the user at it.
    auto form = data->SaveRecordForm(std::nullopt, tooLong, 0);
    EXPECT_FALSE(form.saved);
    EXPECT_EQ(form.tooLongField, 5);
}

// Working copies are named KLV_data_N.klb in root/state, taking the lowest number whose file does
// not exist.
TEST_F(DbFixture, WorkingCopiesAreNumberedFromOneSkippingExistingFiles) {
    auto state = root / "state";
    EXPECT_EQ(data->WorkingPath(), state / "KLV_data_1.klb");
    std::ofstream(state / "KLV_data_2.klb") << "x";
    auto other = makeData(100);
    // Number 1 belongs to the fixture's working file and number 2 to the dummy file just written,
    // so the next one is 3.
    EXPECT_EQ(other->DbMakeWorkingPath(), state / "KLV_data_3.klb");
}

TEST_F(DbFixture, CreateAsksBeforeReplacingAFile) {
    auto target = root / "exists.klb";
    std::ofstream(target) << "keep";
    // The observer answers No to the overwrite question, so DbCreate must return false and leave
    // the file alone.
    observer.answer = db::DbObserver::Answer::No;
    auto other = makeData(100);
    EXPECT_FALSE(other->DbCreate(target));
    // Exactly one question was asked, with message id 129.
    EXPECT_EQ(observer.asked, std::vector<int>{129});
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

// A send status is committed on its own, so it outlives a disconnect that throws away uncommitted
// field edits.
TEST_F(DbFixture, SendStatusSurvivesDisconnectWithoutCommitButEditsDoNot) {
    int a = insert("a@example.com", "Ann");
    int b = insert("b@example.com", "Bob");
    ASSERT_NO_THROW(data->DbCommit(false));

    // SetRecordField numbers fields from 1, so field 2 is fields[1] in LoadRecord, the name "Ann".
    data->SetRecordField(a, 2, "Changed");
    EXPECT_EQ(data->SetSendStatus(b, 1), db::SendStatusWrite::Committed);
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->LoadRecord(a)->fields[1], "Ann");
    EXPECT_EQ(data->LoadRecord(b)->sent, 1);
}

// When its row already has an unsaved change, SetSendStatus returns Pending instead of committing.
// The value is visible at once and is stored by the next DbCommit.
TEST_F(DbFixture, SendStatusOfARowWithUnsavedEditsIsKeptNotLost) {
    int a = insert("a@example.com");
    ASSERT_NO_THROW(data->DbCommit(false));
    data->Refresh();
    data->ClearTransmissionResult();                        // touches nothing: already 0
    data->SetRecordFlag(a, db::TDbData::Flag::Selected, 0); // unsaved change on the same row
    EXPECT_EQ(data->SetSendStatus(a, 2), db::SendStatusWrite::Pending);
    EXPECT_EQ(data->LoadRecord(a)->sent, 2);
    // This commit carries both the Selected flag change and the pending send status, and the
    // reconnect below proves the status was stored.
    ASSERT_NO_THROW(data->DbCommit(false));
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->LoadRecord(a)->sent, 2);
}

// Each case is a different way the database is reattached. Writing a status must commit directly
// both before and after it.
TEST_F(DbFixture, SendStatusIsRecordedBeforeAndAfterEveryReattachment) {
    struct Case {
        const char* name;
        std::function<bool(db::TDbData&)> reattach;
    };
    const Case cases[] = {
        {"disconnect and connect",
         [](db::TDbData& d) {
             d.DbDisconnect(false);
             return d.DbConnect();
         }},
        {"save as",
         [this](db::TDbData& d) {
             // The results of DbSaveAs and DbWriteEmbedded are not checked here, so the lambdas
             // report success. A failure would show as an exception or as wrong statuses later.
             d.DbSaveAs(root / "copy.klb");
             return true;
         }},
        {"embedded write",
         [](db::TDbData& d) {
             std::ostringstream out;
             d.DbWriteEmbedded(out);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database, so records left from earlier cases cannot
        // affect the ids read back.
        data->ClearDatabase();
        const int a = insert("a@example.com");
        const int b = insert("b@example.com");
        ASSERT_NO_THROW(data->DbCommit(false));
        EXPECT_EQ(data->SetSendStatus(a, 1), db::SendStatusWrite::Committed);
        ASSERT_TRUE(c.reattach(*data));
        EXPECT_EQ(data->SetSendStatus(b, 2), db::SendStatusWrite::Committed);
        // Disconnecting without a commit and then reconnecting proves that both statuses reached
        // the file.
        data->DbDisconnect(false);
        ASSERT_TRUE(data->DbConnect());
        EXPECT_EQ(data->LoadRecord(a)->sent, 1);
        EXPECT_EQ(data->LoadRecord(b)->sent, 2);
    }
}

// DbSaveAs to another path writes a copy and keeps the connection unmodified. DbSaveAs onto the
// working file itself only commits.
TEST_F(DbFixture, SaveAsCopiesTheFileAndOntoTheWorkingFileOnlyCommits) {
    int a = insert("a@example.com", "Zoë");
    auto target = root / "saved.klb";
    ASSERT_NO_THROW(data->DbSaveAs(target));
    EXPECT_TRUE(data->IsConnected());
    EXPECT_FALSE(data->DbModified());
    // The copy gets owner read/write permission only, with no group or other bits.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // This edit comes after the copy was made, so it reaches only the working file, through the
    // commit done by saving onto it.
    data->SetRecordField(a, 2, "Zoé");
    auto working = data->WorkingPath();
    ASSERT_NO_THROW(data->DbSaveAs(working));
    EXPECT_TRUE(data->IsConnected());
    EXPECT_EQ(data->WorkingPath(), working);

    auto reader = makeData(100);
    // Opening the saved file gives the reader its own working copy, which is why its WorkingPath
    // differs below.
    ASSERT_TRUE(reader->OpenDatabaseFile(target));
    EXPECT_EQ(reader->LoadRecord(a)->fields[1], "Zoë"); // the copy predates the second edit
    // A newly inserted record has its Selected flag at 1 without anyone setting it.
    EXPECT_EQ(reader->LoadRecord(a)->selected, 1);
    EXPECT_NE(reader->WorkingPath(), working);
}

TEST_F(DbFixture, OpeningAnotherFileDiscardsUnsavedEditsAndTheWorkingCopy) {
    int a = insert("a@example.com", "Ann");
    auto user = root / "user.klb";
    ASSERT_NO_THROW(data->DbSaveAs(user));
    // Reopening a file discards unsaved edits and deletes the previous working copy, which frees
    // its number for reuse.
    ASSERT_TRUE(data->OpenDatabaseFile(user));
    data->SetRecordField(a, 2, "Edited");
    ASSERT_TRUE(data->OpenDatabaseFile(user));
    // The first working copy is gone (its number is free again): one working file remains.
    auto copies = std::distance(fs::directory_iterator(root / "state"), fs::directory_iterator());
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(data->LoadRecord(a)->fields[1], "Ann");
    // A file that does not exist is reported by returning false, not by throwing.
    EXPECT_FALSE(data->OpenDatabaseFile(root / "missing.klb"));

    // A file that is no database is refused and the open database stays as it was.
    std::ofstream(root / "junk.klb") << "not a database";
    auto working = data->WorkingPath();
    // Using try/catch here, not EXPECT_THROW, lets the test check the error's kind and that the
    // engine supplied text.
    try {
        data->OpenDatabaseFile(root / "junk.klb");
        ADD_FAILURE() << "a file that is no database was opened";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbErrorKind::NotADatabase);
        EXPECT_FALSE(e.engineText().empty());
    }
    // A refused open leaves everything as it was: the same working copy, still connected, data
    // intact and no extra working file.
    EXPECT_EQ(data->WorkingPath(), working);
    EXPECT_TRUE(data->IsConnected());
    EXPECT_EQ(data->LoadRecord(a)->fields[1], "Ann");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "state"), fs::directory_iterator()), 1);
}

TEST_F(DbFixture, QuerySaveKeepsOrRollsBackOnTheUsersAnswer) {
    int a = insert("a@example.com", "Ann");
    ASSERT_NO_THROW(data->DbCommit(false));
    // With nothing changed, DbQuerySave returns true without asking.
    EXPECT_TRUE(data->DbQuerySave()); // nothing changed: no question
    EXPECT_TRUE(observer.asked.empty());

    data->SetRecordField(a, 2, "Kept");
    // Cancel returns false and keeps the edit pending, so the Yes that follows saves "Kept".
    observer.answer = db::DbObserver::Answer::Cancel;
    EXPECT_FALSE(data->DbQuerySave());
    observer.answer = db::DbObserver::Answer::Yes;
    EXPECT_TRUE(data->DbQuerySave());
    data->SetRecordField(a, 2, "Dropped");
    // No rolls back the later "Dropped" edit, which leaves the committed "Kept" in place.
    observer.answer = db::DbObserver::Answer::No;
    EXPECT_TRUE(data->DbQuerySave());
    EXPECT_EQ(data->LoadRecord(a)->fields[1], "Kept");
    // Three questions, one for each answered call, each with message id 156.
    EXPECT_EQ(observer.asked, (std::vector<int>{156, 156, 156}));
}

// DbWriteEmbedded appends a block after the stream's existing content and stays connected.
TEST_F(DbFixture, EmbeddedBlockRoundTripsInBothForms) {
    insert("a@example.com", "山田");
    std::stringstream project;
    project << "PROJECT-HEAD";
    ASSERT_NO_THROW(data->DbWriteEmbedded(project));
    EXPECT_TRUE(data->IsConnected());
    std::string bytes = project.str();
    // The prefix "PROJECT-HEAD" is 12 bytes, so the tag starts at offset 12, and a 4-byte length
    // follows at offsets 16 to 19.
    ASSERT_EQ(bytes.substr(12, 4), "DBYH");
    // The length is read little-endian. The top byte is widened to uint32 before the 24-bit shift
    // so it cannot reach the sign bit of an int.
    std::uint32_t length = static_cast<unsigned char>(bytes[16]) |
                           static_cast<unsigned char>(bytes[17]) << 8 |
                           static_cast<unsigned char>(bytes[18]) << 16 |
                           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[19])) << 24;
    // The length counts every byte after the 20-byte prefix-plus-header.
    EXPECT_EQ(length, bytes.size() - 20);

    struct Case {
        const char* name;
        std::string file;
    };
    // The DBYF form has no length field: the tag is followed directly by the data that comes after
    // offset 20.
    const Case cases[] = {
        {"DBYH", bytes.substr(12)},
        {"DBYF", "DBYF" + bytes.substr(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = makeData(100);
        std::istringstream in(c.file);
        // DbReadEmbedded is given the stream and its size, and a DbConnect is still needed before
        // records can be read.
        ASSERT_NO_THROW(reader->DbReadEmbedded(in, c.file.size()));
        ASSERT_TRUE(reader->DbConnect());
        // The only record inserted in this fixture has id 1.
        EXPECT_EQ(reader->LoadRecord(1)->fields[1], "山田");
    }
    // A length beyond the end of the file and an unknown tag are refused.
    std::string cut = bytes.substr(12, 100);
    std::istringstream shortIn(cut);
    EXPECT_THROW(makeData(100)->DbReadEmbedded(shortIn, cut.size()), db::DbError);
    std::istringstream other("XXXX1234");
    EXPECT_THROW(makeData(100)->DbReadEmbedded(other, 8), db::DbError);
}

TEST_F(DbFixture, DefaultDatabaseOpensTheFileOrStartsEmpty) {
    insert("a@example.com");
    auto user = root / "default.klb";
    ASSERT_NO_THROW(data->DbSaveAs(user));
    // An existing default file is opened and holds its one record.
    EXPECT_TRUE(data->OpenDefaultDatabase(user.string()));
    EXPECT_EQ(data->CountRecords(), 1);

    // A missing default file returns false and tells the observer once, with message id 130. The
    // object is still connected, but to an empty database.
    EXPECT_FALSE(data->OpenDefaultDatabase((root / "gone.klb").string()));
    EXPECT_EQ(observer.told, std::vector<int>{130});
    EXPECT_TRUE(data->IsConnected());
    EXPECT_EQ(data->CountRecords(), 0);

    // A default file that is no database is not reported as opened.
    std::ofstream(root / "junk.klb") << "not a database";
    // A default file that is not a database throws DbError instead of returning.
    EXPECT_THROW(data->OpenDefaultDatabase((root / "junk.klb").string()), db::DbError);
}

TEST_F(DbFixture, AResultThatCannotBeRecordedSaysWhy) {
    // 400 records span several data pages, so damage to a record page hits records whose status is
    // written below.
    constexpr int Records = 400; // several data pages
    for (int i = 1; i <= Records; ++i)
        insert("user" + std::to_string(i) + "@example.com");
    ASSERT_NO_THROW(data->DbCommit(false));
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string reason;
    };
    const Case cases[] = {
        {"a damaged record page",
         [this] {
             data->DbDisconnect(false);
             // The file is damaged while disconnected. The reconnect must still succeed, so the
             // failure has to come from the status writes.
             ASSERT_GE(test::DamageRecordPage(data->WorkingPath()), 0);
             ASSERT_TRUE(data->DbConnect());
         },
         "database file appears corrupt"},
        {"no open database", [this] { data->DbDisconnect(false); }, "No recipient database is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        std::string why;
        int id = 1;
        // Statuses are written in id order until the first Failed. If all 400 succeed, id ends at
        // 401 and the assertion below fails.
        while (id <= Records && data->SetSendStatus(id, 1, why) != db::SendStatusWrite::Failed)
            ++id;
        ASSERT_LE(id, Records) << "every result was recorded";
        // The failure text must contain the case's reason.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

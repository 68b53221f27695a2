// The main window's mail session on real files: new, save, open, templates, the save question, the
// "modified" mark, the default database and the close, with a real recipient database.
#include "session/MailSession.h"
#include "app/FolderHelpers.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/DbError.h"
#include "mail/TemplateFile.h"
#include "settings/CIniFile.h"
#include "transmit/RunJournal.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <stdlib.h>
#include <unistd.h>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using session::MailSession;
using session::SessionPrompts;
using SaveAnswer = SessionPrompts::SaveAnswer;

/// Answers given in advance; remembers what the session asked and said.
class ScriptedPrompts : public SessionPrompts {
public:
    // Answers to the save question, taken from the front one per call; when the queue is empty the
    // answer is Cancel.
    std::deque<SaveAnswer> saveAnswers;
    // Paths handed out one per save dialog; a nullopt entry, like an empty queue, acts as a
    // cancelled dialog.
    std::deque<std::optional<fs::path>> savePaths;
    // Counts every save question; tests that run several cases reset it before each one.
    int saveQuestions = 0;
    // Caption id and text of each inform call, in order, so a test can count the reports and read
    // the last message.
    std::vector<std::pair<int, std::string>> told;

    // Returning Cancel when nothing was scripted means an unexpected question stops the command
    // rather than saving or discarding.
    SaveAnswer askSaveChanges() override {
        ++saveQuestions;
        SaveAnswer answer = saveAnswers.empty() ? SaveAnswer::Cancel : saveAnswers.front();
        if (!saveAnswers.empty())
            saveAnswers.pop_front();
        return answer;
    }
    std::optional<fs::path> chooseSavePath() override {
        std::optional<fs::path> path = savePaths.empty() ? std::nullopt : savePaths.front();
        if (!savePaths.empty())
            savePaths.pop_front();
        return path;
    }
    // Only records the report; nothing is shown, so the session carries on as if the user had
    // dismissed it.
    void inform(int captionId, const std::string& text) override { told.emplace_back(captionId, text); }
};

// Each test gets its own folder tree under the temp directory, removed again in TearDown; prompts
// outlives every session the test makes.
class MailSessionTest : public ::testing::Test {
protected:
    fs::path root;
    app::Folders folders;
    ScriptedPrompts prompts;

    void SetUp() override {
        // A random number in the folder name keeps concurrent or earlier runs out of each other's
        // files.
        root = fs::temp_directory_path() / ("corvane-session-" + std::to_string(std::random_device{}()));
        folders.application = root / "app";
        folders.data = root / "data";
        folders.temp = root / "temp";
        folders.state = root / "state";
        // All four folders must exist before a MailSession is built on them.
        for (const fs::path& folder : {folders.application, folders.data, folders.temp, folders.state})
            fs::create_directories(folder);
        // The engine keeps the lock folder of its first use for the whole process: one that outlives the
        // test.
        const fs::path lock = fs::temp_directory_path() / ("corvane-test-lock-" + std::to_string(::getuid()));
        // The lock folder is keyed only by the user id and is left out of root, so TearDown never
        // removes it; setenv with overwrite 0 keeps a FIREBIRD_LOCK already set.
        fs::create_directories(lock);
        ::setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    }
    void TearDown() override { fs::remove_all(root); }

    // A new session with a fresh new mail; with a default database in the settings, that database
    // is what the new mail opens.
    std::unique_ptr<MailSession> start() {
        auto session = std::make_unique<MailSession>(folders, prompts);
        EXPECT_TRUE(session->newMail());
        return session;
    }
    // Writes bytes in binary mode under root, replacing any file of that name, and returns its
    // path.
    fs::path file(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return root / name;
    }
    // The address goes into field 0; the returned record id is what the journal test later reports
    // results against.
    int insert(MailSession& session, const std::string& address) {
        db::RecordFields fields;
        fields[0] = address;
        return session.database().InsertRecord(fields);
    }
    /// A database file people.klb holding one@example.com, made the default database in the settings.
    fs::path makeDefaultDatabase() {
        // The default database is a real file made by an earlier session, not a prepared fixture
        // file.
        const fs::path userDb = root / "people.klb";
        {
            // The inner scope ends this session before the settings are written, so the ini file
            // holds only the path set below.
            auto first = start();
            insert(*first, "one@example.com");
            first->database().DbSaveAs(userDb);
        }
        settings::CIniFile ini(folders.settingsFile());
        EXPECT_TRUE(ini.SetText("SETUP", "DefaultDBPath", userDb.string()));
        EXPECT_TRUE(ini.Save());
        return userDb;
    }
};

TEST_F(MailSessionTest, SavedMailComesBackWithEveryFieldAttachmentAndRecord) {
    auto session = start();
    EXPECT_EQ(session->title(), "Untitled - Corvane");
    EXPECT_EQ(session->fields().recipient, "[[Mail Address]]");
    session->collectMailFields({"info@example.com", "山田 太郎", "[[Mail Address]]", "Offer for [[Name]]",
                                "Dear [[Name]],\r\nhello"});
    const fs::path a = file("a.pdf"), b = file("b.png");
    // The same file twice stays two entries; the reopened mail and the status text both count
    // three.
    session->addAttachments({a.string(), b.string(), a.string()});
    insert(*session, "one@example.com");
    // Both sessions select charset 1 before the project is read, so the code page matches when the
    // text is compared after reopening.
    session->selectCharset(1);
    session->note(session::MailAction::TextEdited);
    const fs::path project = root / "offer.kly";
    // An untitled mail asks for a path on save, so the path is queued first.
    prompts.savePaths.push_back(project);
    // On failure the message shows the last text the session reported.
    ASSERT_TRUE(session->save()) << (prompts.told.empty() ? "" : prompts.told.back().second);
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(session->title(), "offer.kly - Corvane");
    const session::MailFields saved = session->fields();
    const int codePage = session->codePage();
    // The session is destroyed so the second one sees only what reached the files.
    session.reset();

    auto reopened = std::make_unique<MailSession>(folders, prompts);
    reopened->selectCharset(1);
    ASSERT_EQ(reopened->codePage(), codePage);
    ASSERT_TRUE(reopened->openProject(project));
    EXPECT_EQ(reopened->fields(), saved);
    EXPECT_EQ(reopened->mail().attachments, (std::vector<std::string>{a.string(), b.string(), a.string()}));
    EXPECT_EQ(reopened->database().CountRecords(), 1);
    EXPECT_EQ(reopened->projectPath(), project);
    EXPECT_FALSE(reopened->modified());
    // The counts come from the reopened state: one database record and three attachments, the
    // duplicate included.
    EXPECT_EQ(reopened->statusText(), "The field's set length is 100 symbols. There is 1 item in the "
                                      "database. There are 3 attachments.");
}

TEST_F(MailSessionTest, SaveQuestionDecidesWhetherTheCommandGoesOn) {
    struct Row {
        const char* name;
        bool modified;
        std::optional<SaveAnswer> answer;
        bool pathChosen;
        bool goesOn;
        bool saved;
    };
    // goesOn is what querySaveMail returns; a row with no answer queued is never asked, and would
    // get Cancel if it were.
    const Row rows[] = {
        {"unmodified: no question", false, std::nullopt, false, true, false},
        {"yes and a file chosen", true, SaveAnswer::Yes, true, true, true},
        {"yes but the save dialog cancelled", true, SaveAnswer::Yes, false, false, false},
        {"no", true, SaveAnswer::No, false, true, false},
        {"cancel", true, SaveAnswer::Cancel, false, false, false},
    };
    auto session = start();
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A separate target per row keeps a file saved by an earlier row from satisfying the
        // exists check.
        const fs::path target = root / (std::to_string(++number) + ".kly");
        prompts.saveQuestions = 0;
        prompts.saveAnswers.clear();
        prompts.savePaths.clear();
        if (row.answer)
            prompts.saveAnswers.push_back(*row.answer);
        // A path entry is always queued; rows that never open the save dialog leave it unused, and
        // the next row clears it.
        prompts.savePaths.push_back(row.pathChosen ? std::optional(target) : std::nullopt);
        if (row.modified)
            session->note(session::MailAction::TextEdited);
        EXPECT_EQ(session->querySaveMail(), row.goesOn);
        EXPECT_EQ(prompts.saveQuestions, row.modified ? 1 : 0);
        EXPECT_EQ(fs::exists(target), row.saved);
        // Marking NewMail clears the modified mark before resetMail, so the next row starts
        // unmodified whatever this row did.
        session->note(session::MailAction::NewMail); // next row starts unmodified
        session->resetMail();
    }
}

TEST_F(MailSessionTest, CommandsSetOrKeepTheModifiedMark) {
    struct Row {
        const char* name;
        std::function<void(MailSession&)> command;
        bool setsIt;
    };
    const fs::path body = file("body.txt", "line\n");
    const Row rows[] = {
        {"Clear DataBase", [](MailSession& s) { s.clearDatabase(); }, true},
        {"Delete HTML Template", [](MailSession& s) { s.deleteHtmlBody(); }, true},
        {"add attachment", [&](MailSession& s) { s.addAttachments({body.string()}); }, true},
        {"delete attachment", [](MailSession& s) { s.removeAttachments({0}); }, true},
        {"Open Text file", [&](MailSession& s) { s.openTextFile(body); }, true},
        // the character set is a setting, written back at every close, not part of the mail's file
        {"character set", [](MailSession& s) { s.selectCharset(3); }, false},
    };
    auto session = start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each command runs from both an unmodified and a modified start; expecting setsIt ||
        // before means no command ever clears the mark, e.g. the character set from an unmodified
        // start stays false.
        for (bool before : {false, true}) {
            session->note(before ? session::MailAction::TextEdited : session::MailAction::NewMail);
            row.command(*session);
            EXPECT_EQ(session->modified(), row.setsIt || before);
        }
    }
    // The mark is set at this point, so newMail asks the save question; No lets it go on without
    // saving.
    prompts.saveAnswers.push_back(SaveAnswer::No);
    ASSERT_TRUE(session->newMail());
    EXPECT_FALSE(session->modified()) << "New clears it";
}

TEST_F(MailSessionTest, DamagedProjectLeavesTheMailAsItWas) {
    auto session = start();
    session->collectMailFields({"a@example.com", "A", "[[Mail Address]]", "kept", "body"});
    session->addAttachments({"/tmp/kept.pdf"});
    const session::MailFields before = session->fields();
    // The file content is not a readable project, so openProject must fail after starting to read
    // it.
    const fs::path damaged = file("damaged.kly", std::string("mlDD") + std::string(40, '\xff'));
    EXPECT_FALSE(session->openProject(damaged));
    // Exactly one report, with the load caption and the string-table text for a file that cannot
    // be opened.
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0],
              std::make_pair(app::text::LoadCaption, app::LoadResString(app::text::FileCannotBeOpened)));
    // None of the mail, attachments, project path or database may change when the open fails.
    EXPECT_EQ(session->fields(), before);
    EXPECT_EQ(session->mail().attachments, std::vector<std::string>{"/tmp/kept.pdf"});
    EXPECT_TRUE(session->projectPath().empty());
    EXPECT_TRUE(session->database().Ready());
}

TEST_F(MailSessionTest, TemplateStartsANewMailAndKeepsTheProjectFile) {
    auto session = start();
    session->collectMailFields({"t@example.com", "T", "[[Name]]", "From the template", "template body"});
    // Templates live in the folder derived from the data folder, and loadTemplate finds them by
    // name without the extension.
    const fs::path folder = mail::TemplateFolder(folders.data);
    ASSERT_TRUE(session->saveAsTemplate(folder / "Offer.klt"));
    const fs::path project = root / "p.kly";
    // Saving a project after the template shows that loading a template later replaces the mail
    // but not the project path.
    ASSERT_TRUE(session->saveTo(project));
    session->collectMailFields({"x@example.com", "X", "", "other", "other body"});
    session->addAttachments({"/tmp/a.pdf"});

    ASSERT_TRUE(session->loadTemplate("Offer"));
    EXPECT_EQ(session->fields(),
              (session::MailFields{"t@example.com", "T", "[[Name]]", "From the template", "template body"}));
    EXPECT_TRUE(session->mail().attachments.empty());
    EXPECT_EQ(session->projectPath(), project);
    // A loaded template counts as an unsaved change to the current mail.
    EXPECT_TRUE(session->modified());
    EXPECT_FALSE(session->loadTemplate("Missing"));
    // A missing name and a name reaching outside the template folder both fail without any report
    // to the user.
    EXPECT_FALSE(session->loadTemplate("../p"));
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(MailSessionTest, DeletingAttachmentsRemovesOneEntryPerSelectedLine) {
    auto session = start();
    session->addAttachments({"/a", "/b", "/a", "/c", "/a"});
    // Indices refer to the list before removal and a repeated index counts once: removing 0 and 4
    // from /a,/b,/a,/c,/a leaves /b,/a,/c, whereas applying 0 twice would also remove /b.
    session->removeAttachments({4, 0, 0});
    EXPECT_EQ(session->mail().attachments, (std::vector<std::string>{"/b", "/a", "/c"}));
}

TEST_F(MailSessionTest, DefaultDatabaseCommandDecidesWhatTheNextNewMailOpens) {
    const fs::path userDb = makeDefaultDatabase();

    auto session = start();
    EXPECT_TRUE(session->defaultDatabaseChecked());
    EXPECT_EQ(session->databasePath(), userDb);
    EXPECT_EQ(session->database().CountRecords(), 1);
    // Unchecking takes effect on the next new mail, not on the database already open.
    session->toggleDefaultDatabase();
    EXPECT_FALSE(session->defaultDatabaseChecked());
    ASSERT_TRUE(session->newMail());
    EXPECT_TRUE(session->databasePath().empty()) << "the default was given up: an empty database";
    EXPECT_EQ(session->database().CountRecords(), 0);
    prompts.told.clear();
    // With no database file open there is nothing to make the default: it reports
    // NoDatabaseFileOpened and stays unchecked.
    session->toggleDefaultDatabase();
    EXPECT_FALSE(session->defaultDatabaseChecked());
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].second, app::LoadResString(app::text::NoDatabaseFileOpened));
}

TEST_F(MailSessionTest, DefaultDatabaseTheEngineRefusesStillGivesADatabase) {
    settings::CIniFile ini(folders.settingsFile());
    // The default path names a plain text file, which the engine refuses to open as a database.
    ASSERT_TRUE(ini.SetText("SETUP", "DefaultDBPath", file("broken.klb", "not a database").string()));
    ASSERT_TRUE(ini.Save());
    // start still expects newMail to succeed: the refusal is reported and an empty database is
    // opened instead.
    auto session = start();
    EXPECT_FALSE(prompts.told.empty()) << "the refusal is reported";
    EXPECT_TRUE(session->database().Ready());
    EXPECT_EQ(session->database().CountRecords(), 0);
}

// The window prepares database files with progress and Cancel: the default database of a new mail and
// "Open DataBase File" both go through it; a stop says nothing and leaves a database open.
TEST_F(MailSessionTest, DatabaseFilesGoThroughThePreparerAndAStopLeavesADatabase) {
    const fs::path userDb = makeDefaultDatabase();
    MailSession session(folders, prompts);
    std::vector<fs::path> prepared;
    bool stop = true;
    // Every prepared path is recorded; while stop is true the preparer throws a Stopped DbError,
    // as a user's Cancel would.
    session.setDatabasePreparer([&](const fs::path& path) {
        prepared.push_back(path);
        if (stop)
            throw db::DbError(db::DbErrorKind::Stopped, "stopped");
        return session.database().PrepareDatabaseFile(path, {});
    });
    prompts.told.clear();
    ASSERT_TRUE(session.newMail());
    // The new mail sent its default database through the preparer exactly once.
    EXPECT_EQ(prepared, std::vector<fs::path>{userDb});
    EXPECT_TRUE(prompts.told.empty()) << "a stop says nothing";
    EXPECT_TRUE(session.database().Ready());
    EXPECT_EQ(session.database().CountRecords(), 0);
    EXPECT_TRUE(session.databasePath().empty());

    insert(session, "kept@example.com");
    EXPECT_FALSE(session.openDatabaseFile(userDb));
    EXPECT_TRUE(session.database().AddressExists("kept@example.com")) << "a stopped open keeps the database";
    stop = false;
    EXPECT_TRUE(session.openDatabaseFile(userDb));
    // Three calls in all: the new mail, the stopped open and this successful open.
    EXPECT_EQ(prepared.size(), 3u);
    EXPECT_EQ(session.databasePath(), userDb);
    EXPECT_TRUE(session.database().AddressExists("one@example.com"));
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(MailSessionTest, CloseWritesTheSettingsAndLeavesNoWorkingFiles) {
    auto session = start();
    // The working copy exists while the database is open and must be gone after the close.
    const fs::path working = session->database().WorkingPath();
    ASSERT_TRUE(fs::exists(working));
    // A leftover preview file that the close must clear from the preview folder.
    std::ofstream(app::MainPreviewFolder(folders) / "index.html") << "<p>x</p>";
    session->selectCharset(5);
    session->settings().showFieldWnd = false;
    session->settings().length = true;
    session->settings().from = "info@example.com";
    session->settings().name = "山田 太郎";
    session->note(session::MailAction::TextEdited);

    prompts.saveAnswers.push_back(SaveAnswer::Cancel);
    // Cancel on the save question stops the close before any settings are written.
    EXPECT_FALSE(session->close("1,2,800,600,1"));
    EXPECT_FALSE(fs::exists(folders.settingsFile())) << "a cancelled close writes nothing";

    prompts.saveAnswers.push_back(SaveAnswer::No);
    ASSERT_TRUE(session->close("1,2,800,600,1"));
    settings::CIniFile written(folders.settingsFile());
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetText("SETUP", "Encode"), "5");
    EXPECT_EQ(written.GetText("WINDOW", "ShowFieldWnd"), "0");
    EXPECT_EQ(written.GetText("SETUP", "length"), "1");
    // The window placement string passed to close is stored unchanged.
    EXPECT_EQ(written.GetText("WINDOW", "MainForm"), "1,2,800,600,1");
    EXPECT_FALSE(fs::exists(working));
    EXPECT_TRUE(app::ListFolderFiles(app::MainPreviewFolder(folders)).empty());

    // The next start's new mail is sent from the sender the settings keep.
    auto next = start();
    EXPECT_EQ(next->fields().senderAddress, "info@example.com");
    EXPECT_EQ(next->fields().senderName, "山田 太郎");
}

TEST_F(MailSessionTest, InterruptedRunResultsAreRecoveredBeforeTheProjectOpens) {
    const fs::path project = root / "run.kly";
    int id = 0;
    {
        auto session = start();
        // The record id is kept so the journal can name the same record after the session closes.
        id = insert(*session, "one@example.com");
        ASSERT_TRUE(session->saveTo(project));
    }
    {
        // The journal is made and closed, as if a run had ended without finishing, before any
        // session opens the project.
        transmit::RunJournal journal(folders.state, project);
        journal.beginRun(folders.state / "KLV_data_9.klb", std::chrono::system_clock::now());
        journal.intents({id});
        journal.dot(id);
        journal.result(id, transmit::JournalOutcome::Sent);
    }
    auto session = std::make_unique<MailSession>(folders, prompts);
    // Opening the project first applies the journal's results to the database, then reports them
    // once.
    ASSERT_TRUE(session->openProject(project));
    EXPECT_EQ(session->database().LoadRecord(id)->sent, 1);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_NE(prompts.told[0].second.find("1 sent"), std::string::npos) << prompts.told[0].second;
    // Once its results are applied, the journal for this project is deleted.
    EXPECT_FALSE(transmit::RunJournal::exists(folders.state, project));
}

} // namespace
} // namespace corvane::test

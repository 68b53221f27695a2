// The run journal: what it reads back from a file cut short by a crash, the lock that keeps two runs on one
// file apart, and a real run against a server that takes a mail and never answers its final dot, or whose
// journal fills the disk in the middle of the run.
#include "transmit/RunJournal.h"
#include "SendRunFixture.h"
#include "SmtpTestServer.h"
#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/RunJournalError.h"
#include "transmit/RunRecovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

using namespace corvane;
using namespace std::chrono_literals;
using corvane::test::SendRunFixture;
using corvane::test::SmtpTestServer;
using transmit::JournalOutcome;
using transmit::RunResult;
namespace fs = std::filesystem;

namespace {

using Outcomes = std::map<int, JournalOutcome>;

// Each case is one run header from JournalRunLine followed by word-tab-id lines, and the expected
// map holds the last word that counts for each record. For example, in the first case record 1
// goes intent, dot, sent and so ends Sent. Record 2 goes intent, dot and never gets a result, so
// it ends Uncertain. Comparing the intents-only case read on the run's own boot (nothing) with the
// restart case read on "boot-2" (record 2 Uncertain) shows that an intent with no later word
// matters only when the journal is read on a different boot.
TEST(RunJournalParse, TheLastWordOnEachRecordCountsAndALineCutShortIsLeftOut) {
    // Every case starts with this same header, so the userFile check below holds for all of them,
    // including the case that repeats the header to begin a second run.
    const std::string run = transmit::JournalRunLine(
        "/home/jo/p.kly", {std::chrono::system_clock::now(), "boot-1", "/state/KLV_data_1.klb", 1, 2});
    struct Case {
        const char* name;
        std::string text;
        const char* boot; // the boot it is read on
        // Maps each record id to the outcome read back; an id that is missing has nothing to
        // recover.
        Outcomes outcomes;
    };
    // The damaged-lines case shows what gets skipped: a non-numeric id, an id followed by a
    // trailing space, and an unknown word. Only "sent\t10" survives.
    const Case cases[] = {
        {"a dot without a result is uncertain",
         run + "intent\t1\nintent\t2\ndot\t1\nsent\t1\ndot\t2\n",
         "boot-1",
         {{1, JournalOutcome::Sent}, {2, JournalOutcome::Uncertain}}},
        {"intents declared ahead whose dot never went: nothing to recover",
         run + "intent\t1\nintent\t2\n",
         "boot-1",
         {}},
        {"the same after a restart: the dots written since the last flush may be lost",
         run + "intent\t1\nintent\t2\ndot\t1\nsent\t1\n",
         "boot-2",
         {{1, JournalOutcome::Sent}, {2, JournalOutcome::Uncertain}}},
        {"a cut dot line: the final dot had not gone yet",
         run + "intent\t1\ndot\t1\nsent\t1\nintent\t2\ndo",
         "boot-1",
         {{1, JournalOutcome::Sent}}},
        {"a cut result leaves its record uncertain",
         run + "intent\t3\ndot\t3\nsen",
         "boot-1",
         {{3, JournalOutcome::Uncertain}}},
        {"a later run's dot reopens a record",
         run + "failed\t4\n" + run + "intent\t4\ndot\t4\n",
         "boot-1",
         {{4, JournalOutcome::Uncertain}}},
        {"results without a dot (refused before it) and the run's own uncertain word",
         run + "failed\t5\ndeferred\t6\ndot\t7\nuncertain\t7\n",
         "boot-1",
         {{5, JournalOutcome::Failed}, {6, JournalOutcome::Deferred}, {7, JournalOutcome::Uncertain}}},
        {"damaged lines are skipped",
         run + "sent\tx\nsent\t8 \nexploded\t9\nsent\t10\n",
         "boot-1",
         {{10, JournalOutcome::Sent}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each text is parsed against the boot named in its case, and that choice decides how an
        // intent with no dot is read.
        const auto contents = transmit::ParseRunJournal(c.text, c.boot);
        EXPECT_EQ(contents.outcomes, c.outcomes);
        EXPECT_EQ(contents.userFile, "/home/jo/p.kly");
    }
}

// JournalRunLine and ParseRunJournal must carry tabs, line ends, backslashes and carriage returns
// in paths back unchanged, or a field or line break inside a name would split the record.
TEST(RunJournalParse, PathsWithTabsAndLineEndsComeBackWhole) {
    const fs::path file = "/home/jo/odd\tname\nwith\\escapes\r.kly";
    // The fields are the start time (123 s after the clock's epoch), the boot, the working copy
    // and two numbers; the last of these reads back as copyInode.
    const transmit::JournalRun run{std::chrono::system_clock::time_point(123s), "b", "/state/a\tb.klb", 7, 9};
    const auto contents = transmit::ParseRunJournal(transmit::JournalRunLine(file, run), "b");
    EXPECT_EQ(contents.userFile, file);
    ASSERT_EQ(contents.runs.size(), 1u);
    EXPECT_EQ(contents.runs[0].workingCopy, run.workingCopy);
    EXPECT_EQ(contents.runs[0].started, run.started);
    EXPECT_EQ(contents.runs[0].copyInode, 9u);
}

// The state folder is made unique by process id, and the project is a sibling of it, so "state/.."
// and the temp directory name the same place.
TEST(RunJournalFile, OneRunPerFileAndWhatItWroteOutlivesIt) {
    const fs::path state = fs::temp_directory_path() / ("corvane-journal-" + std::to_string(::getpid()));
    const fs::path project = state / ".." / "p.kly";
    {
        // This journal stays open for the whole block, so the constructor below meets a held lock.
        transmit::RunJournal journal(state, project);
        journal.beginRun(state / "KLV_data_1.klb", std::chrono::system_clock::now());
        journal.intents({1, 2, 3});
        journal.dot(1);
        journal.result(1, JournalOutcome::Sent);
        // The block ends with record 2's dot written and no result, and record 3 only intended,
        // which mimics a run cut off after the dot.
        journal.dot(2);
        try {
            // The path is spelled differently from project, but it names the same file, and the
            // lock still refuses it with Busy.
            transmit::RunJournal second(state, fs::temp_directory_path() / "p.kly");
            ADD_FAILURE() << "a second run on the same file got the journal";
        } catch (const transmit::RunJournalError& e) {
            EXPECT_EQ(e.kind(), transmit::RunJournalError::Kind::Busy);
        }
    }
    // The file itself is locked too: a run with another state folder, or through a hard link, meets it.
    std::ofstream(state / "shared.kly") << "project";
    // A hard link gives the same file a second name, so a lock tied only to the path string would
    // not catch it.
    fs::create_hard_link(state / "shared.kly", state / "linked.kly");
    {
        // While holder lives, a journal keyed by either another state folder or the link must
        // throw Busy.
        transmit::RunJournal holder(state, state / "shared.kly");
        for (const auto& [otherState, name] :
             {std::pair{state / "other-user", "shared.kly"}, std::pair{state, "linked.kly"}}) {
            try {
                transmit::RunJournal second(otherState, state / name);
                ADD_FAILURE() << "a second run on " << name << " got through";
            } catch (const transmit::RunJournalError& e) {
                EXPECT_EQ(e.kind(), transmit::RunJournalError::Kind::Busy) << e.what();
            }
        }
    }
    { transmit::RunJournal again(state / "other-user", state / "linked.kly"); } // free once the run ends
    // Reopened on the same boot, the journal reads back record 1 Sent and record 2 Uncertain;
    // record 3 is absent because its dot never went.
    transmit::RunJournal after(state, project);
    EXPECT_EQ(after.contents().outcomes,
              (Outcomes{{1, JournalOutcome::Sent}, {2, JournalOutcome::Uncertain}}));
    // remove deletes the journal, so exists turns false.
    after.remove();
    EXPECT_FALSE(transmit::RunJournal::exists(state, project));
    { transmit::RunJournal unused(state, project); }
    EXPECT_FALSE(transmit::RunJournal::exists(state, project)) << "a journal that holds nothing is removed";
    // Removes the temp folder together with shared.kly and its link.
    fs::remove_all(state);
}

// Adds a fixed project path and a per-address delivery count to the shared send fixture.
class RunJournalSendTest : public SendRunFixture {
protected:
    fs::path project() { return root / "p.kly"; }

    void addRecipients(int count) {
        std::vector<std::string> addresses;
        for (int i = 1; i <= count; ++i)
            addresses.push_back("user" + std::to_string(i) + "@example.com");
        SendRunFixture::addRecipients(addresses);
    }
    // Counts RCPT entries for the address across every mail the server logged, so a mail taken
    // twice would count 2.
    int received(const SmtpTestServer& server, const std::string& address) {
        int count = 0;
        for (const auto& mail : server.events("mail"))
            count += static_cast<int>(std::ranges::count(mail.rcpt, address));
        return count;
    }
};

} // namespace

TEST_F(RunJournalSendTest, AFinalDotWithoutAnswerIsNotSentAgainAndWaitsForTheUsersDecision) {
    // The server takes user2's data and drops the connection without answering the final dot.
    SmtpTestServer server({"--drop-after-dot", "user2@example.com"});
    ASSERT_GT(server.port(), 0) << server.errors();
    addRecipients(3);
    transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
    auto journal = std::make_unique<transmit::RunJournal>(root / "state", project());
    // beginRun is called before the journal is handed to the thread, as in both runs here.
    journal->beginRun(data->WorkingPath(), std::chrono::system_clock::now());
    transmit::CMailSendThread thread(request(server.port()), records, data.get(), observer, clock);
    // The thread receives a raw pointer, so the journal must outlive thread.run().
    thread.setJournal(journal.get());
    EXPECT_EQ(thread.run(), RunResult::SomeFailed);

    // Taken once, never again; the run went on over a new connection.
    for (const char* address : {"user1@example.com", "user2@example.com", "user3@example.com"})
        EXPECT_EQ(received(server, address), 1) << address;
    EXPECT_EQ(thread.summary().uncertain, 1);
    EXPECT_EQ(thread.errorCount(), 0);
    // Record 2 keeps 0, which is neither the 1 of a sent record nor the 2 a failed one gets
    // elsewhere, so it is not offered again as failed.
    EXPECT_EQ(std::vector<int>({sent(1), sent(2), sent(3)}), std::vector<int>({1, 0, 1}));
    EXPECT_NE(logText().find("the mail may have been delivered"), std::string::npos) << logText();
    EXPECT_EQ(
        journal->contents().outcomes,
        (Outcomes{{1, JournalOutcome::Sent}, {2, JournalOutcome::Uncertain}, {3, JournalOutcome::Sent}}));

    // Retired after a save: the question outlives the journal and keeps the record out of every mode.
    std::string error;
    // Retiring deletes the journal file but carries record 2's open question into
    // UncertainRecords.
    ASSERT_TRUE(transmit::RetireRunJournal(*journal, root / "state", data->WorkingPath(), error)) << error;
    EXPECT_FALSE(transmit::RunJournal::exists(root / "state", project()));
    EXPECT_EQ(transmit::UncertainRecords(root / "state", project()).ids(), std::set<int>{2});
    ASSERT_TRUE(fs::exists(data->WorkingPath())) << "the working copy in use stays";
    // Records 1 and 3 are sent and record 2 is excluded through the uncertain ids, so Unsent mode
    // loads nothing.
    transmit::LoadSendRecords(*data, transmit::SelectionMode::Unsent, "", "", records,
                              transmit::UncertainRecords(root / "state", project()).ids());
    EXPECT_EQ(records.Count(), 0u);

    // "Mark as sent": recorded, journaled for the next save, and no longer open.
    transmit::ResolveUncertain(root / "state", project(), *data, {2},
                               transmit::UncertainDecision::MarkAsSent);
    // MarkAsSent writes 1 to the record and closes the question.
    EXPECT_EQ(sent(2), 1);
    EXPECT_TRUE(transmit::UncertainRecords(root / "state", project()).empty());
    // A fresh journal on the project reads back the decision as Sent, ready for the next save.
    EXPECT_EQ(transmit::RunJournal(root / "state", project()).contents().outcomes,
              (Outcomes{{2, JournalOutcome::Sent}}));
}

TEST_F(RunJournalSendTest, AJournalThatCannotBeWrittenStopsTheRunBeforeTheServerTakesTheMail) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    addRecipients(3);
    transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
    transmit::RunJournal journal(root / "state", project());
    journal.beginRun(data->WorkingPath(), std::chrono::system_clock::now());
    // The disk is full from the second mail on: the journal's own descriptor now writes to /dev/full.
    observer.onCounter = [&](int mail) {
        if (mail != 2)
            return;
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // The error_code overload keeps entries that cannot be read, such as the iterator's
            // own descriptor, from throwing.
            if (fs::read_symlink(entry.path(), ec) == journal.path())
                ::dup2(full, std::stoi(entry.path().filename().string()));
        }
        ::close(full);
    };
    transmit::CMailSendThread thread(request(server.port()), records, data.get(), observer, clock);
    thread.setJournal(&journal);
    // A failed journal write ends the run as DatabaseFailed, before mail 2's data reaches the
    // server: only one mail arrives and records 2 and 3 stay 0.
    EXPECT_EQ(thread.run(), RunResult::DatabaseFailed);
    EXPECT_EQ(server.events("mail").size(), 1u);
    EXPECT_EQ(std::vector<int>({sent(1), sent(2), sent(3)}), std::vector<int>({1, 0, 0}));
    EXPECT_NE(logText().find("Cannot write the run journal"), std::string::npos) << logText();
}

/*
 * Builds the shared setup for whole-run tests: a recipient database with generated names, a send
 * request for a local server that fills the subject and body from the [[Name]] field, and an
 * observer that answers retry questions from preset fields. send loads the records in the chosen
 * mode and runs a CMailSendThread synchronously against the fake clock. Results are then read back
 * through sent() from the database and through logText() and logCount() from the log file the
 * request names.
 */
#pragma once
// A recipient database, a send request for a test server on 127.0.0.1 and an observer that answers from a
// script: what the tests of whole transmissions share.

#include "DbFixture.h"
#include "FakeSendClock.h"

#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

/// Answers the run's questions from a script and remembers what it was told.
class ScriptedSendObserver : public transmit::SendObserver {
public:
    std::vector<std::string> statuses;
    RetryAnswer retry = RetryAnswer::No;
    int retryQuestions = 0;
    std::vector<std::string> runErrors;
    std::function<void()> onRetryQuestion;
    std::function<void(int mailNumber)> onCounter;
    // Atomic so it can be read from another thread while the run is in progress.
    std::atomic<int> deferredWaiting{0}; ///< the recipients of the wait in progress, 0 when none
    void status(const std::string& text) override { statuses.push_back(text); }
    void runError(const std::string& text) override { runErrors.push_back(text); }
    // Only the mail number reaches the hook; the second value is ignored.
    void counter(int mailNumber, int) override {
        if (onCounter)
            onCounter(mailNumber);
    }
    // Counts the question and runs the hook first, so a test can change files or the clock before
    // the scripted answer returns.
    RetryAnswer askRetry(int, int, const std::string&) override {
        ++retryQuestions;
        if (onRetryQuestion)
            onRetryQuestion();
        return retry;
    }
    void deferredWait(int recipients) override { deferredWaiting = recipients; }
};

class SendRunFixture : public DbFixture {
protected:
    FakeSendClock clock;
    ScriptedSendObserver observer;
    merge::MergeRecordSet records;

    // Record i+1 gets "Name i+1", which the request's [[Name]] placeholders turn into "Hello Name
    // 3" and similar.
    void addRecipients(const std::vector<std::string>& addresses) {
        for (size_t i = 0; i < addresses.size(); ++i)
            insert(addresses[i], "Name " + std::to_string(i + 1));
        ASSERT_NO_THROW(data->DbCommit(false));
    }

    transmit::SendRequest request(int port) {
        transmit::SendRequest r;
        r.senderAddress = "sender@example.com";
        r.senderName = "Sender";
        r.recipientLine = "[[Mail Address]]";
        r.subject = "Hello [[Name]]";
        r.plainBody = "Dear [[Name]],\r\nwelcome.\r\n";
        r.server.smtpServer = "127.0.0.1";
        r.server.smtpPort = port;
        r.smtpTimeout = std::chrono::seconds(5);
        r.databaseMode = true;
        r.logPath = root / "log.txt";
        r.charsetRow = 3;
        r.captions = data->Captions();
        return r;
    }

    // Reloads records in the given mode each time, so a second call picks up the results of the
    // first.
    transmit::RunResult send(transmit::SendRequest r,
                             transmit::SelectionMode mode = transmit::SelectionMode::All) {
        transmit::LoadSendRecords(*data, mode, "", "", records);
        transmit::CMailSendThread thread(std::move(r), records, data.get(), observer, clock);
        return thread.run();
    }

    std::string logText() {
        std::ifstream in(root / "log.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The record's sent value: 1 sent and 2 failed in these runs, 0 not marked.
    int sent(int id) { return data->LoadRecord(id)->sent; }
    /// How often the log holds `text`.
    int logCount(const std::string& text) {
        const std::string log = logText();
        int count = 0;
        // Counts without overlap, since the search restarts after each match: "aaaa" holds "aa"
        // twice.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
};

} // namespace corvane::test

#pragma once
// What the mailbox tests share: the sample mails of tests/data/mailbox, a scripted POP3 session for
// faults a real server cannot be made to show, and an observer that records a check's progress.

#include "db/TDbData.h"
#include "mailbox/MailboxCheck.h"
#include "mailbox/MailboxSession.h"
#include "mailbox/Pop3Error.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace corvane::test {

/// What one corvane-cli run gave.
struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs corvane-cli with the data folder `root`/data and a private state folder.
inline CliOutcome RunCli(const std::filesystem::path& root, const std::string& args) {
    const std::string errFile = (root / "cli-stderr").string();
    const std::string command = "XDG_STATE_HOME='" + (root / "state").string() +
                                "' '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" +
                                (root / "data").string() + "' " + args + " 2>'" + errFile + "' </dev/null";
    CliOutcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream e;
    e << in.rdbuf();
    run.err = e.str();
    return run;
}

/// A sample mail with CRLF line ends, as a POP3 server hands it out.
inline std::string ReadMailSample(const std::string& name) {
    std::ifstream in(std::string(CORVANE_TEST_DATA) + "/mailbox/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string lf = s.str();
    std::string crlf;
    for (size_t i = 0; i < lf.size(); ++i) {
        if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r'))
            crlf += '\r';
        crlf += lf[i];
    }
    return crlf;
}

/// The six returned mails of tests/data/mailbox and the failed recipient each one names.
struct BounceSample {
    const char* file;
    const char* failedRecipient;
};
inline const std::vector<BounceSample>& BounceSamples() {
    static const std::vector<BounceSample> samples = {
        {"bounce-postfix-dsn-multipart-report.eml", "anna.berg@example.org"},
        {"bounce-qmail-failure-notice.eml", "bruno.costa@example.net"},
        {"bounce-sendmail-base64-first-part.eml", "carla.diaz@example.com"},
        {"bounce-japanese-subject-iso2022jp.eml", "daichi.mori@example.jp"},
        {"bounce-exim-x-failed-recipients.eml", "emil.fischer@example.de"},
        {"bounce-rejected-address-first-line.eml", "fiona.grant@example.co.uk"},
    };
    return samples;
}
inline const std::vector<std::string>& OrdinarySamples() {
    static const std::vector<std::string> samples = {
        "ordinary-meeting-notes.eml",
        "ordinary-reply-about-delivery.eml",
        "ordinary-newsletter-html.eml",
        "ordinary-japanese-subject.eml",
    };
    return samples;
}

/// The mailbox behind a ScriptedSession and what the session was asked to do; owned by the test.
struct ScriptedMailbox {
    std::vector<std::string> messages;
    int failSizeAt = 0; ///< LIST fails for this message
    std::set<int> deleted;
    bool quitSent = false;
    std::vector<int> headersRead;
    bool knowsUidl = true; ///< UIDL answers "uid-<n>"; otherwise it is refused

    /// A factory for MailboxCheck::setSessionFactory.
    mailbox::MailboxCheck::SessionFactory Factory();
};

/// A POP3 session on a ScriptedMailbox.
class ScriptedSession : public mailbox::MailboxSession {
public:
    explicit ScriptedSession(ScriptedMailbox& box) : m_box(box) {}
    void Connect(const mailbox::Pop3Account&) override {}
    void Noop() override {}
    mailbox::MailboxStat Stat() override { return {static_cast<int>(m_box.messages.size()), 0}; }
    std::int64_t GetMessageSize(int n) override {
        if (n == m_box.failSizeAt)
            throw mailbox::Pop3Error(mailbox::Pop3ErrorKind::Receive, "Failed to receive LIST response");
        return static_cast<std::int64_t>(at(n).size());
    }
    std::string GetMessageHeader(int n) override {
        m_box.headersRead.push_back(n);
        const std::string& m = at(n);
        const size_t end = m.find("\r\n\r\n");
        return end == std::string::npos ? m : m.substr(0, end + 4);
    }
    std::string Retrieve(int n) override { return at(n); }
    std::vector<std::string> UniqueIds() override {
        if (!m_box.knowsUidl)
            throw mailbox::Pop3Error(mailbox::Pop3ErrorKind::Command, "-ERR unknown command");
        std::vector<std::string> ids;
        for (size_t n = 1; n <= m_box.messages.size(); ++n)
            ids.push_back("uid-" + std::to_string(n));
        return ids;
    }
    void Delete(int n) override { m_box.deleted.insert(n); }
    void Disconnect(bool graceful) override { m_box.quitSent = m_box.quitSent || graceful; }

private:
    const std::string& at(int n) const {
        if (n < 1 || n > static_cast<int>(m_box.messages.size()))
            throw mailbox::Pop3Error(mailbox::Pop3ErrorKind::Command, "no such message");
        return m_box.messages[static_cast<size_t>(n - 1)];
    }
    ScriptedMailbox& m_box;
};

inline mailbox::MailboxCheck::SessionFactory ScriptedMailbox::Factory() {
    return [this] { return std::make_unique<ScriptedSession>(*this); };
}

/// An account for checks on a ScriptedMailbox: complete, never connected to.
inline mailbox::Pop3Account ScriptedAccount() {
    mailbox::Pop3Account account;
    account.server = "pop.example.com";
    account.user = "u";
    account.password = "p";
    return account;
}

/// The make-durable step of a check on a test's database: commits its working copy.
inline mailbox::MailboxCheck::MakeDurable CommitDatabase(db::TDbData& data) {
    return [&data](std::string&) {
        data.DbCommit(false);
        return true;
    };
}

/// Records what a check reports; `onProgressing` runs at each "Progressing ..." (1-based count).
class RecordingObserver : public mailbox::CheckObserver {
public:
    int range = -1;
    int position = -1;
    int progressing = 0;
    std::vector<std::string> texts;
    bool finishedCalled = false;
    std::function<void(int)> onProgressing;
    std::function<void(mailbox::CheckStep)> onStep;

    void setRange(int maximum) override { range = maximum; }
    void setPosition(int p) override { position = p; }
    void showStatus(mailbox::CheckStatus status, const std::string& text) override {
        texts.push_back(text);
        if (status == mailbox::CheckStatus::Progressing && onProgressing)
            onProgressing(++progressing);
    }
    void stepReached(mailbox::CheckStep step, int /*count*/) override {
        if (onStep)
            onStep(step);
    }
    void finished(const mailbox::CheckResult&) override { finishedCalled = true; }
};

} // namespace corvane::test

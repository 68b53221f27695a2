#pragma once
// The two mailbox checks (returned mail, unsubscribe requests) on a worker thread: connect, walk the
// messages, collect addresses, optionally delete the processed mails, then act on the database and QUIT.
// Progress and status go to an observer; a stop request is honoured between messages.

#include "mailbox/BounceDetector.h"
#include "mailbox/MailboxSession.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::mailbox {

/// The status texts of a check, by number.
enum class CheckStatus {
    Connecting,                  ///< "Connecting to Pop3 Server (%s)..." with the server name
    Progressing,                 ///< "Progressing ..."
    Completed,                   ///< "Completed" in the check's result template with the count
    Stopped,                     ///< "Stopped" in the check's result template with the count
    Pop3Exception,               ///< "An unexpected POP3 exception has occured, Error:" + " " + text
    CannotConnect,               ///< "Cannot connect to POP server, check POP server settings."
    ReturnedMailSettingsMissing, ///< the returned-mail check's settings-missing text
    UnsubscribeSettingsMissing,  ///< the unsubscribe check's settings-missing text
};

enum class CheckKind { ReturnedMail, Unsubscribe };

/// The status text `status` with `parameter` filled in (server name, error text, or the count for
/// Completed and Stopped) for a check of `kind`; `recordsDeleted` words the returned-mail result for
/// records deleted instead of moved.
[[nodiscard]] std::string CheckStatusText(CheckKind kind, CheckStatus status, std::string_view parameter = {},
                                          bool recordsDeleted = false);

/// Options of the returned-mail check (section "BOUNCED") and its subject phrases.
struct ReturnedMailOptions {
    bool moveBouncedRecipient = true; ///< move records to the Bounced group, else delete them
    bool delBouncedEmail = false;     ///< delete recognised returned mails of known addresses
    std::vector<std::string> phrases;
};

/// Options of the unsubscribe check (section "UNSUBSCRIBE").
struct UnsubscribeOptions {
    bool useAllMail = false; ///< every examined mail is a request
    std::string keyword;     ///< "UnsubscribeEmailSubjectIncluding"
    bool checkAllMail = false;
    int lastMails = 200;
    bool deleteAfterCheck = false;
};

/// How a check ended.
struct CheckResult {
    CheckStatus status = CheckStatus::Connecting; ///< the last status shown
    std::string text;                             ///< the last status text shown: the result text
    bool warning = true;                          ///< every result except Completed is a warning
    bool stopRequested = false;                   ///< a stop was requested (the dialog then stays open)
    int count = 0;                                ///< addresses the database acted on
    std::vector<std::string> addresses;           ///< the collected addresses, in the order found
    std::string errorText;                        ///< the POP3 error behind a failure, if any
};

/// Receives a check's progress. Called on the worker thread; implementations forward to their own thread
/// and return promptly.
class CheckObserver {
public:
    virtual ~CheckObserver() = default;
    virtual void setRange(int maximum) { (void)maximum; }
    virtual void setPosition(int position) { (void)position; }
    virtual void showStatus(CheckStatus status, const std::string& text) {
        (void)status;
        (void)text;
    }
    /// The last call of a run.
    virtual void finished(const CheckResult& result) { (void)result; }
};

/// One run of a check. The database object and the observer are not owned and must outlive the check.
/// The database actions (MoveAddressToBounced / MoveAddressToUnsubscribe, and AddressExists during the
/// loop) are made by the check itself, on the worker thread, after its message loop; TDbData serialises
/// them with its own lock, and the caller must not detach or replace the database while a check runs.
class MailboxCheck {
public:
    using SessionFactory = std::function<std::unique_ptr<MailboxSession>()>;

    MailboxCheck(Pop3Account account, ReturnedMailOptions options, db::TDbData& database,
                 CheckObserver& observer);
    MailboxCheck(Pop3Account account, UnsubscribeOptions options, db::TDbData& database,
                 CheckObserver& observer);
    /// Requests a stop and waits for the worker.
    ~MailboxCheck();
    MailboxCheck(const MailboxCheck&) = delete;
    MailboxCheck& operator=(const MailboxCheck&) = delete;

    /// Replaces the POP3 client (tests); the default makes a Pop3Client.
    void setSessionFactory(SessionFactory factory) { m_factory = std::move(factory); }
    /// Status texts and POP3 errors are also appended to this log (never the password), with the log
    /// switch turned on at the start of the run; empty for none.
    void setLogFile(std::filesystem::path logFile) { m_logFile = std::move(logFile); }

    /// Starts the worker thread; does nothing while one runs.
    void Start();
    /// Asks the worker to end after the message it is working on.
    void RequestStop();
    /// Waits for the worker; Result() is then complete.
    void Wait();
    [[nodiscard]] const CheckResult& Result() const { return m_result; }

    /// The whole check on the calling thread; `stop` is polled between messages.
    CheckResult Run(std::stop_token stop = {});

private:
    void show(CheckResult& result, CheckStatus status, std::string_view parameter);
    void log(std::string_view text) const;
    [[nodiscard]] bool settingsComplete() const;
    void examineReturnedMail(MailboxSession& session, int n, const std::string& header,
                             std::vector<std::string>& found) const;
    void examineUnsubscribe(MailboxSession& session, int n, const std::string& header,
                            std::vector<std::string>& found) const;
    int applyToDatabase(const std::vector<std::string>& addresses) const;

    CheckKind m_kind;
    Pop3Account m_account;
    ReturnedMailOptions m_bounce;
    UnsubscribeOptions m_unsubscribe;
    BounceDetector m_detector;
    db::TDbData& m_db;
    CheckObserver& m_observer;
    SessionFactory m_factory;
    std::filesystem::path m_logFile;
    CheckResult m_result;
    std::jthread m_thread;
};

} // namespace corvane::mailbox

#pragma once
// The two mailbox checks (returned mail, unsubscribe requests) on a worker thread: connect, walk the
// messages and collect addresses, act on the database, have the caller make that durable, and only then
// delete the processed mails on the server (when the settings ask for it) and QUIT. Progress and status go
// to an observer; a stop request is honoured between messages.

#include "db/AddressLookup.h"
#include "mailbox/AppliedMails.h"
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
    Pop3Exception,               ///< "An unexpected POP3 exception has occurred, Error:" + " " + text
    CannotConnect,               ///< "Cannot connect to POP server, check POP server settings."
    ReturnedMailSettingsMissing, ///< the returned-mail check's settings-missing text
    UnsubscribeSettingsMissing,  ///< the unsubscribe check's settings-missing text
};

enum class CheckKind { ReturnedMail, Unsubscribe };

/// The steps after the message loop, for progress shown beside the status texts.
enum class CheckStep {
    Applying,    ///< acting on the database; the count is the number of addresses
    MakeDurable, ///< the caller's step that makes the database durable is called
    Deleting,    ///< deleting the processed mails on the server; the count is the number of mails
};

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
    /// Processed mails the settings ask to delete on the server (returned mails of known addresses,
    /// requests of known senders), and how many of them were deleted.
    int mailsToDelete = 0;
    int mailsDeleted = 0;
    bool durable = false; ///< the caller's make-durable step ran and succeeded
    /// Why processed mails stayed on the server (nothing was made durable, the save failed, a POP3 error);
    /// empty when none stayed. They are found and acted on again by the next check.
    std::string keptReason;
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
    virtual void stepReached(CheckStep step, int count) {
        (void)step;
        (void)count;
    }
    /// The last call of a run.
    virtual void finished(const CheckResult& result) { (void)result; }
};

/// One run of a check. The database object and the observer are not owned and must outlive the check.
/// The check reads every address of the database once at its start (AddressLookup) and matches each mail
/// against that; it moves the records itself, on the worker thread, after its message loop. TDbData
/// serialises this with its own lock, and the caller must not detach or replace the database while a check
/// runs.
///
/// Mails are deleted on the server only after the caller's make-durable step (setMakeDurable) succeeded:
/// without one, or when it fails, every mail stays and CheckResult::keptReason says why. A check cut short
/// at any moment therefore leaves each mail whose changes are not durable for the next check, and acting on
/// a mail twice changes nothing more.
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

    /// The step that makes the database changes durable (the caller's save), called on the worker thread
    /// after the changes and before any mail is deleted; it returns false with `error` set when it failed.
    /// Called once per run that acted on the database (completed or stopped), also when nothing is to be
    /// deleted. Without it nothing is deleted on the server.
    using MakeDurable = std::function<bool(std::string& error)>;
    void setMakeDurable(MakeDurable makeDurable) { m_makeDurable = std::move(makeDurable); }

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
    /// Sets the result's status and text (the status text, then `note`), logs it and tells the observer.
    void show(CheckResult& result, CheckStatus status, std::string_view parameter,
              std::string_view note = {});
    void log(std::string_view text) const;
    [[nodiscard]] bool settingsComplete() const;
    [[nodiscard]] bool deletesMail() const;
    [[nodiscard]] std::unique_ptr<MailboxSession> openSession() const;
    [[nodiscard]] std::vector<std::string> readUniqueIds(std::unique_ptr<MailboxSession>& session,
                                                         MailboxStat& stat) const;
    /// True when the mail is to be deleted once the database changes are durable.
    [[nodiscard]] bool examineReturnedMail(MailboxSession& session, int n, const std::string& header,
                                           std::vector<std::string>& found) const;
    [[nodiscard]] bool examineUnsubscribe(const std::string& header, std::vector<std::string>& found) const;
    int applyToDatabase(const std::vector<std::string>& addresses) const;
    /// Calls the caller's make-durable step; false (with the reason in `result`) when nothing is durable.
    bool makeDurable(CheckResult& result) const;
    void finishDeletions(CheckResult& result, std::unique_ptr<MailboxSession>& session,
                         const std::vector<MailIdentity>& mails);

    CheckKind m_kind;
    Pop3Account m_account;
    ReturnedMailOptions m_bounce;
    UnsubscribeOptions m_unsubscribe;
    BounceDetector m_detector;
    db::TDbData& m_db;
    CheckObserver& m_observer;
    SessionFactory m_factory;
    MakeDurable m_makeDurable;
    db::AddressLookup m_addresses; ///< the database's addresses, read at the start of the run
    std::filesystem::path m_logFile;
    CheckResult m_result;
    std::jthread m_thread;
};

} // namespace corvane::mailbox

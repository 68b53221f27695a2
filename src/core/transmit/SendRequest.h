#pragma once
// What a transmission is given: the mail's templates and files, the server, the settings that shape the
// run, and the two interfaces through which the run reports and asks (the window or the command line
// implements them) and waits (a clock that tests replace).

#include "compose/AttachmentFiles.h"
#include "compose/DkimSigner.h"
#include "compose/ListUnsubscribe.h"
#include "mail/AutomaticText.h"
#include "merge/MailMerge.h"
#include "merge/MergeFieldTable.h"
#include "transmit/DeferralSchedule.h"
#include "transmit/SmtpSettings.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::transmit {

/// "SendContinue": what a mail that failed twice does to the run.
enum class ErrorPolicy { Ignore = 1, Ask = 3, Terminate = 4 };

/// How a run ended.
enum class RunResult {
    None = 0,
    Complete = 1,
    SomeFailed = 2,
    Cancelled = 3,
    DatabaseFailed = 4, ///< a result could not be recorded: the run stopped there
    NoConnection = 5,   ///< the server could not be reached, at the start or again after the connection broke
};

/// One transmission. Texts are UTF-8 templates (merge tags not yet filled).
struct SendRequest {
    std::string senderAddress;
    std::string senderName;
    std::string recipientLine;
    std::string replyTo;
    std::string subject;
    std::string plainBody; ///< already prepared (wrapping) for sending

    std::string htmlTemplateName;        ///< empty: no HTML part
    std::vector<std::string> htmlFiles;  ///< files of the HTML body in previewFolder
    std::filesystem::path previewFolder; ///< holds "index.html"
    std::vector<std::string> attachments;

    SmtpSettings server;
    std::chrono::milliseconds smtpTimeout{60000};
    bool databaseMode = false; ///< the recipient line holds a merge tag: one mail per record
    std::filesystem::path logPath;

    int charsetRow = 0;
    ErrorPolicy errorPolicy = ErrorPolicy::Ignore;
    int oneTimeSend = 1; ///< mails per batch
    int sendWait = 0;    ///< seconds of pause after a batch; 0 = no pauses
    int connectWait = 0; ///< minutes to wait after a mail failed under ErrorPolicy::Ignore
    /// When mails the server deferred are tried again; the default (no tries) fails them at once.
    DeferralSchedule deferral;
    int addrSetType = 0; ///< further addresses of a record: 0 To, 1 Cc, 2 Bcc
    compose::AllocationSettings allocation;
    bool sendIfAttachmentNotSpecified = false;
    bool saveSeparateLog = false;
    std::string separateSaveLocation;

    merge::Captions captions;
    mail::AutomaticTexts automaticTexts = mail::NewAutomaticTexts();
    std::string dateFormat = "%Y-%m-%d";

    compose::ListUnsubscribe listUnsubscribe; ///< the unsubscribe links of every mail; empty: none
    compose::DkimSigner::Setup dkim;          ///< the key that signs every mail; empty: not signed
};

/// The run's reports and questions. Called on the send thread; implementations forward to their own
/// thread as they need. The defaults answer so that a run without a person goes on. Log lines reach a
/// window through app::LogObserver, like every other log line.
class SendObserver {
public:
    virtual ~SendObserver() = default;
    /// The status line ("Connecting to SMTP server", "Standing by 12/12/26 10:00:05", ...).
    virtual void status(const std::string& /*text*/) {}
    /// The counter line: mail `mailNumber` of `total`.
    virtual void counter(int /*mailNumber*/, int /*total*/) {}
    virtual void progressRange(int /*total*/) {}
    virtual void progressStep() {}

    enum class SkipAnswer { Ok, Cancel };
    /// "Display dialog" policy, a mail that cannot be sent at all: skip it (Ok) or stop the run (Cancel).
    virtual SkipAnswer askSkip(int /*mailNumber*/, const std::string& /*reason*/) { return SkipAnswer::Ok; }
    enum class RetryAnswer { Yes, No, Cancel };
    /// "Display dialog" policy, a mail that failed twice: try again, skip it, or stop the run.
    virtual RetryAnswer askRetry(int /*mailNumber*/, int /*code*/, const std::string& /*description*/) {
        return RetryAnswer::No;
    }
    /// A reconnection attempt failed (the window beeps and tells).
    virtual void reconnectFailed() {}
    /// The run starts waiting for the next try of `recipients` mails the server deferred (the window offers
    /// to give up on them: CMailSendThread::giveUpDeferred), or stops waiting (0).
    virtual void deferredWait(int /*recipients*/) {}
    /// An error that ended the run outside any one mail.
    virtual void runError(const std::string& /*text*/) {}
};

/// The time source of a run's pauses; tests give one that does not really wait.
class SendClock {
public:
    virtual ~SendClock() = default;
    [[nodiscard]] virtual std::chrono::system_clock::time_point now() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

/// The real clock.
[[nodiscard]] SendClock& SystemSendClock();

} // namespace corvane::transmit

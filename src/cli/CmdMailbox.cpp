// corvane-cli check-bounces | check-unsubscribes
#include "CliCommand.h"
#include "CliDatabase.h"
#include "Json.h"
#include "app/Folders.h"
#include "app/LogWriter.h"
#include "db/TDbData.h"
#include "mailbox/BouncePhrases.h"
#include "mailbox/MailboxCheck.h"
#include "mailbox/MailboxSettings.h"
#include "settings/Settings.h"

#include <atomic>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;
using mailbox::CheckKind;
using mailbox::CheckStatus;

// This is the help text for check-bounces. RunCheck passes it to CliCommand when kind is
// ReturnedMail and passes UnsubscribesUsage otherwise.
constexpr const char* BouncesUsage = R"(usage: corvane-cli check-bounces DB.klb [--save] [--json]

Reads the returned-mail mailbox of the standard settings (SETUP: POPServer, POPPort, UserID, Password,
POPSSL, POPAllowUntrustedCert), recognises returned mails by the subject phrases of the file
Corvane-BouncedMail.txt in the data folder, and moves the failed recipients into the Bounced group, or
deletes their records when BOUNCED/MoveBouncedRecipient is 0. With BOUNCED/DelBouncedEmail 1 and --save the
returned mails of known addresses are deleted from the server once DB.klb is written. Prints the result text.

--save   writes the changed database back into DB.klb (without it the file is left as it was, and no mail
         is deleted on the server: a mail is deleted only after its changes are saved)
Ctrl+C stops after the message in hand; the addresses found so far are still acted on.
Exit status: 0 completed, 1 a POP3 error ended the check, 2 bad usage or incomplete settings,
3 no connection to the server, 4 stopped.
)";

constexpr const char* UnsubscribesUsage = R"(usage: corvane-cli check-unsubscribes DB.klb [--save] [--json]

Reads the unsubscribe mailbox (section UNSUBSCRIBE: Addr, Port, ID, PW, SSL, AllowUntrustedCert; StopMail
must be set), takes the sender of every mail whose subject holds UnsubscribeEmailSubjectIncluding (or of
every mail with UseAllMail 1) among all messages (CheckAllMail 1) or the newest LastMails, and moves those
records into the Unsubscribe group. With DeleteAfterCheck 1 and --save the request mails of known addresses
are deleted from the server once DB.klb is written. Prints the result text.

--save   writes the changed database back into DB.klb (without it the file is left as it was, and no mail
         is deleted on the server: a mail is deleted only after its changes are saved)
Ctrl+C stops after the message in hand; the addresses found so far are still acted on.
Exit status: 0 completed, 1 a POP3 error ended the check, 2 bad usage or incomplete settings,
3 no connection to the server, 4 stopped.
)";

/// Prints the status texts on standard error and remembers when the run is over.
class CliCheckObserver : public mailbox::CheckObserver {
public:
    // Only a reference to the stream is kept, so the stream must outlive the observer; RunCheck
    // passes ctx.err.
    explicit CliCheckObserver(std::ostream& err) : m_err(err) {}
    // The maximum is stored only so that later setPosition lines can print it as the total.
    void setRange(int maximum) override { m_range = maximum; }
    // Position 0 prints nothing. After setRange(40), setPosition(3) prints "  3 of 40 messages
    // examined".
    void setPosition(int position) override {
        if (position > 0)
            m_err << "  " << position << " of " << m_range << " messages examined\n";
    }
    // Progressing texts are dropped so the terminal is not flooded. Every other status, such as
    // completion or an error, is printed once.
    void showStatus(CheckStatus status, const std::string& text) override {
        if (status != CheckStatus::Progressing)
            m_err << text << "\n";
    }
    // Of all the steps, only Deleting is reported, with the number of mails about to be removed.
    void stepReached(mailbox::CheckStep step, int count) override {
        if (step == mailbox::CheckStep::Deleting)
            m_err << "  deleting " << count << " processed mails on the server\n";
    }
    // m_done is atomic because RunCheck reads done() in its wait loop while the check started by
    // Start() calls finished().
    void finished(const mailbox::CheckResult&) override { m_done = true; }
    [[nodiscard]] bool done() const { return m_done; }

private:
    std::ostream& m_err;
    int m_range = 0;
    std::atomic<bool> m_done{false};
};

// This is the JSON name of a status. Any status not listed, including the two settings-missing
// ones, becomes "error".
const char* StatusName(CheckStatus status) {
    switch (status) {
    case CheckStatus::Completed:
        return "completed";
    case CheckStatus::Stopped:
        return "stopped";
    case CheckStatus::CannotConnect:
        return "no-connection";
    default:
        return "error";
    }
}

// The exit code of a check: one for every way it can end.
int ExitCodeOf(CheckStatus status) {
    // The mapping follows the exit statuses in the usage texts. Missing settings count as bad
    // usage (2), and every other unlisted status counts as a POP3 error (1).
    switch (status) {
    case CheckStatus::Completed:
        return ExitDone;
    case CheckStatus::Stopped:
        return ExitCancelled;
    case CheckStatus::CannotConnect:
        return ExitNoConnection;
    case CheckStatus::ReturnedMailSettingsMissing:
    case CheckStatus::UnsubscribeSettingsMissing:
        return ExitUsage;
    default:
        return ExitSomeFailed;
    }
}

// Text mode prints only r.text. JSON mode writes one object on one line, with the addresses as an
// array of strings.
void PrintResult(CliContext& ctx, const mailbox::CheckResult& r) {
    if (!ctx.json) {
        ctx.out << r.text << "\n";
        return;
    }
    ctx.out << "{\"result\":" << JsonString(r.text) << ",\"status\":\"" << StatusName(r.status)
            << "\",\"warning\":" << (r.warning ? "true" : "false") << ",\"count\":" << r.count
            << ",\"addresses\":[";
    for (size_t i = 0; i < r.addresses.size(); ++i)
        ctx.out << (i ? "," : "") << JsonString(r.addresses[i]);
    // mails_kept is derived rather than stored. For example, mailsToDelete 5 and mailsDeleted 3
    // print 2.
    ctx.out << "],\"error\":" << JsonString(r.errorText) << ",\"mails_deleted\":" << r.mailsDeleted
            << ",\"mails_kept\":" << r.mailsToDelete - r.mailsDeleted << "}\n";
}

// Both commands share this path: parse the arguments, check the settings, open a working copy of
// the database, run the check on its own worker while watching for Ctrl+C, then report the result
// and choose the exit code.
int RunCheck(CliContext& ctx, CheckKind kind, const std::vector<std::string>& args) {
    const CliCommand command(ctx, kind == CheckKind::ReturnedMail ? "check-bounces" : "check-unsubscribes",
                             kind == CheckKind::ReturnedMail ? BouncesUsage : UnsubscribesUsage);
    ParsedOptions options;
    // parse returns a value only when it has already handled the call, such as help or a bad
    // option, and that value becomes the exit code; "--save" is the one switch it accepts here.
    if (auto done = command.parse(args, {"--save"}, {}, options))
        return *done;
    const bool save = options.has("--save");
    // Exactly one positional argument is allowed: the database file that the check reads and, with
    // --save, rewrites.
    if (options.positional.size() != 1)
        return command.usageError("one recipient database file is needed");
    const fs::path source = options.positional[0];
    if (!fs::is_regular_file(source))
        return command.fail(source.string() + " does not exist or is not a file.", ExitUsage);

    // The settings are checked before the database is opened. Incomplete settings therefore stop
    // the run without touching DB.klb or any server.
    const settings::Settings s = settings::LoadSettings(ctx.settingsPath());
    const bool complete = kind == CheckKind::ReturnedMail ? mailbox::ReturnedMailSettingsComplete(s)
                                                          : mailbox::UnsubscribeSettingsComplete(s);
    if (!complete) {
        // The same status text the check itself would report is printed, followed by the path of
        // the settings file, so the user knows which file to complete.
        ctx.err << mailbox::CheckStatusText(kind, kind == CheckKind::ReturnedMail
                                                      ? CheckStatus::ReturnedMailSettingsMissing
                                                      : CheckStatus::UnsubscribeSettingsMissing)
                << "\n(the settings file is " << ctx.settingsPath().string() << ")\n";
        return ExitUsage;
    }

    // Ctrl+C asks the worker to stop after the message in hand.
    const CancelSignals signals(ctx);
    // A working copy; a project file stands for its embedded database and is written back whole.
    CliDatabase database(ctx);
    std::string openError;
    // Any failure to open or unpack the source is reported as a usage error (exit 2).
    if (!database.openForChange(source, openError))
        return command.fail(openError, ExitUsage);
    db::TDbData& data = database.data();

    app::SetLogSwitch(true);
    CliCheckObserver observer(ctx.err);
    std::unique_ptr<mailbox::MailboxCheck> check;
    if (kind == CheckKind::ReturnedMail) {
        // The bounce phrase file is found from the settings path. Only the returned-mail check
        // gets these phrases; the unsubscribe check takes its subject text from its own options.
        const auto phrases = mailbox::LoadBouncePhrases(mailbox::BouncePhraseFilePath(ctx.settingsPath()));
        check = std::make_unique<mailbox::MailboxCheck>(
            mailbox::ReturnedMailAccount(s), mailbox::ReturnedMailOptionsOf(s, phrases), data, observer);
    } else {
        check = std::make_unique<mailbox::MailboxCheck>(mailbox::UnsubscribeAccount(s),
                                                        mailbox::UnsubscribeOptionsOf(s), data, observer);
    }
    check->setLogFile(ctx.dataDir / "log.txt");
    // With --save the check writes DB.klb itself, before it deletes any mail on the server.
    bool saved = true;
    if (save) {
        // The check calls this before it deletes any mail on the server. Returning false reports
        // that DB.klb could not be written, and the warning is printed at that moment rather than
        // at the end.
        check->setMakeDurable([&](std::string& error) {
            saved = database.saveBack(error);
            if (!saved)
                command.warn(error);
            return saved;
        });
    }

    check->Start();
    // Polls until the observer has seen finished(). A Ctrl+C in between calls RequestStop, and the
    // worker then ends after the message in hand.
    signals.waitFor([&] { return observer.done(); }, [&] { check->RequestStop(); });
    // Wait is still needed after done() turns true, so that Result() is read only once the worker
    // has returned.
    check->Wait();
    const mailbox::CheckResult result = check->Result();
    check.reset();

    // This hint goes to standard error, so JSON on standard output stays parseable.
    if (!save && result.count > 0)
        ctx.err << "(" << source.string() << " was not changed; --save keeps the result)\n";
    // For example, if 5 mails were due for deletion and 3 were deleted, this reports 2 as left on
    // the server, with keptReason as the cause.
    if (result.mailsToDelete > result.mailsDeleted)
        ctx.err << "(" << result.mailsToDelete - result.mailsDeleted
                << " processed mails were left on the server: " << result.keptReason
                << "; the next check finds them again)\n";
    PrintResult(ctx, result);
    // The status decides the exit code, and ExitCodeAfterSave also receives whether the save
    // callback succeeded.
    return ExitCodeAfterSave(ExitCodeOf(result.status), saved);
}

} // namespace

// This is the entry point for check-bounces; all the work happens in RunCheck.
int runCheckBouncesCommand(CliContext& ctx, const std::vector<std::string>& args) {
    return RunCheck(ctx, CheckKind::ReturnedMail, args);
}

// This is the entry point for check-unsubscribes; it differs from check-bounces only in the
// CheckKind passed.
int runCheckUnsubscribesCommand(CliContext& ctx, const std::vector<std::string>& args) {
    return RunCheck(ctx, CheckKind::Unsubscribe, args);
}

} // namespace corvane::cli

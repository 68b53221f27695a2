// corvane-cli send | preview
#include "CliCommand.h"
#include "CliDatabase.h"
#include "CliRecovery.h"
#include "CliSendJournal.h"
#include "app/Folders.h"
#include "app/LogWriter.h"
#include "app/OwnedFolder.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"
#include "compose/ComposeError.h"
#include "mail/BodyText.h"
#include "mail/ProjectFile.h"
#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/MessageInputs.h"
#include "transmit/NothingToSend.h"
#include "transmit/RepresentabilityCheck.h"
#include "transmit/RunRecovery.h"
#include "transmit/RunSummary.h"
#include "transmit/Transmission.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <optional>
#include <unistd.h>
#include <utility>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

// Both runSendCommand and runPreviewCommand hand this text to their CliCommand, so an option added
// to or removed from either command has to be changed here for both.
constexpr const char* SendUsage =
    R"(usage: corvane-cli send P.kly [--mode all|selected|unsent|group=NAME|contains=TEXT]
                        [--test ADDRESS] [--policy ignore|stop] [--charset NAME] [--save]
                        [--resend-uncertain] [--lossy] [--wrap BYTES]
       corvane-cli preview P.kly [--record N | --all] [--out DIR] [--charset NAME] [--lossy]
                        [--wrap BYTES]

send     sends the project's mail with the standard server settings of the settings file and the
         project's own (project values win where set): one mail per record of the chosen mode when the
         recipient line holds a merge tag, otherwise one mail to the typed address. Every log line is
         printed as it is written, and the counts of sent and failed mails at the end. Mails the server
         deferred (a 4xx reply) are tried again at the end of the run (settings "DeferRetryWait", seconds,
         and "DeferRetryCount"; a count of 0 turns this off: a 4xx is then a failure like any other,
         tried once more at once). Ctrl+C stops the run like the progress window's Cancel; a mail it
         stops before the server has it is not sent and its record keeps its status.
         --test ADDRESS sends one mail to ADDRESS instead; --policy overrides the setting "SendContinue";
         --save writes the send results back into the project file.
         Each mail's record is written to a journal in the state folder before the server can take
         the mail, and its result after the reply: the results of a run that was killed, or whose save
         failed, are written into the project the next time a command opens it. Without --save the
         journal is dropped when the run ends, since its results are not kept. A mail whose final "."
         got no answer may have been delivered: its record is not sent again by any mode until
         --resend-uncertain sends the records listed as uncertain again.
preview  writes the message exactly as send would transmit it for record N (1-based, in the order of the
         send selection; default 1), or with --all --out DIR one .eml file per record.
--wrap BYTES breaks the text body so that no line holds more than BYTES bytes in the mail's character set,
         as Auto-Wrap of the window does (before the merge; BYTES from 2). Without it the body goes as
         stored: the window's "Set line length to text window width" needs a window to measure.
--charset is the character set the mail goes out in: a MIME name of the character set table or a row
         number (default: the setting "Encode"); UTF-8 (row 23) holds every character. The project's
         texts are converted into it: they are read in the character set the file records for them, or,
         in a file written before files recorded it, in the one of the setting "Encode".
Before anything is sent or written, both commands check that the character set holds every character of
the sender name, subject, bodies and the merged values of the chosen records. When it does not, they
print how many mails lose which characters with the first examples, and stop with exit status 2;
--lossy goes on with those characters replaced by "?".
Exit status: 0 done, 1 some mails failed, --save could not write the results or the log could not be
written (log.txt in the data folder; the results are recorded all the same), 2 bad usage or
unreadable input (nothing sent), 3 no connection (at the start, or lost on the way and not regained),
4 cancelled.
)";

// Prints log lines and progress; questions get the answers that keep a run without a person going.
class CliSendObserver : public transmit::SendObserver, public app::LogObserver {
public:
    // The two streams are held by reference and must outlive the observer; runSendCommand passes
    // ctx.out (or ctx.err under --json) as the line stream and ctx.err as the progress stream.
    CliSendObserver(std::ostream& lines, std::ostream& progress, fs::path logPath)
        : m_lines(lines), m_progress(progress), m_logPath(std::move(logPath)) {}
    // Prints the position as, for example, "3  /  10" for the third of ten mails; the flush makes
    // each count appear at once even when the stream is piped.
    void counter(int mailNumber, int total) override {
        m_progress << mailNumber << "  /  " << total << "\n" << std::flush;
    }
    // Each log line is flushed as it comes, so the screen follows the log while the run is still
    // going.
    void logLine(std::string_view line) override { m_lines << line << "\n" << std::flush; }
    // Said once: the lines still come on the screen, and the results still go into the database.
    void logError(const std::string& reason) override {
        // The flag is atomic, so it can be set and read from different threads without a data
        // race; runSendCommand reads it after the run to turn an otherwise clean exit into exit
        // status 1.
        m_logFailed = true;
        m_progress << "corvane-cli: the transmission log " << m_logPath.string() << " cannot be written ("
                   << reason << "); the run goes on, its lines are shown here and every result is recorded, "
                   << "but the exit status will be 1.\n"
                   << std::flush;
    }
    // Read only after transmission.wait(), when no more log errors can arrive.
    [[nodiscard]] bool logFailed() const { return m_logFailed; }
    // Run errors go to the progress stream, which is ctx.err in runSendCommand.
    void runError(const std::string& text) override { m_progress << text << "\n"; }
    // A wait for deferred mails is told once, with its length, as it starts.
    void deferredWait(int recipients) override { m_waitStarts = recipients > 0; }
    void status(const std::string& text) override {
        // std::exchange reads and clears the flag in one step, so only the first status after a
        // deferredWait with a positive count is printed; later status texts are dropped, and
        // deferredWait(0) leaves nothing to print.
        if (std::exchange(m_waitStarts, false))
            m_progress << text << "\n" << std::flush;
    }

private:
    std::ostream& m_lines;
    std::ostream& m_progress;
    fs::path m_logPath;
    // Set by deferredWait and cleared by the first status call after it.
    bool m_waitStarts = false;
    // Stays true once set; never reset during a run.
    std::atomic<bool> m_logFailed{false};
};

// Prints what the character set cannot hold and that nothing was done.
void PrintLossReport(CliContext& ctx, const transmit::LossReport& report,
                     const transmit::SendRequest& request) {
    // The first line carries the program prefix and the rest are indented by two spaces as
    // continuation lines.
    const std::vector<std::string> lines = transmit::LossReportLines(report, request);
    for (std::size_t i = 0; i < lines.size(); ++i)
        ctx.err << (i == 0 ? "corvane-cli: " : "  ") << lines[i] << "\n";
    ctx.err << "Nothing was sent or written. Choose --charset UTF-8, or give --lossy to go on with these "
               "characters replaced by \"?\".\n";
}

// Prints what the character set cannot hold and returns false, unless it holds everything.
bool CharsetHoldsEverything(CliContext& ctx, const transmit::Transmission& transmission) {
    // runSendCommand calls this only after loadRecords, so the check sees the records of the
    // chosen selection.
    const transmit::LossReport report = transmission.checkCharacters();
    if (report.lossless())
        return true;
    PrintLossReport(ctx, report, transmission.request());
    return false;
}

// The project opened into a working database and a private folder for its HTML files.
struct OpenProject {
    // settings is a reference into database and data a pointer to its data, so database must stay
    // declared before them: members are initialised in declaration order, and moving it below
    // would bind both to an object not yet constructed.
    explicit OpenProject(CliContext& ctx)
        : database(ctx), settings(database.settings()), data(&database.data()) {}
    CliDatabase database;
    const settings::Settings& settings;
    db::TDbData* data;
    int charsetRow = 0;          ///< the charset the mail goes out in
    int textCodePage = 0;        ///< the code page the project's texts were read with, and are saved back in
    app::OwnedFolder tempFolder; ///< removed with the object; found and removed later when we are killed
    // Lies inside tempFolder, so it goes away with it; the same path is handed to OpenMailFile,
    // MakeSendRequest and SaveMailFile.
    fs::path htmlFolder;
    mail::MailDocument document;
};

// Opens `path`; on failure says why on ctx.err and returns false.
bool openProject(CliContext& ctx, const fs::path& path, const std::string& charsetOption,
                 OpenProject& project) {
    // The outgoing row defaults to the setting "Encode"; a non-empty --charset replaces it with
    // the row found for that name.
    project.charsetRow = project.settings.encode;
    if (!charsetOption.empty())
        project.charsetRow = charset::CharsetRowByName(charsetOption);
    // One range check covers both a name that gave no valid row and a setting value outside the
    // character set table.
    if (project.charsetRow < 0 || project.charsetRow >= charset::CharsetCount) {
        ctx.err << "corvane-cli: unknown character set \"" << charsetOption << "\".\n";
        return false;
    }
    // The folder has to exist before OpenMailFile, which is given htmlFolder as the place for the
    // project's HTML files; create_directories throws std::filesystem_error if it cannot be made.
    project.tempFolder = app::OwnedFolder::create(app::folders().temp, "cli");
    project.htmlFolder = project.tempFolder.path() / "html";
    fs::create_directories(project.htmlFolder);
    // The texts are read in the charset they were written in (the file records it; an older file was
    // written in the setting's); --charset only says how they go out.
    auto opened = mail::OpenMailFile(path, transmit::CodePageOfRow(project.settings.encode),
                                     project.htmlFolder, *project.data);
    // The detail is added in parentheses only when there is one, so an empty detail leaves no "()"
    // behind.
    if (!opened.ok) {
        ctx.err << "corvane-cli: " << path.string() << ": " << opened.message
                << (opened.detail.empty() ? "" : " (" + opened.detail + ")") << "\n";
        return false;
    }
    // textCodePage is kept so that --save writes the texts back in the code page they were read
    // with, whatever --charset chose for sending.
    project.document = std::move(opened.document);
    project.textCodePage = opened.textCodePage;
    return true;
}

// An absent --mode arrives as empty text and means all; rfind(prefix, 0) == 0 is a starts-with
// test.
bool parseMode(const std::string& text, transmit::SelectionMode& mode, std::string& group,
               std::string& contains) {
    if (text.empty() || text == "all")
        mode = transmit::SelectionMode::All;
    else if (text == "selected")
        mode = transmit::SelectionMode::Selected;
    else if (text == "unsent")
        mode = transmit::SelectionMode::Unsent;
    else if (text.rfind("group=", 0) == 0) {
        mode = transmit::SelectionMode::Group;
        // Drops the six characters of "group=", so "group=Friends" selects group "Friends";
        // "group=" alone gives an empty name.
        group = text.substr(6);
    } else if (text.rfind("contains=", 0) == 0) {
        mode = transmit::SelectionMode::Contains;
        // Drops the nine characters of "contains=", so "contains=smith" searches for "smith".
        contains = text.substr(9);
    } else
        return false;
    return true;
}

// The exit code of a run that ended with `result`.
int ExitCodeOf(transmit::RunResult result) {
    // Complete, Cancelled and NoConnection have their own codes; every other result falls to the
    // default.
    switch (result) {
    case transmit::RunResult::Complete:
        return ExitDone;
    case transmit::RunResult::Cancelled:
        return ExitCancelled;
    case transmit::RunResult::NoConnection:
        return ExitNoConnection;
    default: // SomeFailed; DatabaseFailed, a result the database refused (the run has told why)
        return ExitSomeFailed;
    }
}

/// --wrap BYTES: Auto-Wrap of the body, off when not given; nullopt when BYTES is not a number from 2.
std::optional<mail::AutoWrap> parseWrap(const ParsedOptions& parsed) {
    // Without --wrap a default AutoWrap is returned, which leaves the body unwrapped.
    if (!parsed.value("--wrap").has_value())
        return mail::AutoWrap{};
    const std::string text = parsed.text("--wrap");
    char* end = nullptr;
    // strtol reads base 10 and end marks where it stopped; "72" gives AutoWrap{true, 72}, while
    // "72x" (end not at the terminator), "1" and "" are rejected. The empty test is needed because
    // strtol on "" leaves end at the terminator, and the upper bound keeps the cast to int in
    // range.
    const long bytes = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || bytes < 2 || bytes > 1000000)
        return std::nullopt;
    return mail::AutoWrap{true, static_cast<int>(bytes)};
}

/// The body as it goes out: wrapped when --wrap was given.
void PrepareBody(transmit::SendRequest& request, const mail::AutoWrap& wrap) {
    // The code page of the outgoing charset row is passed so line lengths are counted in bytes of
    // that charset; this must run after MakeSendRequest has set charsetRow.
    request.plainBody = mail::PrepareBodyText(request.plainBody, wrap,
                                              transmit::CodePageOfRow(request.charsetRow), false, {});
}

} // namespace

// Every usage check comes before anything is opened; then the order is recovery, opening, request,
// preflight, journal, record selection, character check, the run, the save and finally the
// journal's finish.
int runSendCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "send", SendUsage);
    ParsedOptions parsed;
    // The first list holds the flags, the second the options that take a value; a returned value
    // means parse has already handled the call (help or an error) and is the exit status.
    if (auto done = command.parse(args, {"--save", "--resend-uncertain", "--lossy"},
                                  {"--mode", "--test", "--policy", "--charset", "--wrap"}, parsed))
        return *done;
    if (parsed.positional.size() != 1)
        return command.usageError("send takes one project file");
    const std::optional<mail::AutoWrap> wrap = parseWrap(parsed);
    if (!wrap)
        return command.usageError("--wrap must be a number of bytes from 2");
    transmit::SelectionMode mode;
    std::string group, contains;
    if (!parseMode(parsed.text("--mode"), mode, group, contains))
        return command.usageError("--mode must be all, selected, unsent, group=NAME or contains=TEXT");
    const std::string policy = parsed.text("--policy");
    if (!policy.empty() && policy != "ignore" && policy != "stop")
        return command.usageError("--policy must be ignore or stop");

    // Ctrl+C from here on turns into the progress window's Cancel.
    const CancelSignals signals(ctx);
    // parse has made sure there is exactly one positional argument.
    const fs::path path = parsed.positional[0];
    // Runs before the project is opened, so the results of a killed run or a failed save are
    // already in the file that this run reads.
    RecoverInterruptedRun(ctx, path);
    OpenProject project(ctx);
    if (!openProject(ctx, path, parsed.text("--charset"), project))
        return ExitUsage;
    // With --json the log lines go to the error stream, keeping them off the output stream.
    std::ostream& lines = ctx.json ? ctx.err : ctx.out;
    const fs::path logPath = ctx.dataDir / "log.txt";
    transmit::SendRequest request =
        transmit::MakeSendRequest(project.document, project.settings, project.data->Captions(),
                                  project.charsetRow, project.htmlFolder, logPath);
    // Wrapping needs request.charsetRow, so it comes after MakeSendRequest.
    PrepareBody(request, *wrap);
    // An empty --policy leaves the error policy that MakeSendRequest took from the settings.
    if (policy == "ignore")
        request.errorPolicy = transmit::ErrorPolicy::Ignore;
    else if (policy == "stop")
        request.errorPolicy = transmit::ErrorPolicy::Terminate;
    // --test replaces the recipient line and turns off database mode, so below no journal is
    // opened and no records are loaded.
    if (parsed.value("--test").has_value()) {
        request.recipientLine = parsed.text("--test");
        request.databaseMode = false;
    }
    const bool testMode = parsed.value("--test").has_value();
    std::int64_t count = 0;
    try { // a database that cannot be read sends nothing
        // Records are counted only when there is a recipient line; with an empty one count stays 0
        // and the preflight decides.
        if (!request.recipientLine.empty())
            count = project.data->CountRecords();
    } catch (const db::DbError& e) {
        return command.fail(std::string("the recipients could not be read: ") + e.what(), ExitUsage);
    }
    // A single mail to the --test address says nothing about the database's addresses.
    const transmit::Preflight preflight = transmit::SendPreflight(request, testMode ? 0 : count);
    // A text can be printed even when the preflight lets the run go on, as a warning before
    // sending.
    if (preflight.textId != 0)
        ctx.err << app::LoadResString(preflight.textId) << "\n";
    if (!preflight.go)
        return ExitUsage;
    // A run on the project's records keeps a journal; a single mail (--test) does not.
    CliSendJournal journal(ctx, path);
    std::string journalError;
    if (request.databaseMode && !journal.open(*project.data, journalError))
        return command.fail(journalError, ExitUsage);
    const bool resendUncertain = parsed.has("--resend-uncertain");
    transmit::Transmission transmission(request, project.data);
    if (request.databaseMode) {
        std::size_t loaded = 0;
        try {
            // listUncertain runs before the selection; without --resend-uncertain its uncertain
            // records are passed to loadRecords to be left out, and with it an empty set lets them
            // be chosen again.
            journal.listUncertain(*project.data, resendUncertain);
            loaded = transmission.loadRecords(mode, group, contains,
                                              resendUncertain ? std::set<int>() : journal.uncertain());
        } catch (const db::DbError& e) {
            return command.fail(std::string("the recipients could not be read: ") + e.what(), ExitUsage);
        }
        // Returns before the character check and before any transmission starts, so nothing is
        // sent or saved.
        if (loaded == 0) {
            // Nothing left to send in this selection (for example every record already sent): done, with
            // the reason and how to send to the records left out.
            try {
                ctx.err << transmit::NothingToSendText(
                               transmit::CountEmptySelection(*project.data, {mode, group, contains}),
                               transmit::SendFrom::CommandLine)
                        << "\n";
            } catch (const db::DbError& e) {
                return command.fail(std::string("the recipients could not be read: ") + e.what(), ExitUsage);
            }
            return ExitDone;
        }
    }

    // Runs after the records are loaded, so the merged values of the chosen records are part of
    // the check.
    if (!parsed.has("--lossy") && !CharsetHoldsEverything(ctx, transmission))
        return ExitUsage;

    // Questions, progress and the log error warning all go to ctx.err.
    CliSendObserver observer(lines, ctx.err, logPath);
    // The observer is a local, so every return after this point clears it again before the
    // function leaves.
    app::SetLogObserver(&observer);
    transmit::RunJournal* runJournal = nullptr;
    try {
        // begin gets the working path of the database.
        if (request.databaseMode)
            runJournal = &journal.begin(project.data->WorkingPath());
    } catch (const std::exception& e) {
        app::SetLogObserver(nullptr);
        return command.fail(e.what(), ExitUsage);
    }
    // start fails when another transmission is already in progress, and then nothing is sent.
    if (!transmission.start(observer, runJournal)) {
        app::SetLogObserver(nullptr);
        return command.fail("another transmission is in progress.", ExitUsage);
    }
    // waitFor is given the test for the end of the run and the action for Ctrl+C, which cancels
    // the transmission; wait() follows so the run has fully ended before the observer is cleared
    // and its result read.
    signals.waitFor([&] { return transmission.finished(); }, [&] { transmission.cancel(); });
    transmission.wait();
    app::SetLogObserver(nullptr);

    const transmit::RunResult result = transmission.result();
    // The summary goes to the error stream, after every log line.
    for (const std::string& line : transmission.summaryLines())
        ctx.err << line << "\n";
    bool saved = true;
    // On failure the project file is left as it was and only a warning is printed; the run's
    // results stay in the journal.
    if (parsed.has("--save")) {
        auto written = mail::SaveMailFile(path, project.document, project.textCodePage, project.htmlFolder,
                                          *project.data);
        if (!written.ok) {
            command.warn("the results of this run could not be saved into " + path.string() + " (" +
                         written.message + "); the file is left as it was.");
            saved = false;
        }
    }
    // The journal is told both whether --save was asked and whether it worked: without --save it
    // is dropped, and after a failed save the results remain for the next command that opens the
    // project.
    journal.finish(parsed.has("--save"), saved, project.data->WorkingPath());
    // A failed log write turns only ExitDone into exit status 1; a status already worse, such as
    // cancelled or no connection, stays as it is.
    const int status = ExitCodeAfterSave(ExitCodeOf(result), saved);
    return status == ExitDone && observer.logFailed() ? ExitSomeFailed : status;
}

// Shares option parsing and project opening with send, but opens no journal, runs no recovery and
// starts no transmission; messages are built directly.
int runPreviewCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "preview", SendUsage);
    ParsedOptions parsed;
    if (auto done =
            command.parse(args, {"--all", "--lossy"}, {"--record", "--out", "--charset", "--wrap"}, parsed))
        return *done;
    if (parsed.positional.size() != 1)
        return command.usageError("preview takes one project file");
    const std::optional<mail::AutoWrap> wrap = parseWrap(parsed);
    if (!wrap)
        return command.usageError("--wrap must be a number of bytes from 2");
    const bool all = parsed.has("--all");
    // --all writes one file per record, so it needs --out and cannot be combined with --record.
    if (all && (parsed.value("--record").has_value() || !parsed.value("--out").has_value()))
        return command.usageError("--all needs --out DIR and no --record");
    long recordNumber = 1;
    if (parsed.value("--record").has_value()) {
        char* end = nullptr;
        const std::string text = parsed.text("--record");
        recordNumber = std::strtol(text.c_str(), &end, 10);
        // Rejects "", "0", "-1" and trailing text such as "2a"; an empty text needs its own test
        // because strtol then leaves end at the terminator.
        if (text.empty() || *end != '\0' || recordNumber < 1)
            return command.usageError("--record must be a number from 1");
    }

    OpenProject project(ctx);
    if (!openProject(ctx, parsed.positional[0], parsed.text("--charset"), project))
        return ExitUsage;
    // An empty log path is passed, since preview writes no transmission log.
    transmit::SendRequest request =
        transmit::MakeSendRequest(project.document, project.settings, project.data->Captions(),
                                  project.charsetRow, project.htmlFolder, {});
    PrepareBody(request, *wrap);
    // Refused here because send refuses the same Reply-To, so the preview never shows a mail that
    // send would not transmit.
    if (!transmit::ReplyToProblem(request.replyTo).empty()) // send refuses it; so does its preview
        return command.fail(app::LoadResString(app::text::ReplyToNotSendable), ExitUsage);
    merge::MergeRecordSet records;
    try {
        // Preview always loads the records of mode All, so record N counts in the order
        // LoadSendRecords gives for that mode.
        if (request.databaseMode)
            transmit::LoadSendRecords(*project.data, transmit::SelectionMode::All, "", "", records);
    } catch (const db::DbError& e) {
        return command.fail(std::string("the recipients could not be read: ") + e.what(), ExitUsage);
    }
    // The merge built here serves both the character check and every message built in the loop.
    auto merge = transmit::MakeMerge(request, records);
    if (!parsed.has("--lossy")) {
        const transmit::LossReport report = transmit::RepresentabilityCheck(request, *merge, records);
        if (!report.lossless()) {
            PrintLossReport(ctx, report, request);
            return ExitUsage;
        }
    }
    // Runs only after the check passed or --lossy was given.
    transmit::NarrowHeaderTexts(request);
    // Without database mode there is exactly one message.
    const std::size_t total = request.databaseMode ? records.Count() : 1;
    // For example, three records and --record 5 fail here; with --all no number is checked and
    // zero records write nothing.
    if (!all && static_cast<std::size_t>(recordNumber) > total) {
        return command.fail("the mail has " + std::to_string(total) + " message(s); there is no record " +
                                std::to_string(recordNumber) + ".",
                            ExitUsage);
    }
    // Without --out the messages are written to ctx.out one after another.
    const fs::path out = parsed.text("--out");
    if (!out.empty())
        fs::create_directories(out);
    // One cache serves all messages of the loop.
    compose::ComposeCache cache;
    // --record 2 gives first 1 and last 2, one message; --all with three records gives first 0 and
    // last 3.
    const std::size_t first = all ? 0 : static_cast<std::size_t>(recordNumber - 1);
    const std::size_t last = all ? total : first + 1;
    for (std::size_t i = first; i < last; ++i) {
        compose::MessageInput input =
            request.databaseMode ? transmit::RecordMessageInput(request, *merge, records, i, cache.folders())
                                 : transmit::SingleMessageInput(request);
        std::string bytes;
        try {
            bytes = compose::BuildMessage(input, cache).serialize(cache);
        } catch (const compose::ComposeError& e) {
            // A compose error stops the loop; files already written stay in the folder.
            return command.fail("message " + std::to_string(i + 1) + ": " + e.what() + " (" + e.path() + ")",
                                ExitSomeFailed);
        }
        if (out.empty()) {
            ctx.out << bytes;
            continue;
        }
        char name[32];
        // %04zu pads to four digits, so the first message is "0001.eml"; past 9999 the name only
        // grows and still fits the 32 bytes.
        std::snprintf(name, sizeof name, "%04zu.eml", i + 1);
        // Binary mode writes the bytes unchanged, and trunc replaces an existing file of the same
        // name.
        std::ofstream file(out / name, std::ios::binary | std::ios::trunc);
        file << bytes;
        // The stream state is checked after the write, so a failed open or a failed write both end
        // here.
        if (!file) {
            return command.fail("cannot write " + (out / name).string(), ExitUsage);
        }
    }
    // The count is not printed under --json.
    if (!out.empty() && !ctx.json)
        ctx.err << (last - first) << " message(s) written to " << out.string() << "\n";
    return ExitDone;
}

} // namespace corvane::cli

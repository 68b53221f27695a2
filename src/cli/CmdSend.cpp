// corvane-cli send | preview
#include "CliContext.h"
#include "CliDatabase.h"
#include "CliOptions.h"
#include "app/Folders.h"
#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "charset/CharsetTable.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"
#include "compose/ComposeError.h"
#include "mail/ProjectFile.h"
#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/MessageInputs.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* SendUsage =
    R"(usage: corvane-cli send P.kly [--mode all|selected|unsent|group=NAME|contains=TEXT]
                        [--test ADDRESS] [--policy ignore|stop] [--charset NAME] [--save]
       corvane-cli preview P.kly [--record N | --all] [--out DIR] [--charset NAME]

send     sends the project's mail with the standard server settings of the settings file and the
         project's own (project values win where set): one mail per record of the chosen mode when the
         recipient line holds a merge tag, otherwise one mail to the typed address. Every log line is
         printed as it is written. Ctrl+C stops the run like the progress window's Cancel.
         --test ADDRESS sends one mail to ADDRESS instead; --policy overrides the setting "SendContinue";
         --save writes the send results back into the project file.
preview  writes the message exactly as send would transmit it for record N (1-based, in the order of the
         send selection; default 1), or with --all --out DIR one .eml file per record.
--charset takes a MIME name of the character set table or a row number (default: the setting "Encode").
Exit status: 0 done, 1 some mails failed, 2 bad usage or unreadable input, 3 no connection, 4 cancelled.
)";

std::atomic<bool> g_interrupted{false};
extern "C" void onInterrupt(int) {
    g_interrupted = true;
}

// Prints log lines and progress; questions get the answers that keep a run without a person going.
class CliSendObserver : public transmit::SendObserver, public app::LogObserver {
public:
    CliSendObserver(std::ostream& lines, std::ostream& progress) : m_lines(lines), m_progress(progress) {}
    void counter(int mailNumber, int total) override {
        m_progress << mailNumber << "  /  " << total << "\n" << std::flush;
    }
    void logLine(std::string_view line) override { m_lines << line << "\n" << std::flush; }
    void runError(const std::string& text) override { m_progress << text << "\n"; }

private:
    std::ostream& m_lines;
    std::ostream& m_progress;
};

// The project opened into a working database and a private folder for its HTML files.
struct OpenProject {
    explicit OpenProject(CliContext& ctx)
        : database(ctx), settings(database.settings()), data(&database.data()) {}
    CliDatabase database;
    const settings::Settings& settings;
    db::TDbData* data;
    int charsetRow = 0;
    fs::path htmlFolder;
    mail::MailDocument document;

    ~OpenProject() {
        std::error_code ec;
        if (!htmlFolder.empty())
            fs::remove_all(htmlFolder.parent_path(), ec);
    }
};

// Opens `path`; on failure says why on ctx.err and returns false.
bool openProject(CliContext& ctx, const fs::path& path, const std::string& charsetOption,
                 OpenProject& project) {
    project.charsetRow = project.settings.encode;
    if (!charsetOption.empty())
        project.charsetRow = charset::CharsetRowByName(charsetOption);
    if (project.charsetRow < 0 || project.charsetRow >= charset::CharsetCount) {
        ctx.err << "corvane-cli: unknown character set \"" << charsetOption << "\".\n";
        return false;
    }
    project.htmlFolder = app::folders().temp / ("cli-" + std::to_string(::getpid())) / "html";
    fs::create_directories(project.htmlFolder);
    auto opened = mail::OpenMailFile(path, transmit::CodePageOfRow(project.charsetRow), project.htmlFolder,
                                     *project.data);
    if (!opened.ok) {
        ctx.err << "corvane-cli: " << path.string() << ": " << opened.message
                << (opened.detail.empty() ? "" : " (" + opened.detail + ")") << "\n";
        return false;
    }
    project.document = std::move(opened.document);
    return true;
}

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
        group = text.substr(6);
    } else if (text.rfind("contains=", 0) == 0) {
        mode = transmit::SelectionMode::Contains;
        contains = text.substr(9);
    } else
        return false;
    return true;
}

std::string get(const ParsedOptions& parsed, const std::string& name) {
    return parsed.value(name).value_or(std::string());
}

int usageError(CliContext& ctx, const std::string& command, const std::string& message) {
    ctx.err << "corvane-cli " << command << ": " << message << "\n" << SendUsage;
    return ExitUsage;
}

} // namespace

int runSendCommand(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedOptions parsed;
    std::string error;
    if (!ParseOptions(args, {"--save", "--help", "-h"}, {"--mode", "--test", "--policy", "--charset"}, parsed,
                      error))
        return usageError(ctx, "send", error);
    if (parsed.has("--help") || parsed.has("-h")) {
        ctx.out << SendUsage;
        return ExitDone;
    }
    if (parsed.positional.size() != 1)
        return usageError(ctx, "send", "send takes one project file");
    transmit::SelectionMode mode;
    std::string group, contains;
    if (!parseMode(get(parsed, "--mode"), mode, group, contains))
        return usageError(ctx, "send", "--mode must be all, selected, unsent, group=NAME or contains=TEXT");
    const std::string policy = get(parsed, "--policy");
    if (!policy.empty() && policy != "ignore" && policy != "stop")
        return usageError(ctx, "send", "--policy must be ignore or stop");

    const fs::path path = parsed.positional[0];
    OpenProject project(ctx);
    if (!openProject(ctx, path, get(parsed, "--charset"), project))
        return ExitUsage;
    std::ostream& lines = ctx.json ? ctx.err : ctx.out;
    const fs::path logPath = ctx.dataDir / "log.txt";
    transmit::SendRequest request =
        transmit::MakeSendRequest(project.document, project.settings, project.data->Captions(),
                                  project.charsetRow, project.htmlFolder, logPath);
    if (policy == "ignore")
        request.errorPolicy = transmit::ErrorPolicy::Ignore;
    else if (policy == "stop")
        request.errorPolicy = transmit::ErrorPolicy::Terminate;
    if (parsed.value("--test").has_value()) {
        request.recipientLine = get(parsed, "--test");
        request.databaseMode = false;
    }
    if (request.recipientLine.empty()) {
        ctx.err << app::LoadResString(282) << "\n";
        return ExitUsage;
    }
    merge::MergeRecordSet records;
    const auto count = project.data->CountRecords();
    if (request.databaseMode) {
        if (count == 0) {
            ctx.err << app::LoadResString(286) << "\n";
            return ExitUsage;
        }
        if (transmit::LoadSendRecords(*project.data, mode, group, contains, records) == 0) {
            // Nothing left to send in this selection (for example every record already sent): done.
            ctx.err << app::LoadResString(286) << "\n";
            return ExitDone;
        }
    } else if (count > 0 && !parsed.value("--test").has_value()) {
        ctx.err << app::LoadResString(283) << "\n";
    }

    CliSendObserver observer(lines, ctx.err);
    app::SetLogObserver(&observer);
    g_interrupted = false;
    auto previous = std::signal(SIGINT, onInterrupt);
    transmit::CMailSendThread thread(request, records, project.data, observer);
    thread.start();
    bool cancelled = false;
    // The run ends by itself; Ctrl+C turns into the progress window's Cancel.
    while (!thread.finished()) {
        if (g_interrupted && !cancelled) {
            cancelled = true;
            thread.cancel();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    thread.wait();
    std::signal(SIGINT, previous);
    app::SetLogObserver(nullptr);

    const transmit::RunResult result = thread.result();
    // A result the database refused ends the run as a failure (the run has told why).
    const bool failed =
        result == transmit::RunResult::SomeFailed || result == transmit::RunResult::DatabaseFailed;
    ctx.err << app::LoadResString(failed                                     ? 292
                                  : result == transmit::RunResult::Cancelled ? 293
                                                                             : 291)
            << "\n";
    if (parsed.has("--save")) {
        auto saved = mail::SaveMailFile(path, project.document, transmit::CodePageOfRow(project.charsetRow),
                                        project.htmlFolder, *project.data);
        if (!saved.ok) {
            ctx.err << "corvane-cli send: the results could not be saved into " << path.string() << ": "
                    << saved.message << "\n";
            return ExitUsage;
        }
    }
    if (result == transmit::RunResult::Cancelled)
        return ExitCancelled;
    if (failed)
        return thread.total() == 0 ? ExitNoConnection : ExitSomeFailed;
    return ExitDone;
}

int runPreviewCommand(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedOptions parsed;
    std::string error;
    if (!ParseOptions(args, {"--all", "--help", "-h"}, {"--record", "--out", "--charset"}, parsed, error))
        return usageError(ctx, "preview", error);
    if (parsed.has("--help") || parsed.has("-h")) {
        ctx.out << SendUsage;
        return ExitDone;
    }
    if (parsed.positional.size() != 1)
        return usageError(ctx, "preview", "preview takes one project file");
    const bool all = parsed.has("--all");
    if (all && (parsed.value("--record").has_value() || !parsed.value("--out").has_value()))
        return usageError(ctx, "preview", "--all needs --out DIR and no --record");
    long recordNumber = 1;
    if (parsed.value("--record").has_value()) {
        char* end = nullptr;
        const std::string text = get(parsed, "--record");
        recordNumber = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || recordNumber < 1)
            return usageError(ctx, "preview", "--record must be a number from 1");
    }

    OpenProject project(ctx);
    if (!openProject(ctx, parsed.positional[0], get(parsed, "--charset"), project))
        return ExitUsage;
    transmit::SendRequest request =
        transmit::MakeSendRequest(project.document, project.settings, project.data->Captions(),
                                  project.charsetRow, project.htmlFolder, {});
    transmit::NarrowHeaderTexts(request);
    merge::MergeRecordSet records;
    if (request.databaseMode)
        transmit::LoadSendRecords(*project.data, transmit::SelectionMode::All, "", "", records);
    auto merge = transmit::MakeMerge(request, records);
    const std::size_t total = request.databaseMode ? records.Count() : 1;
    if (!all && static_cast<std::size_t>(recordNumber) > total) {
        ctx.err << "corvane-cli preview: the mail has " << total << " message(s); there is no record "
                << recordNumber << ".\n";
        return ExitUsage;
    }
    const fs::path out = get(parsed, "--out");
    if (!out.empty())
        fs::create_directories(out);
    compose::ComposeCache cache;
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
            ctx.err << "corvane-cli preview: message " << i + 1 << ": " << e.what() << " (" << e.path()
                    << ")\n";
            return ExitSomeFailed;
        }
        if (out.empty()) {
            ctx.out << bytes;
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%04zu.eml", i + 1);
        std::ofstream file(out / name, std::ios::binary | std::ios::trunc);
        file << bytes;
        if (!file) {
            ctx.err << "corvane-cli preview: cannot write " << (out / name).string() << "\n";
            return ExitUsage;
        }
    }
    if (!out.empty() && !ctx.json)
        ctx.err << (last - first) << " message(s) written to " << out.string() << "\n";
    return ExitDone;
}

} // namespace corvane::cli

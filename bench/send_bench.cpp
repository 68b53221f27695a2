// Sends personalised mails through the real transmission (merge, build, one SMTP connection, every result
// written into the recipient database) to Postfix's smtp-sink on 127.0.0.1, beside Postfix's smtp-source
// sending the same number of pre-built messages of the same size over one session to the same sink.
//
//   send_bench [plain-mails] [html-mails]      (default 20000 and 5000)
//
// Two layouts: a plain-text mail of about 2 KB with merge tags, and an HTML mail (a 20 KB page with two
// 10 KB pictures, a plain part and one 50 KB attachment). Goal: the plain mails reach at least 70% of
// smtp-source's rate. The plain mails go twice, without and with the run journal (an intent flushed to
// disk before each final dot, a result after each reply, in the state folder of the temporary folder):
// goal, the run with the journal at least 90% of the rate of the run without (each side run three times,
// alternating; the fastest run of each side counts). Needs /usr/sbin/smtp-sink and
// /usr/sbin/smtp-source (package postfix). Every file the run makes (database, engine lock files, log, mail
// files) lives in a temporary folder removed at the end.

#include "BenchSupport.h"
#include "SmtpSink.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"
#include "db/ImportStream.h"
#include "db/TDbData.h"
#include "mail/MailDocument.h"
#include "settings/Settings.h"
#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/MessageInputs.h"
#include "transmit/RunJournal.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr double GoalShare = 0.70;
constexpr double JournalGoalShare = 0.90;
constexpr const char* SmtpSource = "/usr/sbin/smtp-source";

/// One side's result.
struct Figures {
    long messages = 0;
    double wall = 0;
    double cpu = 0; ///< this process only (smtp-source: its own CPU time)
    bool ok = false;
    [[nodiscard]] double rate() const { return static_cast<double>(messages) / wall; }
};

/// smtp-source sending `count` copies of `message` (a file with LF line ends) over one session.
Figures runSmtpSource(int port, const fs::path& message, long count, const fs::path& output) {
    Figures f;
    f.messages = count;
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    pid_t pid =
        spawn({SmtpSource, "-s", "1", "-d", "-m", std::to_string(count), "-F", message.string(), "-f",
               "sales@example.com", "-t", "customer@example.com", "127.0.0.1:" + std::to_string(port)},
              output);
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    f.wall = Seconds(start);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto cpu = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    f.cpu = cpu(after) - cpu(before);
    f.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

/// About 1.7 KB of text with merge tags; with its header the message is about 2 KB.
std::string plainBody() {
    std::string body = "Dear [[Name]],\r\n\r\n";
    static const char* lines[] = {
        "Thank you for your order last season. Our new catalogue is out, and as a registered",
        "customer you can order every item at the prices of last year until the end of the month.",
        "Your customer address on file is [[Mail Address]]; please tell us when it changes.",
        "新製品のご案内を申し上げます。今後ともよろしくお願いいたします。",
        "Delivery is free for orders above 50 euros, and returns are accepted within 30 days.",
    };
    for (int i = 0; body.size() < 1650; ++i)
        body += std::string(lines[i % 5]) + "\r\n";
    return body + "\r\nBest regards\r\nSales department\r\n";
}

/// A page of about 20 KB with merge tags and the two pictures.
std::string htmlPage() {
    std::string page =
        "<html><head><meta charset=\"utf-8\"><title>News</title></head><body>\n"
        "<p>Dear [[Name]],</p><img src=\"header.png\"><table><tr><td background=\"side.jpg\">\n";
    for (int paragraph = 1; page.size() < 20 * 1024; ++paragraph)
        page += "<p>Paragraph " + std::to_string(paragraph) +
                ": our new products and prices for this season, with offers for [[Name]] and a link to "
                "<a href=\"http://example.com/p" +
                std::to_string(paragraph) + "\">the shop</a>. 新製品のご案内。</p>\n";
    return page + "</td></tr></table></body></html>\n";
}

/// Fills the (empty) database with `count` records through the import, as a user fills it, and commits.
bool fill(db::TDbData& data, long count, const fs::path& csv) {
    {
        std::ofstream out(csv, std::ios::binary);
        for (long i = 1; i <= count; ++i)
            out << "customer" << i << "@example.com," << (i % 3 == 0 ? "山田 太郎 " : "Customer ") << i
                << ",Tokyo\r\n";
    }
    db::StreamImportOptions options;
    const db::StreamImportResult imported = db::ImportDelimitedFile(data, csv, options);
    if (!imported.result.ok() || static_cast<long>(imported.result.inserted) != count) {
        std::fprintf(stderr, "the import failed: %s\n", imported.result.error.c_str());
        return false;
    }
    data.DbCommit(false);
    return true;
}

/// One layout: the mail, the records, both senders.
struct Layout {
    const char* name;
    long count;
    mail::MailDocument document;
};

struct Outcome {
    Figures corvane;
    Figures reference; ///< the faster of the two runs
    Figures referenceBefore;
    Figures referenceAfter;
    size_t messageBytes = 0;
    long recorded = 0; ///< records whose send result says "sent" after the run
};

/// Writes record 1's message as the run builds it to `file` (line ends LF, as smtp-source reads it) and
/// returns its size on the wire.
size_t writeSampleMessage(const transmit::SendRequest& sendRequest, const merge::MergeRecordSet& records,
                          const fs::path& file) {
    transmit::SendRequest request = sendRequest;
    transmit::NarrowHeaderTexts(request);
    auto merge = transmit::MakeMerge(request, records);
    compose::ComposeCache cache;
    const std::string bytes =
        compose::BuildMessage(transmit::RecordMessageInput(request, *merge, records, 0, cache.folders()),
                              cache)
            .serialize(cache);
    std::string lf;
    lf.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            lf += bytes[i];
    std::ofstream(file, std::ios::binary) << lf;
    return bytes.size();
}

std::optional<Outcome> runLayout(const Layout& layout, db::TDbData& data, const fs::path& root, int port,
                                 bool journaled) {
    Outcome out;
    // A new database for each run: the rows a run before deleted would slow this one down (the engine
    // collects their old versions as it goes), and each run would be slower than the one before.
    data.DbDisconnect(true);
    data.DbMakeWorkingPath();
    if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect() ||
        !fill(data, layout.count, root / "recipients.csv")) {
        std::fprintf(stderr, "cannot fill the database\n");
        return std::nullopt;
    }
    settings::Settings settings; // the defaults: no batches, no pauses
    settings.smtpServer = "127.0.0.1";
    settings.smtpPort = port;
    const int charsetRow = 1; // iso-2022-jp
    transmit::SendRequest request = transmit::MakeSendRequest(layout.document, settings, data.Captions(),
                                                              charsetRow, root / "preview", root / "log.txt");
    merge::MergeRecordSet records;
    transmit::LoadSendRecords(data, transmit::SelectionMode::All, "", "", records);
    if (!request.databaseMode || static_cast<long>(records.Count()) != layout.count) {
        std::fprintf(stderr, "the mail or the records are not as planned\n");
        return std::nullopt;
    }

    const fs::path sample = root / "message.eml";
    out.messageBytes = writeSampleMessage(request, records, sample);
    // The reference runs before and after the run; the faster of the two counts, so that a moment of
    // load on a shared machine never flatters the ratio.
    out.referenceBefore = runSmtpSource(port, sample, layout.count, root / "smtp-source.txt");

    transmit::SendObserver observer;
    transmit::CMailSendThread thread(request, records, &data, observer);
    std::optional<transmit::RunJournal> journal;
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    if (journaled) {
        journal.emplace(root / "state", root / "recipients.klb");
        journal->beginRun(data.WorkingPath(), std::chrono::system_clock::now());
        thread.setJournal(&*journal);
    }
    const transmit::RunResult result = thread.run();
    if (journal)
        journal->remove();
    out.corvane.wall = Seconds(start);
    out.corvane.cpu = CpuSeconds() - cpuStart;
    out.corvane.messages = layout.count;
    out.corvane.ok = result == transmit::RunResult::Complete;
    out.referenceAfter = runSmtpSource(port, sample, layout.count, root / "smtp-source.txt");
    if (!out.referenceBefore.ok || !out.referenceAfter.ok) {
        std::fprintf(stderr, "smtp-source failed (see its output)\n");
        return std::nullopt;
    }
    out.reference =
        out.referenceBefore.wall <= out.referenceAfter.wall ? out.referenceBefore : out.referenceAfter;

    // Every result must be in the database: nothing is left to send.
    merge::MergeRecordSet unsent;
    transmit::LoadSendRecords(data, transmit::SelectionMode::Unsent, "", "", unsent);
    out.recorded = layout.count - static_cast<long>(unsent.Count());
    return out;
}

void print(const Layout& layout, const Outcome& o, bool journaled) {
    std::printf("\n%s, %s: %ld mails of %.1f KB each (record 1 on the wire)\n", layout.name,
                journaled ? "with the run journal" : "without a journal", layout.count,
                static_cast<double>(o.messageBytes) / 1024.0);
    std::printf("  %-40s %8.2f s %8.0f msg/s  (CPU %.2f s)%s\n", "Corvane (merge, build, send, record)",
                o.corvane.wall, o.corvane.rate(), o.corvane.cpu, o.corvane.ok ? "" : "  RUN NOT COMPLETE");
    std::printf("  %-40s %8.2f s %8.0f msg/s  (CPU %.2f s; before/after the run: %.0f / %.0f msg/s)\n",
                "smtp-source (one session, pre-built)", o.reference.wall, o.reference.rate(), o.reference.cpu,
                o.referenceBefore.rate(), o.referenceAfter.rate());
    std::printf("  ratio %.1f%% of smtp-source; results recorded as sent: %ld of %ld; peak RSS %ld KiB\n",
                100.0 * o.corvane.rate() / o.reference.rate(), o.recorded, layout.count, PeakRssKiB());
}

} // namespace

int main(int argc, char** argv) {
    const long plainCount = argc > 1 ? std::atol(argv[1]) : 20000;
    const long htmlCount = argc > 2 ? std::atol(argv[2]) : 5000;
    if (plainCount <= 0 || htmlCount < 0) {
        std::fprintf(stderr, "usage: send_bench [plain-mails] [html-mails]\n");
        return 2;
    }
    for (const char* tool : {SmtpSink, SmtpSource})
        if (::access(tool, X_OK) != 0) {
            std::fprintf(stderr, "%s is missing (package postfix)\n", tool);
            return 1;
        }

    char folder[] = "/tmp/corvane-send-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    const fs::path root = folder;
    // Nothing of the run may reach the user's own folders.
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("TMPDIR", root.c_str(), 1);
    const fs::path preview = root / "preview";
    fs::create_directories(preview);
    fs::create_directories(root / "state");
    std::ofstream(preview / "index.html", std::ios::binary) << htmlPage();
    std::ofstream(preview / "header.png", std::ios::binary) << Pattern(10 * 1024, 7);
    std::ofstream(preview / "side.jpg", std::ios::binary) << Pattern(10 * 1024, 11);
    std::ofstream(root / "catalogue.pdf", std::ios::binary) << Pattern(50 * 1024, 3);
    // Prepared before the run: files changed in the last seconds are read anew for every mail.
    const timespec earlier[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    for (const fs::path& file : {preview / "index.html", preview / "header.png", preview / "side.jpg",
                                 root / "catalogue.pdf", preview})
        ::utimensat(AT_FDCWD, file.c_str(), earlier, 0);

    int status = 1;
    {
        Sink sink(root / "smtp-sink.txt");
        Quiet quiet;
        db::DbConfig config;
        config.stateFolder = root / "state";
        config.dbLogFile = root / "db_log.txt";
        config.lockFolder = root / "lock";
        db::TDbData data(config, &quiet);
        data.DbMakeWorkingPath();
        if (sink.port() < 0) {
            std::fprintf(stderr, "smtp-sink did not start\n");
        } else if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect()) {
            std::fprintf(stderr, "cannot create the database\n");
        } else {
            Layout plain{"plain text", plainCount, {}};
            plain.document.senderAddress = "sales@example.com";
            plain.document.senderName = "Sales 営業部";
            plain.document.recipient = "[[Mail Address]]";
            plain.document.subject = "New season offers for [[Name]]";
            plain.document.textBody = plainBody();

            Layout html{"HTML + pictures + attachment", htmlCount, plain.document};
            html.document.subject = "New season offers for [[Name]] 新製品";
            html.document.textBody = "Dear [[Name]],\r\nour new products are online.\r\nBest regards\r\n";
            html.document.htmlTemplate = "News";
            html.document.htmlFileList = {"index.html", "header.png", "side.jpg"};
            html.document.attachments = {(root / "catalogue.pdf").string()};

            std::printf("send_bench: one connection to smtp-sink on 127.0.0.1:%d, log and database in %s\n",
                        sink.port(), root.c_str());
            status = 0;
            // Three runs each, in the order without, with, with, without, without, with the journal; the
            // fastest of each side counts, so that a moment of load on a shared machine decides nothing.
            std::optional<Outcome> plainOutcome;
            std::optional<Outcome> journaledOutcome;
            for (const bool journaled : {false, true, true, false, false, true}) {
                std::optional<Outcome> outcome = runLayout(plain, data, root, sink.port(), journaled);
                if (outcome)
                    print(plain, *outcome, journaled);
                std::optional<Outcome>& best = journaled ? journaledOutcome : plainOutcome;
                if (!outcome || !best || outcome->corvane.wall < best->corvane.wall)
                    best = outcome;
            }
            std::optional<Outcome> htmlOutcome;
            if (htmlCount > 0 && (htmlOutcome = runLayout(html, data, root, sink.port(), true)))
                print(html, *htmlOutcome, true);
            if (!plainOutcome || !journaledOutcome || (htmlCount > 0 && !htmlOutcome)) {
                status = 1;
            } else {
                const double share = plainOutcome->corvane.rate() / plainOutcome->reference.rate();
                const bool allRecorded = plainOutcome->recorded == plainCount &&
                                         journaledOutcome->recorded == plainCount &&
                                         (!htmlOutcome || htmlOutcome->recorded == htmlCount);
                std::printf("\ngoal: plain mails at least %.0f%% of smtp-source's rate -> %.1f%%, %s%s\n",
                            100.0 * GoalShare, 100.0 * share, share >= GoalShare ? "met" : "missed",
                            allRecorded ? "" : " (NOT every result was recorded)");
                const double journalShare = journaledOutcome->corvane.rate() / plainOutcome->corvane.rate();
                std::printf("goal: plain mails with the journal at least %.0f%% of the rate without -> "
                            "%.1f%%, %s\n",
                            100.0 * JournalGoalShare, 100.0 * journalShare,
                            journalShare >= JournalGoalShare ? "met" : "missed");
            }
        }
        data.DbDisconnect(true);
    }
    fs::remove_all(root);
    return status;
}

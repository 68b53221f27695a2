// The check before a run beside the composing of the same mails: 1,000,000 records (Latin names with
// accents, one in fifty Japanese) merged into a sender name, subject, plain body and a 4 KB HTML page, in
// ISO-8859-2 and in UTF-8. The goals: the check takes less than a tenth of the composing time, and
// composing in UTF-8 takes at most 10% longer than in ISO-8859-2.
//
//   charset_check_bench [records]      (default 1000000)

#include "BenchSupport.h"
#include "charset/CharsetTable.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"
#include "transmit/MessageInputs.h"
#include "transmit/RepresentabilityCheck.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

// Measures, for ISO-8859-2 and for UTF-8, how long the representability check over every record
// takes beside composing and serialising every mail of the same run. main builds a scratch folder
// holding a 4 KB page, fills a MergeRecordSet and one SendRequest, and runs the check once per
// charset. It then composes all mails for both charsets, taking turns block by block, with one
// ComposeCache per charset. Phase adds up wall and CPU time over the blocks, and the printed
// verdicts judge CPU ratios only.
constexpr int Latin2 = 12;
// Only the CPU ratio check/compose is judged against this share; the wall ratio is printed beside
// it without a verdict.
constexpr double CheckShareGoal = 0.1;
// Judged on CPU seconds of UTF-8 composing over ISO-8859-2 composing, so 1.1 allows at most 10%
// more.
constexpr double Utf8SlowdownGoal = 1.1;
// Record i gets a Japanese name when i % 50 == 7, so records 7, 57, 107 and so on: 20,000 of
// 1,000,000.
constexpr std::size_t JapaneseEvery = 50;
// Records per turn of each charset; 1,000,000 records make 500 turns for each.
constexpr long Block = 2000;

std::string Page() {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "</head><body>\n<p>Dear [[Name]],</p>\n";
    // Appends whole paragraphs until the page reaches 4096 bytes, so it ends somewhat above 4 KB
    // before the closing tags. Every paragraph repeats both merge tags, so each mail merges them
    // many times.
    while (page.size() < 4 * 1024)
        page +=
            "<p>Our offers for [[Name]] in [[field3]]: prices, delivery and the shop's opening hours.</p>\n";
    return page + "</body></html>\n";
}

/// Wall and CPU seconds of the loops of one kind.
struct Phase {
    double wall = 0;
    double cpu = 0;
    Clock::time_point wallStart;
    double cpuStart = 0;
    void start() {
        wallStart = Clock::now();
        cpuStart = CpuSeconds();
    }
    // Adds to wall and cpu rather than setting them, so the blocks of one charset sum to that
    // charset's total.
    void stop() {
        wall += Seconds(wallStart);
        cpu += CpuSeconds() - cpuStart;
    }
};

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    // mkdtemp fills in the X's in place, so pattern then names the folder it made.
    char pattern[] = "/tmp/corvane-charset-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path root = pattern;
    std::ofstream(root / "index.html", std::ios::binary) << Page();
    // Puts the page's and the folder's times one minute back, so that the composer treats them as
    // settled and can keep what it read of them between mails.
    const timespec earlier[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (const fs::path& file : {root / "index.html", root})
        utimensat(AT_FDCWD, file.c_str(), earlier, 0);

    static const char* const Given[] = {"José",   "Łukasz", "Zoë",  "François",
                                        "Dvořák", "Ödön",   "Anna", "Kasia"};
    static const char* const Cities[] = {"Kraków", "Brno", "Győr", "Bratislava", "Łódź", "Zürich"};
    merge::MergeRecordSet records;
    records.Reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        merge::MergeRecordSet::FieldTexts fields;
        fields[0] = "customer" + std::to_string(i) + "@example.com";
        // Names mix Latin letters with accents, some of which ISO-8859-2 lacks, with the Japanese
        // ones.
        fields[1] = static_cast<std::size_t>(i) % JapaneseEvery == 7
                        ? "山田 " + std::to_string(i)
                        : std::string(Given[i % 8]) + " Nováková " + std::to_string(i);
        fields[2] = Cities[i % 6];
        // Record ids start at 1 while positions start at 0.
        records.Add(static_cast<int>(i + 1), 0, fields);
    }

    transmit::SendRequest request;
    request.captions = merge::MergeFieldTable().AllCaptions();
    request.senderName = "Obchod Žluťoučký";
    request.senderAddress = "sales@example.com";
    request.recipientLine = "[[Mail Address]]";
    request.subject = "Nabídka pro [[Name]] - [[field3]]";
    request.plainBody = "Dobrý den [[Name]],\n";
    while (request.plainBody.size() < 800)
        request.plainBody += "naše nové výrobky a ceny pro [[field3]] jsou v obchodě.\n";
    request.htmlTemplateName = "News";
    request.htmlFiles = {"index.html"};
    request.previewFolder = root;
    request.databaseMode = true;
    request.server.smtpServer = "smtp.example.com";

    // The two loops of each set take turns in blocks, so that whatever else the machine does weighs on
    // both alike.
    struct Run {
        const char* name;
        int row;
        Phase check, compose;
        transmit::LossReport report;
        std::size_t bytes = 0;
    };
    // Each run carries its own charset row, phases, loss report and byte total.
    Run runs[] = {{"ISO-8859-2", Latin2, {}, {}, {}, 0}, {"UTF-8", charset::Utf8Row, {}, {}, {}, 0}};
    for (Run& run : runs) {
        request.charsetRow = run.row;
        // The merge is made before the clock starts, so only the check itself is timed.
        const auto merge = transmit::MakeMerge(request, records);
        run.check.start();
        run.report = transmit::RepresentabilityCheck(request, *merge, records);
        run.check.stop();
    }
    std::string mail;
    // Separate caches keep what one charset composed from being reused by the other.
    compose::ComposeCache caches[std::size(runs)]; // each run keeps what stays the same from mail to mail
    for (long done = 0; done < count; done += Block) {
        const long end = std::min(count, done + Block);
        for (std::size_t r = 0; r < std::size(runs); ++r) {
            Run& run = runs[r];
            compose::ComposeCache& cache = caches[r];
            request.charsetRow = run.row;
            // NarrowHeaderTexts works on a copy, so request stays as it was for the other charset.
            // Narrowing and MakeMerge run before compose.start(), outside the timed part.
            transmit::SendRequest narrowed = request;
            transmit::NarrowHeaderTexts(narrowed);
            const auto merge = transmit::MakeMerge(narrowed, records);
            run.compose.start();
            for (long i = done; i < end; ++i) {
                const compose::MessageInput input = transmit::RecordMessageInput(
                    narrowed, *merge, records, static_cast<std::size_t>(i), cache.folders());
                // serialize refills the one reused string mail, and its size is added up for the
                // average printed below.
                compose::BuildMessage(input, cache).serialize(cache, mail);
                run.bytes += mail.size();
            }
            run.compose.stop();
        }
    }

    // The average mail size comes from the ISO-8859-2 run's bytes divided by the record count.
    std::printf("records: %ld (one in %zu with a Japanese name); mails of %.1f KB (4 KB HTML + plain)\n",
                count, JapaneseEvery,
                static_cast<double>(runs[0].bytes) / static_cast<double>(count) / 1024.0);
    for (const Run& run : runs) {
        std::printf(
            "%-10s check %6.3f s wall %6.3f s CPU (%zu of %zu mails lose \"%s\"); compose %7.2f s wall "
            "%7.2f s CPU -> check/compose %.3f wall, %.3f CPU: %s\n",
            run.name, run.check.wall, run.check.cpu, run.report.mailsAffected, run.report.mails,
            run.report.lostCharacters.c_str(), run.compose.wall, run.compose.cpu,
            run.check.wall / run.compose.wall, run.check.cpu / run.compose.cpu,
            run.check.cpu / run.compose.cpu < CheckShareGoal ? "met" : "missed");
    }
    // The verdict uses the CPU ratio; the wall ratio is only printed.
    const double slowdown = runs[1].compose.cpu / runs[0].compose.cpu;
    std::printf(
        "reference: check below %.0f%% of compose; UTF-8 compose / ISO-8859-2 compose = %.3f wall, %.3f CPU "
        "(goal at most %.2f): %s\n",
        CheckShareGoal * 100, runs[1].compose.wall / runs[0].compose.wall, slowdown, Utf8SlowdownGoal,
        slowdown <= Utf8SlowdownGoal ? "met" : "missed");
    std::printf("peak RSS %ld KiB\n", PeakRssKiB());
    // The scratch folder is removed only on this path; the early return when mkdtemp fails leaves
    // nothing to remove.
    fs::remove_all(root);
    return 0;
}

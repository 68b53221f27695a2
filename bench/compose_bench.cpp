// Builds and writes personalised HTML mails (a 20 KB page with two 10 KB inline pictures, a plain
// part and one 50 KB attachment) as a bulk run does, and compares the rate with writing one pre-built
// message of the same size over and over.
//
//   compose_bench [messages]      (default 100000)

#include "BenchSupport.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

// Measures how fast personalised HTML mails are built and serialised with a ComposeCache, against
// serialising one message built in advance. main writes a page, two pattern pictures and an
// attachment into a scratch folder and puts their times back. It fills one MessageInput, and
// personalise rewrites its per-recipient fields before each build. The two loops alternate in
// blocks of 500 messages, each timed by its own Phase, and the end compares the rates and time
// ratios with the goals.
constexpr double GoalRate = 2000.0;
// Met when the smaller of the wall and CPU ratios of personalised over pre-built time is at most
// 1.5.
constexpr double GoalRatio = 1.5;

/// A page of about 20 KB: text with merge tags and the two pictures.
std::string Page() {
    std::string page =
        "<html><head><meta charset=\"utf-8\"><title>News</title></head><body>\n"
        "<p>Dear [[Name]],</p><img src=\"header.png\"><table><tr><td background=\"side.jpg\">\n";
    int paragraph = 0;
    // Stops at the first paragraph that takes the page to 20480 bytes or more. The paragraph
    // number makes each link different.
    while (page.size() < 20 * 1024) {
        ++paragraph;
        page += "<p>Paragraph " + std::to_string(paragraph) +
                ": our new products and prices for this season, with offers for [[Name]] and a link to "
                "<a href=\"http://example.com/p" +
                std::to_string(paragraph) + "\">the shop</a>. 新製品のご案内。</p>\n";
    }
    return page + "</td></tr></table></body></html>\n";
}

/// Wall and CPU time of one timed loop.
struct Phase {
    double wall = 0;
    double cpu = 0;
    // Filled by the caller from the size of each serialised mail. print divides it by wall seconds
    // and 1e6, giving decimal MB/s.
    size_t bytes = 0;
    std::chrono::steady_clock::time_point wallStart;
    double cpuStart = 0;

    void start() {
        wallStart = std::chrono::steady_clock::now();
        cpuStart = CpuSeconds();
    }
    void stop() {
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += CpuSeconds() - cpuStart;
    }
    void print(const char* name, long count) const {
        std::printf("%-31s %7.2f s wall (%6.0f messages/s, %6.1f MB/s), %7.2f s CPU (%6.0f messages/s), "
                    "peak RSS %ld KiB\n",
                    name, wall, static_cast<double>(count) / wall, static_cast<double>(bytes) / wall / 1e6,
                    cpu, static_cast<double>(count) / cpu, PeakRssKiB());
    }
};

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    char pattern[] = "/tmp/corvane-compose-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path root = pattern;
    const fs::path preview = root / "CorvaneMainPreview";
    fs::create_directories(preview);
    std::ofstream(preview / "index.html", std::ios::binary) << Page();
    // Different seeds make the two pictures and the attachment different bytes of the same kind.
    std::ofstream(preview / "header.png", std::ios::binary) << Pattern(10 * 1024, 7);
    std::ofstream(preview / "side.jpg", std::ios::binary) << Pattern(10 * 1024, 11);
    std::ofstream(root / "catalogue.pdf", std::ios::binary) << Pattern(50 * 1024, 3);
    // The mail was prepared before the run (files and folders changed in the last seconds are read
    // anew every time, as their time stamps could miss a further change).
    const timespec earlier[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (const fs::path& file : {preview / "index.html", preview / "header.png", preview / "side.jpg",
                                 root / "catalogue.pdf", preview, root})
        utimensat(AT_FDCWD, file.c_str(), earlier, 0);

    compose::MessageInput input;
    input.senderName = "Sales 営業部";
    input.senderAddress = "sales@example.com";
    input.charsetRow = 0;
    input.htmlTemplateName = "News";
    input.htmlFiles = {"index.html", "header.png", "side.jpg"};
    input.previewFolder = preview;
    input.attachments = {(root / "catalogue.pdf").string()};
    input.smtpHost = "smtp.example.com";
    input.databaseMode = true;

    compose::ComposeCache cache;
    // personalise changes the shared input by reference, so the BuildMessage that follows it sees
    // recipient i.
    auto personalise = [&input](long i) {
        // The name is held by a shared_ptr so that the mergeHtml closure keeps it after
        // personalise returns.
        auto name = std::make_shared<std::string>("Customer " + std::to_string(i));
        input.recipientLine = "customer" + std::to_string(i) + "@example.com";
        input.subject = "New season offers for " + *name + " 新製品";
        input.plainBody = "Dear " + *name + ",\nour new products are online.\nBest regards\n";
        // Replaces every [[Name]] with the name: with i = 3, "Dear [[Name]]," becomes "Dear
        // Customer 3,". from = at + 8 skips the eight characters of the tag.
        input.mergeHtml = [name](std::string_view html) {
            std::string merged;
            merged.reserve(html.size() + 1024);
            size_t from = 0;
            for (size_t at = html.find("[[Name]]"); at != std::string_view::npos;
                 at = html.find("[[Name]]", from)) {
                merged.append(html.substr(from, at - from)).append(*name);
                from = at + 8;
            }
            // Appends what follows the last tag, so a page without the tag comes back whole.
            return merged.append(html.substr(from));
        };
    };
    personalise(0);
    // Built once, before any timing, for recipient 0; the second loop only serialises it again.
    compose::ComposedMessage prebuilt = compose::BuildMessage(input, cache);

    // The two loops take turns in blocks, so that whatever else the machine does weighs on both alike.
    constexpr long Block = 500;
    Phase personal;
    Phase again;
    std::string mail;
    for (long done = 0; done < count; done += Block) {
        const long end = std::min(count, done + Block);
        personal.start();
        for (long i = done; i < end; ++i) {
            personalise(i);
            // Each message is built anew from input and then serialised into the reused mail
            // string.
            compose::BuildMessage(input, cache).serialize(cache, mail);
            personal.bytes += mail.size();
        }
        personal.stop();
        again.start();
        for (long i = done; i < end; ++i) {
            // The pre-built message is serialised with the same cache as the personalised ones.
            prebuilt.serialize(cache, mail);
            again.bytes += mail.size();
        }
        again.stop();
    }

    std::printf(
        "messages: %ld of %.1f KB (HTML 20 KB + plain, two 10 KB inline pictures, 50 KB attachment)\n", count,
        static_cast<double>(personal.bytes) / static_cast<double>(count) / 1024.0);
    personal.print("personalised build + write", count);
    again.print("pre-built message, write only", count);
    // The cache's count of files read and encoded during the run.
    std::printf("files read and encoded during the run: %zu\n", cache.encodeCount());
    const double rate = static_cast<double>(count) / personal.wall;
    // A ratio above 1 means the personalised loop took longer than the write-only loop.
    const double ratio = personal.wall / again.wall;
    const double cpuRatio = personal.cpu / again.cpu;
    std::printf(
        "reference: at least %.0f messages/s -> %s; within %.1fx of the pre-built figure -> %.2fx wall, "
        "%.2fx CPU, %s\n",
        GoalRate, rate >= GoalRate ? "met" : "missed", GoalRatio, ratio, cpuRatio,
        std::min(ratio, cpuRatio) <= GoalRatio ? "met" : "missed");
    fs::remove_all(root);
    return 0;
}

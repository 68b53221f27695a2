// How much memory the in-memory record set of a transmission takes, and how fast a body merges.
//
//   build/bin/merge_bench [--records N]
//
// Fills N records (default 1,000,000) of 20 short fields, then prints the raw text size, the set's own
// bytes, bytes per record and the process's peak resident memory before and after; then merges a short
// body with five tags for every record.
#include "BenchSupport.h"
#include "mail/AutomaticText.h"
#include "merge/MailMerge.h"
#include "merge/MergeRecordSet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

/// Peak resident set size of the process in bytes.
long long PeakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

double Mib(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    size_t count = 1000000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0)
            count = std::strtoul(argv[i + 1], nullptr, 10);
    }

    const long long rssBefore = PeakRss();
    merge::MergeRecordSet set;
    long long rawBytes = 0;
    const auto fillStart = Clock::now();
    merge::MergeRecordSet::FieldTexts fields;
    for (size_t r = 0; r < count; ++r) {
        fields[0] = "user" + std::to_string(r) + "@example.com";
        fields[1] = "Name " + std::to_string(r);
        for (size_t f = 2; f < fields.size(); ++f)
            fields[f] = "v" + std::to_string((r * 31 + f) % 100000);
        for (const std::string& text : fields)
            rawBytes += static_cast<long long>(text.size());
        set.Add(static_cast<int>(r + 1), static_cast<int>(r % 3), fields);
    }
    const double fillSeconds = Seconds(fillStart);
    const long long rssAfter = PeakRss();

    std::printf("records                 %zu\n", set.Count());
    std::printf("raw field text          %.1f MiB (%.1f bytes/record)\n", Mib(rawBytes),
                static_cast<double>(rawBytes) / static_cast<double>(count));
    std::printf("record set holds        %.1f MiB (%.1f bytes/record)\n",
                Mib(static_cast<long long>(set.MemoryBytes())),
                static_cast<double>(set.MemoryBytes()) / static_cast<double>(count));
    std::printf("peak RSS before / after %.1f / %.1f MiB (%.1f bytes/record)\n", Mib(rssBefore),
                Mib(rssAfter), static_cast<double>(rssAfter - rssBefore) / static_cast<double>(count));
    std::printf("fill time               %.2f s\n", fillSeconds);

    mail::AutomaticTexts texts = mail::NewAutomaticTexts();
    texts[0].text = "VIP";
    texts[0].conditional = true;
    texts[0].fieldName = "field3";
    texts[0].condition = mail::AutomaticText::Include;
    texts[0].compareText = "v1";
    const merge::MailMerge merge(merge::MergeFieldTable(), set, texts, {"%d.%m.%Y", 932});
    const std::string body = "Dear [[Name]],\nyour code is [[field3]] ([[field20]]), [[Date]].\n[[Text 1]]\n"
                             "Unsubscribe: [[Mail Address]]\n";
    size_t mergedBytes = 0;
    const auto mergeStart = Clock::now();
    for (size_t r = 0; r < set.Count(); ++r)
        mergedBytes += merge.MergeText(body, r).size();
    const double mergeSeconds = Seconds(mergeStart);
    std::printf("MergeText of the body   %.2f s (%.2f us/record, %zu bytes out)\n", mergeSeconds,
                mergeSeconds * 1e6 / static_cast<double>(count == 0 ? 1 : count), mergedBytes);
    return 0;
}

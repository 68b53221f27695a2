// How fast the mail preview answers on a large database, beside the record view it reads from.
//
//   build/bin/preview_bench [--records N] [--keep DIR]
//
// Opens the preview's model on N records (default 1,000,000) with a text and an HTML body full of merge
// tags, and prints: the time until the first record is shown (the view read, the first record merged, its
// HTML page written), the median and the longest "Next" (step and show) over many steps, and "Next" from a
// far position whose page was not read yet. Beside them, measured in the same run on the same database:
// the view's Refresh alone and one row read through the record view (what the editor does to show a row),
// cold and warm. The preview's figures should stay near those of the view.
#include "BenchSupport.h"
#include "db/TDbData.h"
#include "preview/MailPreviewForm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

constexpr int Steps = 300;
constexpr int FarJumps = 20;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Millis(double seconds) {
    return seconds * 1000;
}

} // namespace

int main(int argc, char** argv) {
    const auto bench = OpenLargeDatabase(argc, argv, "preview_bench");
    if (!bench)
        return 2;
    const fs::path previewFolder = bench->scratch / "CorvaneMainPreview";
    fs::create_directories(previewFolder);
    std::ofstream(previewFolder / "index.html")
        << "<html><body><h1>Hello [[Name]]</h1><p>Your city: [[field3]], since [[field4]].</p>"
        << std::string(20000, ' ') << "<p>Sent to [[Mail Address]] on [[Date]]</p></body></html>";

    Quiet quiet;
    db::DbConfig config;
    config.stateFolder = bench->scratch / "state";
    config.lockFolder = bench->scratch / "lock";
    db::TDbData data(config, &quiet);
    data.DbOpenCopy(bench->file);
    data.DbConnect();

    transmit::SendRequest request;
    request.senderAddress = "me@example.com";
    request.senderName = "Sender";
    request.recipientLine = "[[Mail Address]]";
    request.subject = "Hello [[Name]]";
    for (int line = 0; line < 40; ++line)
        request.plainBody += "Dear [[Name]] of [[field3]], a line of the body with its merge tags.\r\n";
    request.captions = data.Captions();
    request.databaseMode = true;
    request.previewFolder = previewFolder;
    request.htmlTemplateName = "Bench";
    request.htmlFiles = {"index.html"};

    double firstShown = 0, stepMedian = 0, stepLongest = 0, farMedian = 0;
    double firstRefresh = 0, refresh = 0, rowCold = 0, rowWarm = 0;
    int count = 0;
    {
        // The first read of the view after the attach is slower (the engine's cache is cold): done once
        // before anything is measured. Then the preview's open and the view's Refresh alone take turns,
        // the best of three each, so that a busy machine weighs on both alike.
        auto start = Clock::now();
        data.Refresh();
        firstRefresh = Seconds(start);
        firstShown = refresh = 1e9;
        for (int round = 0; round < 3; ++round) {
            start = Clock::now();
            data.Refresh();
            refresh = std::min(refresh, Seconds(start));
            start = Clock::now();
            preview::MailPreviewForm opened(request, data);
            (void)opened.show();
            firstShown = std::min(firstShown, Seconds(start));
        }
        preview::MailPreviewForm form(request, data);
        count = form.count();

        std::vector<double> steps;
        form.setHeaderShown(true);
        for (int i = 0; i < Steps; ++i) {
            start = Clock::now();
            form.next();
            (void)form.show();
            steps.push_back(Seconds(start));
        }
        stepMedian = Median(steps);
        stepLongest = *std::max_element(steps.begin(), steps.end());

        // Far into the list: step there without showing, then one Next whose page is not held.
        std::vector<double> far;
        for (int jump = 1; jump <= FarJumps && count > 2 * db::ViewPageRows; ++jump) {
            const int target =
                static_cast<int>(static_cast<long long>(count - 2) * jump / FarJumps) - db::ViewPageRows * 2;
            while (form.index() < target - 1 && form.next()) {
            }
            start = Clock::now();
            form.next();
            (void)form.show();
            far.push_back(Seconds(start));
        }
        farMedian = Median(far);
    }
    {
        // The reference: the same view read as the editor reads it, halfway between the preview's jumps
        // (pages neither of them has read).
        db::RecordView& view = data.View();
        std::vector<double> cold, warm;
        for (int jump = 1; jump <= FarJumps && count > 2 * db::ViewPageRows; ++jump) {
            const int position =
                static_cast<int>(static_cast<long long>(count - 2) * jump / FarJumps) - db::ViewPageRows * 3;
            auto start = Clock::now();
            (void)view.row(position);
            cold.push_back(Seconds(start));
            start = Clock::now();
            (void)view.row(position + 1);
            warm.push_back(Seconds(start));
        }
        rowCold = Median(cold);
        rowWarm = Median(warm);
    }
    data.DbDisconnect(true);
    const bool pageLeft = fs::exists(previewFolder / "index.htm");
    bench->removeScratch();

    std::printf("preview_bench: %d records in the view\n", count);
    std::printf("  view Refresh after the attach (cold)   %8.1f ms\n", Millis(firstRefresh));
    std::printf("  preview opened, first record shown     %8.1f ms   (view Refresh alone %8.1f ms)\n",
                Millis(firstShown), Millis(refresh));
    std::printf("  Next, median of %d steps               %8.3f ms   (one row from a held page %8.3f ms)\n",
                Steps, Millis(stepMedian), Millis(rowWarm));
    std::printf("  Next, longest of those steps           %8.3f ms\n", Millis(stepLongest));
    std::printf("  Next onto a page not read yet, median  %8.3f ms   (one row, page not held %8.3f ms)\n",
                Millis(farMedian), Millis(rowCold));
    std::printf("  peak memory                            %8ld MiB\n", PeakRssKiB() / 1024);
    if (pageLeft) {
        std::fprintf(stderr, "preview_bench: the preview left its page behind\n");
        return 1;
    }
    return 0;
}

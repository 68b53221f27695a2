// How fast the database editor's print preview shows a large database, beside exporting the same records.
//
//   build/bin/print_bench [--records N] [--keep DIR]
//
// Opens a database of N records (default 100,000) in the main window's session, opens the editor
// (offscreen) and measures in the same run: exporting every record to a CSV file through ExportDatabase
// (the reference), the time from "Print..." (every column accepted) until the preview has drawn its first
// page, and until every page is laid out. Goal: the first page sooner than the export, all pages within
// three times the export. The database is made by db_view_bench --populate, which must lie beside this
// program.
#include "BenchSupport.h"
#include "common/MessageBox.h"
#include "database/RecordTableModel.h"
#include "database/d_EditDialog.h"
#include "db/Export.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"
#include "print/CPrintDBGridPVw.h"
#include "print/GridPrintCommands.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string records = "100000"; // a smaller default than the other database benchmarks
    bool counted = false;
    for (int i = 1; i < argc; ++i)
        counted = counted || std::string(argv[i]) == "--records";
    if (!counted) {
        args.push_back(const_cast<char*>("--records"));
        args.push_back(records.data());
    }
    int count_args = static_cast<int>(args.size());
    const auto bench = OpenLargeDatabase(count_args, args.data(), "print_bench");
    if (!bench)
        return 2;
    const fs::path& scratch = bench->scratch;
    UseWindowFoldersIn(scratch);
    QApplication app(argc, argv);
    ui::MessageBox::setAnswerAllWithDefault(true);

    double exported = 0, firstPage = 0, allPages = 0, exportCpu = 0, previewCpu = 0;
    int pages = 0, shown = 0;
    std::size_t exportedRecords = 0;
    {
        CCorvaneDlg window;
        window.newMail();
        if (!window.session().openDatabaseFile(bench->file)) {
            std::fprintf(stderr, "print_bench: the database could not be opened\n");
            return 1;
        }
        ui::d_EditDialog editor(window.session(), &window);
        editor.show();
        shown = editor.records().rowCount();

        auto start = Clock::now();
        double cpu = CpuSeconds();
        const db::ExportResult result =
            db::ExportDatabase(window.session().database(), scratch / "export.csv", true);
        exported = Seconds(start);
        exportCpu = CpuSeconds() - cpu;
        exportedRecords = result.records;

        // "Print...": the column choice is accepted as it opens, then the preview lays out in steps
        QTimer::singleShot(0, [] {
            if (auto* choice = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                choice->accept();
        });
        QEventLoop loop;
        start = Clock::now();
        cpu = CpuSeconds();
        editor.printing().print();
        ui::CPrintDBGridPVw* preview = editor.printing().preview();
        if (!preview) {
            std::fprintf(stderr, "print_bench: no preview\n");
            return 1;
        }
        QObject::connect(preview, &ui::CPrintDBGridPVw::pageShown, [&] {
            if (firstPage == 0)
                firstPage = Seconds(start);
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (preview->layoutFinished() && firstPage > 0)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        allPages = Seconds(start);
        previewCpu = CpuSeconds() - cpu;
        pages = preview->layout().pageCount();
        preview->close();
        editor.hide();
    }
    bench->removeScratch();

    std::printf("\nPrint preview of %d records (%zu exported), %d pages\n", shown, exportedRecords, pages);
    std::printf("%-44s %9s %9s\n", "operation", "seconds", "x export");
    auto row = [&](const char* name, double seconds) {
        std::printf("%-44s %8.3fs %8.2fx\n", name, seconds, exported > 0 ? seconds / exported : 0.0);
    };
    row("export to CSV (ExportDatabase, reference)", exported);
    row("preview: first page shown", firstPage);
    row("preview: every page laid out", allPages);
    std::printf("CPU seconds: export %.3f, preview %.3f\n", exportCpu, previewCpu);
    std::printf("goal: first page sooner than the export (%s), all pages within 3x of it (%s)\n",
                firstPage < exported ? "met" : "missed", allPages <= 3 * exported ? "met" : "missed");
    return 0;
}

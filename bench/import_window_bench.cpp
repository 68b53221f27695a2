// The import through the main window's windows beside corvane-cli's import of the same file, and the
// memory the windows' preview of a large file takes.
//
//   build/bin/import_window_bench [--rows N] [--preview-rows M] [--keep DIR]
//
// Writes an N-row (default 100,000) CSV of about 300 bytes a row and imports it twice into a new empty
// database, in processes of their own: once with `corvane-cli import` (the reference: start-up, working
// copy, streamed insert, save), once through the window program's "Import DataBase..." offscreen, its
// dialogs answered at once (every column, the first row as data), from the command to the last row added.
// Then writes an M-row (default 1,000,000) CSV and opens the import's preview on it in a third process:
// the growth of that process's peak resident size while the preview is shown, beside what the preview
// shows (the bytes of its cells).
// Goals: the windows reach at least 90% of corvane-cli's rate; the preview's growth stays under 3x what it
// shows plus 100 MB.
#include "BenchSupport.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

/// Answers the import's dialogs as they come: every column, the first row as data, no editor afterwards;
/// `atPreview` runs on the preview first.
void DriveImportDialogs(std::function<void(QWidget*)> atPreview = {}) {
    QTimer::singleShot(5, [atPreview] {
        QWidget* dialog = QApplication::activeModalWidget();
        const QString name = dialog ? dialog->objectName() : QString();
        auto click = [dialog](const char* button) {
            if (auto* b = dialog->findChild<QAbstractButton*>(button))
                b->click();
        };
        if (name == "d_DatabaseImport" && !dialog->property("driven").toBool()) {
            dialog->setProperty("driven", true);
            click("selectAllButton");
            click("okButton");
        } else if (name == "d_DataBaseImportContents" && !dialog->property("driven").toBool()) {
            dialog->setProperty("driven", true);
            if (atPreview)
                atPreview(dialog);
            if (auto* open = dialog->findChild<QCheckBox*>("openAfterImport"))
                open->setChecked(false);
            click(atPreview ? "cancelButton" : "okButton");
            return;
        }
        DriveImportDialogs(atPreview);
    });
}

/// The bytes of the cells the preview shows.
std::size_t ShownBytes(QWidget* preview) {
    std::size_t bytes = 0;
    auto* table = preview->findChild<QTableWidget*>("importPreview");
    for (int r = 0; table && r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (const QTableWidgetItem* item = table->item(r, c))
                bytes += static_cast<std::size_t>(item->text().toUtf8().size());
    return bytes;
}

/// The largest resident size since the last reset, in KiB, and its reset to the present size.
long HighWaterKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}
void ResetHighWater() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// Phase "window": imports `csv` through the windows; prints "seconds records".
/// Phase "preview": opens the preview of `csv`; prints "growthKiB shownBytes".
int RunWindowPhase(int argc, char** argv, const std::string& phase, const fs::path& csv,
                   const fs::path& scratch) {
    UseWindowFoldersIn(scratch / phase);
    QApplication app(argc, argv);
    ui::MessageBox::setAnswerAllWithDefault(true);
    CCorvaneDlg window;
    window.show();
    window.newMail(); // a new mail with an empty database, as the program starts
    ui::FileDialog::setNextFileName(QString::fromStdString(csv.string()));
    if (phase == "preview") {
        long before = 0;
        long peak = 0;
        std::size_t shown = 0;
        ResetHighWater();
        before = HighWaterKiB();
        DriveImportDialogs([&](QWidget* preview) {
            peak = HighWaterKiB();
            shown = ShownBytes(preview);
        });
        window.findChild<QAction*>("actionImportDatabase")->trigger();
        if (shown == 0)
            return 1; // the preview never opened
        std::printf("%ld %zu\n", peak - before, shown);
        return 0;
    }
    DriveImportDialogs();
    const auto start = Clock::now();
    window.findChild<QAction*>("actionImportDatabase")->trigger();
    const double seconds = Seconds(start);
    for (const QString& text : ui::MessageBox::takeShownTexts())
        std::fprintf(stderr, "said: %s\n", qPrintable(text));
    if (window.session().database().CountRecords() == 0)
        return 1; // nothing was imported: no figure to give
    std::printf("%f %lld\n", seconds, static_cast<long long>(window.session().database().CountRecords()));
    return 0;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// Runs this program's `phase` in a process of its own and reads its figures.
bool RunPhase(const char* self, const std::string& phase, const fs::path& csv, const fs::path& scratch,
              double& a, double& b) {
    const fs::path out = scratch / (phase + ".out");
    const std::string command = std::string("'") + self + "' --phase " + phase + " " + Quoted(csv) + " " +
                                Quoted(scratch) + " >" + Quoted(out) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(out);
    return static_cast<bool>(in >> a >> b);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--phase")
        return RunWindowPhase(argc, argv, argv[2], argv[3], argv[4]);
    int rows = 100000;
    int previewRows = 1000000;
    fs::path keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (option == "--preview-rows")
            previewRows = std::atoi(argv[i + 1]);
        else if (option == "--keep")
            keep = argv[i + 1];
    }
    const fs::path scratch =
        keep.empty() ? fs::temp_directory_path() / ("import_window_bench-" + std::to_string(::getpid()))
                     : keep;
    fs::create_directories(scratch);
    const fs::path csv = scratch / "rows.csv";
    WriteSampleCsv(csv, rows);

    // The reference: corvane-cli on the same file into a new database of its own.
    const fs::path cliData = scratch / "cli";
    fs::create_directories(cliData);
    const std::string cli = std::string("XDG_STATE_HOME=") + Quoted(cliData / "state") +
                            " TMPDIR=" + Quoted(cliData) + " '" CORVANE_CLI_PROGRAM "' --data-dir " +
                            Quoted(cliData / "data");
    const fs::path db = cliData / "r.klb";
    fs::remove(db);
    if (std::system((cli + " db create " + Quoted(db) + " >/dev/null").c_str()) != 0)
        return 1;
    const auto start = Clock::now();
    if (std::system((cli + " import " + Quoted(db) + " " + Quoted(csv) + " >/dev/null").c_str()) != 0)
        return 1;
    const double cliSeconds = Seconds(start);

    double windowSeconds = 0;
    double imported = 0;
    if (!RunPhase(argv[0], "window", csv, scratch, windowSeconds, imported)) {
        std::fprintf(stderr, "the window import failed\n");
        return 1;
    }
    const fs::path large = scratch / "large.csv";
    WriteSampleCsv(large, previewRows);
    double growthKiB = 0;
    double shownBytes = 0;
    if (!RunPhase(argv[0], "preview", large, scratch, growthKiB, shownBytes)) {
        std::fprintf(stderr, "the preview failed\n");
        return 1;
    }

    std::printf("\nImport of %d rows (%.1f MB CSV)\n", rows,
                static_cast<double>(fs::file_size(csv)) / 1048576.0);
    std::printf("%-44s %8.2f s  %8.0f rows/s  (reference)\n", "corvane-cli import (start to saved file)",
                cliSeconds, rows / cliSeconds);
    std::printf("%-44s %8.2f s  %8.0f rows/s  %5.0f%% of the reference (%0.f records)\n",
                "windows: Import DataBase... to last row", windowSeconds, rows / windowSeconds,
                100.0 * cliSeconds / windowSeconds, imported);
    const double limitMb = 3.0 * shownBytes / 1048576.0 + 100.0;
    std::printf(
        "\nPreview of a %d-row CSV (%.0f MB): peak resident size grew %.1f MB while it showed %.2f MB "
        "of cells; limit 3x that + 100 MB = %.1f MB\n",
        previewRows, static_cast<double>(fs::file_size(large)) / 1048576.0, growthKiB / 1024.0,
        shownBytes / 1048576.0, limitMb);
    std::printf(
        "goals: windows at least 90%% of corvane-cli's rate (%s); preview growth under the limit (%s)\n",
        cliSeconds / windowSeconds >= 0.9 ? "met" : "missed",
        growthKiB / 1024.0 < limitMb ? "met" : "missed");
    if (keep.empty())
        fs::remove_all(scratch);
    return 0;
}

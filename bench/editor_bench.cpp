// How fast the database editor window shows a large database, beside Firebird's own isql on the same file.
//
//   build/bin/editor_bench [--records N] [--keep DIR]
//
// Opens a database of N records (default 1,000,000) in the main window's session as "Open DataBase File"
// does (copy and check on a worker, with its progress window), measuring the whole opening and the
// longest time the window's event loop was held up meanwhile. Then measures in the editor window
// (offscreen): the time until its first rows are drawn, the jump to the last row (scrolled and drawn) and
// a "containing" filter (applied and drawn), and the peak memory of the whole process. The same queries
// run through isql-fb (embedded, same file) in the same run; its figures are the times isql reports for
// the statements themselves (best of three runs), without its start-up. The database is made by
// db_view_bench --populate, which must lie beside this program.
#include "BenchSupport.h"
#include "common/MessageBox.h"
#include "database/RecordTable.h"
#include "database/d_EditDialog.h"
#include "db/FilterBuilder.h"
#include "db/RecordRow.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

const std::string RootWhere =
    " where (ID not in (select IDMail from GROUP_MAIL where IDGroup = 2147483646 OR "
    "IDGroup = 2147483645)) ";

// The rows the list draws first: the ids of the view and the first screenful of records, as isql reads them.
std::string firstRowsSql(const std::string& where, int rows) {
    return "select ID from Mails " + where + " order by ID asc;\nselect first " + std::to_string(rows) + " " +
           db::RecordColumns() + " from Mails " + where + " order by ID asc;";
}

} // namespace

int main(int argc, char** argv) {
    const auto bench = OpenLargeDatabase(argc, argv, "editor_bench");
    if (!bench)
        return 2;
    const int count = bench->count;
    const fs::path& scratch = bench->scratch;
    const fs::path& file = bench->file;
    UseWindowFoldersIn(scratch);
    QApplication app(argc, argv);
    ui::MessageBox::setAnswerAllWithDefault(true);

    const std::string filter = db::BuildFilterCondition(db::FilterRule::Include, "NAME", "smith");
    double opened = 0, openBlocked = 0, firstRows = 0, lastRow = 0, filtered = 0;
    int shown = 0, filterCount = 0, visibleRows = 0;
    std::string lastPage; ///< the ids of the view's last page
    int lastDrawn = -1;   ///< the lowest row on screen after the jump
    {
        CCorvaneDlg window;
        window.newMail();
        // The longest gap between the ticks of a 5 ms timer is the longest time the window was held up.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        auto start = Clock::now();
        sinceTick.start();
        ticker.start(5);
        if (!window.session().openDatabaseFile(file)) { // with the window's progress window
            std::fprintf(stderr, "editor_bench: the database could not be opened\n");
            return 1;
        }
        ticker.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        opened = Seconds(start);
        openBlocked = static_cast<double>(longestGap) / 1000.0;

        start = Clock::now();
        ui::d_EditDialog editor(window.session(), &window);
        editor.show();
        (void)editor.grab(); // draws every visible row, as the screen would
        firstRows = Seconds(start);
        auto* table = editor.findChild<ui::RecordTable*>("recordList");
        shown = table->model()->rowCount();
        visibleRows = table->rowAt(table->viewport()->height() - 1) - table->rowAt(0) + 1;

        QApplication::processEvents(); // the list's delayed layout sets the scroll range
        start = Clock::now();
        table->scrollToBottom();
        QApplication::processEvents();
        (void)editor.grab();
        lastRow = Seconds(start);
        lastDrawn = table->rowAt(table->viewport()->height() - 1);
        const db::RecordView& view = window.session().database().View();
        for (int position = std::max(0, shown - db::ViewPageRows); position < shown; ++position)
            lastPage += (lastPage.empty() ? "" : ",") + std::to_string(view.idAt(position));

        start = Clock::now();
        editor.applyFilter({filter});
        (void)editor.grab();
        filtered = Seconds(start);
        filterCount = table->model()->rowCount();
        editor.applyFilter({});
        editor.hide();
    }
    const long peak = PeakRssKiB() / 1024;

    auto isql = [&](const std::string& sql) {
        double best = IsqlStatementSeconds(file, scratch, sql);
        for (int run = 1; run < 3; ++run)
            best = std::min(best, IsqlStatementSeconds(file, scratch, sql));
        return best;
    };
    const double isqlFirst = isql(firstRowsSql(RootWhere, visibleRows));
    const double isqlLast =
        isql("select " + db::RecordColumns() + " from Mails where ID in (" + lastPage + ");");
    const double isqlFilter = isql(firstRowsSql(RootWhere + " and (" + filter + ")", visibleRows));

    std::printf("\nDatabase editor on %d records (%d shown, %d match the filter, %d rows on screen)\n", count,
                shown, filterCount, visibleRows);
    std::printf("after the jump the lowest row on screen is %d of %d\n", lastDrawn + 1, shown);
    std::printf("opening the file (copy, check and select all on a worker, then attach): %.2fs, the window "
                "held up at most %.3fs of it\n",
                opened, openBlocked);
    std::printf("%-36s %10s %10s %8s\n", "operation", "editor", "isql-fb", "ratio");
    auto row = [](const char* name, double ours, double theirs) {
        std::printf("%-36s %9.4fs %9.4fs %7.2fx\n", name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    };
    row("first rows shown (window opened)", firstRows, isqlFirst);
    row("jump to the last row (drawn)", lastRow, isqlLast);
    row("containing filter (applied, drawn)", filtered, isqlFilter);
    std::printf("isql-fb: its own elapsed time of the statements, best of 3; it reads the view's ids and the "
                "rows on screen, for the jump the page of %d rows that holds the last row\n",
                db::ViewPageRows);
    std::printf("peak memory of the process: %ld MB (goals: each within 1.5x of isql, under 300 MB)\n", peak);
    bench->removeScratch();
    return 0;
}

/*
 * Shows a non-modal print preview of a RecordView laid out as a grid. layOut() measures the
 * printer, builds a font measurer and a GridPrintLayout, and runs the layout incrementally in a
 * GridLayoutRun, whose progress and finish signals refresh the toolbar and status line. Both the
 * on-screen page and the printer pages are drawn by paintPage. Print opens the system print
 * dialog. If the layout is finished and the printer measures are unchanged, printing starts at
 * once. Otherwise it waits for the layout, running it again first if the measures changed. A
 * zero-interval timer then prints pages in slices of about 30 ms, and Stop aborts either printing
 * or the running layout. showPage, updateState, layout and printStep dereference m_run, so layOut
 * must be called before the preview is used.
 */
#include "print/CPrintDBGridPVw.h"

#include "common/ToolBarButtons.h"
#include "db/RecordView.h"
#include "print/GridFontMeasure.h"
#include "print/GridLayoutRun.h"
#include "print/GridPagePainter.h"
#include "print/GridPreviewPage.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>

namespace corvane::ui {

namespace {

// The zoom box lists these percentages in this order, followed by "Page Width" and "Whole Page".
// For a percentage entry, the combo index therefore indexes this array directly in applyZoom.
constexpr int Percents[] = {500, 200, 150, 100, 75, 50, 25, 10};
// The slack is subtracted from both the viewport's width and height before a fit factor is
// computed.
constexpr int FitSlack = 24; // room for the scroll area's frame and scroll bar

// Every measure is compared, so any change of offset, printable size or resolution counts as new
// paper and forces a fresh layout before printing.
bool SameMeasures(const db::PrinterMeasures& a, const db::PrinterMeasures& b) {
    return a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.printableWidth == b.printableWidth &&
           a.printableHeight == b.printableHeight && a.dpiX == b.dpiX && a.dpiY == b.dpiY;
}

} // namespace

// The view and the printer are held by reference and must outlive the window. The column list and
// the screen font are taken by value.
CPrintDBGridPVw::CPrintDBGridPVw(db::RecordView& view, QPrinter& printer, std::vector<db::TColumnEh> columns,
                                 QFont screenFont, QWidget* parent)
    : QDialog(parent, Qt::Window), m_view(view), m_printer(printer), m_columns(std::move(columns)),
      m_screenFont(std::move(screenFont)) {
    setObjectName("CPrintDBGridPVw");
    setWindowTitle(tr("Preview - Tabular information"));
    // The window deletes itself when closed, so the destructor's abort also covers closing during
    // printing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* bar = new QToolBar(tr("Preview"), this);
    bar->setObjectName("previewToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Toolbar icons are drawn at half the size in ToolBarIconSize.
    bar->setIconSize({ToolBarIconSize / 2, ToolBarIconSize / 2});
    m_print = addCommand(tr("&Print"), "actionPreviewPrint", "document-print", QKeySequence::Print);
    auto* setup = addCommand(tr("Printer &Setup"), "actionPreviewPrinterSetup", "preferences-system", {});
    m_previous =
        addCommand(tr("Pre&vious"), "actionPreviousPage", "go-previous", QKeySequence(Qt::Key_PageUp));
    m_next = addCommand(tr("&Next"), "actionNextPage", "go-next", QKeySequence(Qt::Key_PageDown));
    m_stop = addCommand(tr("S&top"), "actionStop", "process-stop", {});
    auto* close = addCommand(tr("&Close"), "actionClosePreview", "window-close", {});
    for (QAction* action : {m_print, setup, m_previous, m_next, m_stop, close})
        bar->addAction(action);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName("zoomBox");
    m_zoom->setAccessibleName(tr("Scale"));
    m_zoom->setToolTip(tr("Scale"));
    for (int percent : Percents)
        m_zoom->addItem(QStringLiteral("%1%").arg(percent));
    m_zoom->addItem(tr("Page Width"));
    m_zoom->addItem(tr("Whole Page"));
    // The preview opens fitted to the whole page.
    m_zoom->setCurrentIndex(static_cast<int>(Zoom::WholePage));
    bar->addSeparator();
    bar->addWidget(m_zoom);

    m_pageView = new GridPreviewPage(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("previewArea");
    m_scroll->setAccessibleName(tr("Page"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_pageView);
    m_status = new QLabel(this);
    m_status->setObjectName("previewStatus");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);
    m_printTimer = new QTimer(this);
    // An interval of 0 makes printStep run whenever the event loop is otherwise idle. Each call
    // prints one time slice, so the window stays responsive.
    m_printTimer->setInterval(0);

    connect(m_print, &QAction::triggered, this, &CPrintDBGridPVw::print);
    connect(setup, &QAction::triggered, this, &CPrintDBGridPVw::printerSetupRequested);
    // showPage clamps its argument, so stepping back from page 0 stays on page 0.
    connect(m_previous, &QAction::triggered, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QAction::triggered, this, [this] { showPage(m_page + 1); });
    connect(m_stop, &QAction::triggered, this, &CPrintDBGridPVw::stop);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &CPrintDBGridPVw::applyZoom);
    connect(m_pageView, &GridPreviewPage::pageShown, this, &CPrintDBGridPVw::pageShown);
    connect(m_printTimer, &QTimer::timeout, this, &CPrintDBGridPVw::printStep);
    // Without a parent, an 800 by 600 base is assumed. Either way, the window is at least 640 by
    // 560.
    const QSize screen = parent ? parent->size() : QSize(800, 600);
    resize(std::max(640, screen.width()), std::max(560, screen.height()));
}

CPrintDBGridPVw::~CPrintDBGridPVw() {
    // A print job still running is aborted and its painter ended, so no partial document is left
    // open. The painter itself is destroyed with the member afterwards.
    if (m_printing) {
        m_printer.abort();
        m_printing->end();
    }
}

QAction* CPrintDBGridPVw::addCommand(const QString& text, const char* name, const char* icon,
                                     const QKeySequence& key) {
    // A theme icon is used when the platform has one; otherwise the bundled icon is used.
    auto* action = new QAction(QIcon::fromTheme(icon, BundledIcon(icon)), text, this);
    action->setObjectName(name);
    if (!key.isEmpty())
        action->setShortcut(key);
    // The tooltip repeats the text without the mnemonic marker, for example "Print" for "&Print",
    // together with the shortcut.
    action->setToolTip(TipWithShortcut(QString(text).remove(QLatin1Char('&')), action));
    // Adding the action to the dialog makes its shortcut, such as Page Down for Next, work
    // anywhere in the window.
    addAction(action);
    return action;
}

void CPrintDBGridPVw::layOut(const db::GridPrintSettings& settings) {
    m_settings = settings;
    if (m_run) {
        // Disconnecting first keeps the old run's signals from reaching updateState while it stops
        // and is deleted.
        m_run->disconnect(this);
        m_run->stop();
        delete m_run; // before the fonts it measures with go
        m_run = nullptr;
    }
    // These measures are what the new layout uses. print() later compares fresh measures against
    // them to detect a changed printer or paper.
    m_measures = PrinterMeasuresOf(m_printer, this);
    // An empty font name in the settings falls back to the family of the screen font.
    const QString family =
        settings.fontName.empty() ? m_screenFont.family() : QString::fromStdString(settings.fontName);
    auto fonts = std::make_unique<GridFontMeasure>(family, &m_printer);
    auto layout = std::make_unique<db::GridPrintLayout>(m_measures, settings, m_columns,
                                                        QFontInfo(m_screenFont).pixelSize(), *fonts);
    // The run borrows the font measurer by reference. Moving it into m_fonts afterwards only frees
    // the previous measurer, whose run was already deleted above.
    m_run = new GridLayoutRun(m_view, std::move(layout), *fonts, this);
    m_fonts = std::move(fonts);
    connect(m_run, &GridLayoutRun::progressed, this, &CPrintDBGridPVw::updateState);
    // When a print was requested before the layout finished, this starts it once the last page is
    // laid out. The flag is cleared first so the print starts only once.
    connect(m_run, &GridLayoutRun::finished, this, [this] {
        updateState();
        if (m_printWhenLaidOut) {
            m_printWhenLaidOut = false;
            startPrinting();
        }
    });
    // The page view gets the whole paper in device pixels. paintPage shifts by the printable
    // offset so the drawing lands where the printer would put it.
    const QRect paper = m_printer.paperRect(QPrinter::DevicePixel).toRect();
    m_pageView->setPaper(paper.size(),
                         [this](QPainter& painter) { return paintPage(painter, m_page, true); });
    m_run->start();
    applyZoom();
    // The current page is kept across a new layout, and showPage clamps it to the pages available.
    showPage(std::max(0, m_page));
}

const db::GridPrintLayout& CPrintDBGridPVw::layout() const {
    return m_run->layout();
}

bool CPrintDBGridPVw::layoutFinished() const {
    return m_run && m_run->layout().finished();
}

bool CPrintDBGridPVw::paintPage(QPainter& painter, int page, bool onPaper) {
    // A page not yet laid out draws nothing, and false tells the caller so.
    if (!m_run || page >= m_run->layout().readyPages())
        return false;
    if (onPaper) // the printer's own origin is the printable area's corner
        painter.translate(m_measures.offsetX, m_measures.offsetY);
    PaintGridPage(
        painter, m_run->layout(), page,
        [this](int row) {
            // A row the view can no longer supply is drawn as an empty record rather than ending
            // the paint.
            try {
                return m_view.row(row);
            } catch (const std::exception&) {
                return db::Record{}; // a row the view lost since the layout is drawn empty
            }
        },
        *m_fonts);
    return true;
}

void CPrintDBGridPVw::showPage(int page) {
    // For a finished layout the last index is pageCount minus 1. For example, with 5 pages,
    // showPage(9) lands on index 4.
    const int last = layoutFinished() ? m_run->layout().pageCount() - 1 : m_run->layout().readyPages();
    m_page = std::clamp(page, 0, std::max(0, last));
    m_pageView->update();
    updateState();
}

void CPrintDBGridPVw::applyZoom() {
    // The combo index is the Zoom value: below the two fit entries it is a percentage position,
    // and the fit entries are tested by name.
    const auto zoom = static_cast<Zoom>(m_zoom->currentIndex());
    const QSize paper = m_pageView->paper();
    const QSize room = m_scroll->viewport()->size() - QSize(FitSlack, FitSlack);
    double factor = 0;
    if (zoom == Zoom::PageWidth || zoom == Zoom::WholePage) {
        // For example, with a viewport 800 wide the room is 776; a paper 4960 pixels wide then
        // gives a factor of about 0.156. Whole Page also takes the height ratio and keeps the
        // smaller of the two.
        factor = static_cast<double>(room.width()) / paper.width();
        if (zoom == Zoom::WholePage)
            factor = std::min(factor, static_cast<double>(room.height()) / paper.height());
    } else {
        const int dpi = std::max(1, m_printer.logicalDpiX());
        // A percentage relates printer pixels to screen pixels. At 100% with a 96-dpi screen and a
        // 600-dpi printer the factor is 0.16, so the paper appears at its physical size. The
        // printer dpi is kept at least 1 to avoid dividing by zero.
        factor = Percents[m_zoom->currentIndex()] / 100.0 * logicalDpiX() / dpi;
    }
    // The floor keeps the zoom positive when the viewport is smaller than the slack and the fit
    // factor would be zero or negative.
    m_pageView->setZoom(std::max(factor, 0.01));
}

void CPrintDBGridPVw::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The fit zooms depend on the viewport size, so they are recomputed on every resize.
    applyZoom();
}

void CPrintDBGridPVw::updateState() {
    const db::GridPrintLayout& layout = m_run->layout();
    const bool laidOut = layout.finished();
    // While the layout runs, only the pages ready so far count.
    const int pages = laidOut ? layout.pageCount() : layout.readyPages();
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
    // Print stays disabled while printing and while a print waits for the layout, so two jobs are
    // never started.
    m_print->setEnabled(!m_printing && !m_printWhenLaidOut);
    m_stop->setEnabled(m_run->running() || m_printing != nullptr);
    QString state;
    if (m_printing)
        state = tr("Printing page %1 of %2").arg(m_printNext + 1).arg(pages);
    else if (m_run->running())
        state = (m_run->measuringWidths() ? tr("Measuring columns: %1 of %2 records")
                                          : tr("Laying out pages: %1 of %2 records"))
                    .arg(m_run->done())
                    .arg(m_run->total());
    else if (m_run->stopped())
        state = tr("Stopped after %1 of %2 records").arg(m_run->done()).arg(m_run->total());
    // The status reads "Page 2 of 5" once the layout is finished, and "Page 2 of 3+" while more
    // pages may follow. It is empty when no page exists, with any progress text appended after
    // four spaces.
    m_status->setText((pages > 0
                           ? tr("Page %1 of %2")
                                 .arg(m_page + 1)
                                 .arg(laidOut ? QString::number(pages) : QStringLiteral("%1+").arg(pages))
                           : QString()) +
                      (state.isEmpty() ? QString() : QStringLiteral("    ") + state));
    // The page view is repainted only when the current page exists.
    if (m_page < pages)
        m_pageView->update();
}

void CPrintDBGridPVw::print() {
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName("printDialog");
    // Cancelling the print dialog changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The measures are read again after the dialog because the user may have chosen another
    // printer or paper there.
    if (layoutFinished() && SameMeasures(PrinterMeasuresOf(m_printer, this), m_measures)) {
        startPrinting();
        return;
    }
    m_printWhenLaidOut = true; // the paper changed, or pages are still to come: print once laid out
    // The layout runs again only when the measures changed. Otherwise the running layout's
    // finished signal starts the print.
    if (!SameMeasures(PrinterMeasuresOf(m_printer, this), m_measures))
        layOut(m_settings);
    updateState();
}

void CPrintDBGridPVw::startPrinting() {
    m_printing = std::make_unique<QPainter>();
    // When the printer cannot be opened, the painter is dropped and printed is still emitted, so
    // listeners learn that the attempt ended.
    if (!m_printing->begin(&m_printer)) {
        m_printing.reset();
        updateState();
        emit printed();
        return;
    }
    // Printing restarts from the first page each time.
    m_printNext = 0;
    m_printTimer->start();
    updateState();
}

void CPrintDBGridPVw::printStep() {
    const db::GridPrintLayout& layout = m_run->layout();
    const int pages = layout.pageCount();
    // Each timer call prints pages for about 30 ms and then returns to the event loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (m_printNext < pages && std::chrono::steady_clock::now() < until) {
        // Opening the painter already began the first page, so a new page is started only before
        // the second and later pages.
        if (m_printNext > 0)
            m_printer.newPage();
        // Saving and restoring keeps any painter state PaintGridPage sets from carrying over to
        // the next page.
        m_printing->save();
        (void)paintPage(*m_printing, m_printNext, false);
        m_printing->restore();
        ++m_printNext;
    }
    // After the last page the timer stops and the painter is ended, which completes the job.
    // printed is emitted only after the painter is released.
    if (m_printNext >= pages) {
        m_printTimer->stop();
        m_printing->end();
        m_printing.reset();
        emit printed();
    }
    updateState();
}

void CPrintDBGridPVw::stop() {
    // Printing takes priority: the job is aborted and printed is emitted as on completion. Only
    // when nothing is printing is a running layout stopped.
    if (m_printing) {
        m_printTimer->stop();
        m_printer.abort();
        m_printing->end();
        m_printing.reset();
        emit printed();
    } else if (m_run && m_run->running()) {
        m_run->stop();
    }
    updateState();
}

} // namespace corvane::ui

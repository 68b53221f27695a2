#pragma once
// The print preview of the database editor's grid printout: "Preview - Tabular information".

#include "db/GridPrintLayout.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class QScrollArea;
class QTimer;

namespace corvane::db {
class RecordView;
}

namespace corvane::ui {

class GridFontMeasure;
class GridLayoutRun;
class GridPreviewPage;

/// Shows the grid printout of `view` page by page while its layout runs in steps; prints every page on
/// `printer` (the desktop's print dialog first, which offers printing to a PDF file). Both must outlive
/// the window. A window of its own beside the editor; it deletes itself when closed.
class CPrintDBGridPVw : public QDialog {
    Q_OBJECT
public:
    /// The zoom steps of the "Scale" drop-down, in its order; the last two fit the page to the window.
    enum class Zoom {
        Percent500,
        Percent200,
        Percent150,
        Percent100,
        Percent75,
        Percent50,
        Percent25,
        Percent10,
        PageWidth,
        WholePage
    };

    CPrintDBGridPVw(db::RecordView& view, QPrinter& printer, std::vector<db::TColumnEh> columns,
                    QFont screenFont, QWidget* parent = nullptr);
    ~CPrintDBGridPVw() override;

    /// Lays the grid out again with `settings` from the first row, keeping the page shown where it can.
    void layOut(const db::GridPrintSettings& settings);

    [[nodiscard]] const db::GridPrintLayout& layout() const;
    [[nodiscard]] bool layoutFinished() const;
    [[nodiscard]] int currentPage() const { return m_page; }

signals:
    /// "Printer Setup" was chosen: the owner shows the page settings and calls layOut() after OK.
    void printerSetupRequested();
    /// A laid-out page was drawn on screen.
    void pageShown();
    /// Every page went to the printer (or printing was stopped).
    void printed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* addCommand(const QString& text, const char* name, const char* icon, const QKeySequence& key);
    void showPage(int page);
    void applyZoom();
    void updateState();
    void print();
    void startPrinting();
    void printStep();
    void stop();
    /// Draws `page` when it is laid out; `onPaper` when the painter's origin is the paper's corner.
    [[nodiscard]] bool paintPage(QPainter& painter, int page, bool onPaper);

    db::RecordView& m_view;
    QPrinter& m_printer;
    std::vector<db::TColumnEh> m_columns;
    QFont m_screenFont;
    db::GridPrintSettings m_settings;
    db::PrinterMeasures m_measures;
    std::unique_ptr<GridFontMeasure> m_fonts;
    GridLayoutRun* m_run = nullptr;
    GridPreviewPage* m_pageView;
    QScrollArea* m_scroll;
    QComboBox* m_zoom;
    QLabel* m_status;
    QAction* m_print;
    QAction* m_previous;
    QAction* m_next;
    QAction* m_stop;
    int m_page = 0;
    bool m_printWhenLaidOut = false;
    std::unique_ptr<QPainter> m_printing; ///< open while pages go to the printer
    int m_printNext = 0;
    QTimer* m_printTimer;
};

} // namespace corvane::ui

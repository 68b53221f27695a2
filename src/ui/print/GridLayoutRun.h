#pragma once
// Lays the grid printout out over the records of the editor's view in short steps on the UI thread, so
// that the preview shows its first page at once and stays responsive over a hundred thousand records.

#include "db/GridPrintLayout.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace corvane::db {
class RecordView;
}

namespace corvane::ui {

/// One layout of `view` (which must outlive the run) in steps of a few milliseconds, each step started by
/// the event loop. progressed() follows every step; finished() ends the run, also after stop().
class GridLayoutRun : public QObject {
    Q_OBJECT
public:
    GridLayoutRun(db::RecordView& view, std::unique_ptr<db::GridPrintLayout> layout,
                  const db::GridTextMeasure& measure, QObject* parent = nullptr);

    void start();
    /// Ends the run at the rows laid out so far; their pages stay.
    void stop();
    [[nodiscard]] bool running() const { return m_timer.isActive(); }
    [[nodiscard]] bool stopped() const { return m_stopped; }
    [[nodiscard]] const db::GridPrintLayout& layout() const { return *m_layout; }
    /// Rows passed through the current pass so far, and rows in all.
    [[nodiscard]] int done() const { return m_position; }
    [[nodiscard]] int total() const { return m_total; }
    /// Measuring the column widths (optimal widths) before any page exists.
    [[nodiscard]] bool measuringWidths() const { return m_widthPass; }

signals:
    void progressed();
    void finished();

private:
    void step();

    db::RecordView& m_view;
    std::unique_ptr<db::GridPrintLayout> m_layout;
    const db::GridTextMeasure& m_measure;
    QTimer m_timer;
    int m_position = 0;
    int m_total = 0;
    bool m_widthPass = false;
    bool m_stopped = false;
};

} // namespace corvane::ui

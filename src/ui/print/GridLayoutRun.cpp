/*
 * Drives a GridPrintLayout over the view's records in timed slices on the UI thread. When the
 * layout measures all rows, a first pass widens the columns over every record, then fixes them and
 * restarts at row 0 to add rows to pages. Otherwise the columns are fixed at once and only the row
 * pass runs.
 */
#include "print/GridLayoutRun.h"

#include "db/RecordView.h"

#include <chrono>

namespace corvane::ui {

namespace {

constexpr std::chrono::milliseconds StepTime{15}; // short enough that the window answers between steps

} // namespace

GridLayoutRun::GridLayoutRun(db::RecordView& view, std::unique_ptr<db::GridPrintLayout> layout,
                             const db::GridTextMeasure& measure, QObject* parent)
    : QObject(parent), m_view(view), m_layout(std::move(layout)), m_measure(measure) {
    // A zero interval runs the next step as soon as the event loop is idle.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &GridLayoutRun::step);
}

void GridLayoutRun::start() {
    m_total = m_view.count();
    m_position = 0;
    m_widthPass = m_layout->measuresAllRows();
    if (!m_widthPass)
        m_layout->fixColumns(m_measure);
    m_timer.start();
}

void GridLayoutRun::stop() {
    if (!running())
        return;
    m_timer.stop();
    m_stopped = true;
    if (m_widthPass) // no page yet: the columns are fixed by the rows measured so far, with no rows
        m_layout->fixColumns(m_measure);
    m_layout->finish();
    emit finished();
}

void GridLayoutRun::step() {
    const auto until = std::chrono::steady_clock::now() + StepTime;
    int checked = 0;
    // The slice resumes at m_position; the callback's result decides whether forEach goes on to
    // the next record.
    m_view.forEach(m_position, [&](int, const db::Record& record) {
        if (m_widthPass)
            m_layout->widenColumns(record, m_measure);
        else
            m_layout->addRow(record, m_measure);
        ++m_position;
        constexpr int RowsBetweenClockReads = 64;
        // The clock is read only at every 64th row, so a slice can overrun StepTime by up to 63
        // rows.
        return ++checked % RowsBetweenClockReads != 0 || std::chrono::steady_clock::now() < until;
    });
    if (checked == 0) // the view has fewer rows than when the run began
        m_total = m_position;
    // The end of the width pass starts the row pass from the first record instead of ending the
    // run.
    if (m_position >= m_total) {
        if (m_widthPass) {
            m_widthPass = false;
            m_position = 0;
            m_layout->fixColumns(m_measure);
        } else {
            m_timer.stop();
            m_layout->finish();
            emit progressed();
            emit finished();
            return;
        }
    }
    emit progressed();
}

} // namespace corvane::ui

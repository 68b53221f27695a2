#pragma once
// The log writer's observer on the window side: each line written anywhere in the process (sending,
// connection tests, mailbox checks) reaches the UI thread as a queued signal.

#include "app/LogWriter.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace corvane::ui {

/// Installed as the process-wide log observer while it lives (one at a time); lives on the UI thread.
class LogObserverBridge : public QObject, public app::LogObserver {
    Q_OBJECT
public:
    explicit LogObserverBridge(QObject* parent = nullptr);
    /// Uninstalls itself; no call reaches it afterwards.
    ~LogObserverBridge() override;

    /// Whether lines are passed on (a hidden log window wants none; they would only cost the writer).
    void setForwardLines(bool forward) { m_forwardLines = forward; }
    void logLine(std::string_view line) override;
    void logError(const std::string& reason) override;
    void logCleared() override;

private:
    std::atomic<bool> m_forwardLines{true};

signals:
    void lineAdded(const QString& line);
    void failed();
    void cleared();
};

} // namespace corvane::ui

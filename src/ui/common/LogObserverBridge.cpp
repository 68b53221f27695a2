/*
 * Turns log-writer callbacks into Qt signals, installing itself as the process's log observer when
 * built and removing itself when destroyed.
 */
#include "common/LogObserverBridge.h"

namespace corvane::ui {

LogObserverBridge::LogObserverBridge(QObject* parent) : QObject(parent) {
    app::SetLogObserver(this);
}

LogObserverBridge::~LogObserverBridge() {
    app::SetLogObserver(nullptr);
}

void LogObserverBridge::logLine(std::string_view line) {
    // The flag is atomic because lines may arrive from other threads.
    if (!m_forwardLines)
        return;
    emit lineAdded(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void LogObserverBridge::logError(const std::string& /*reason*/) {
    emit failed();
}

void LogObserverBridge::logCleared() {
    emit cleared();
}

} // namespace corvane::ui

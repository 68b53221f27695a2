#pragma once
// The log window: the transmission log's lines as they are written, while the setting "LogView" is on.

#include <QDialog>

class QPlainTextEdit;

namespace corvane::settings {
struct Settings;
}

namespace corvane::ui {

class LogObserverBridge;

/// Made once by the main window and kept until it goes; shown while "LogView" is 1. Takes the lines of
/// `bridge`; closing it sets "LogView" to 0 in `settings` (saved with the other settings at exit). Tells
/// the user once per run when the log file cannot be written (411/412).
class d_log : public QDialog {
    Q_OBJECT
public:
    d_log(settings::Settings& settings, LogObserverBridge& bridge, QWidget* parent = nullptr);

    /// Shows or hides the window as "LogView" says (at start and after the preferences).
    void applySetting();
    /// "View Log": shows the log file `path` (its last part when it is long), brought to the front.
    void showLogFile(const QString& path);
    /// The text shown (for tests).
    [[nodiscard]] QString text() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addLine(const QString& line);

    settings::Settings& m_settings;
    LogObserverBridge& m_bridge;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace corvane::ui

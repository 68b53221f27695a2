/*
 * Shows the transmission log in a margin-free text view. Lines from the bridge are appended, and a
 * cleared signal empties the view, only while logView is 1; a write failure shows a box over the
 * parent window. applySetting ties the bridge's line forwarding and the window's visibility to
 * logView, and closing the window turns both off. showLogFile replaces the view with the tail of
 * the log file.
 */
#include "common/d_log.h"

#include "app/TextId.h"
#include "common/LogObserverBridge.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int InitialWidth = 680;
constexpr int InitialHeight = 150;
/// The height "View Log" gives the window when it was lower.
constexpr int ReadingHeight = 420;
/// "View Log" shows at most this much of the end of the log file.
constexpr qint64 ShownLogBytes = 4 * 1024 * 1024;
} // namespace

d_log::d_log(settings::Settings& settings, LogObserverBridge& bridge, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_bridge(bridge) {
    setObjectName("d_log");
    setWindowTitle(tr("Log"));
    setModal(false);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("logText");
    m_text->setAccessibleName(tr("Log"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(InitialWidth, InitialHeight);
    connect(&bridge, &LogObserverBridge::lineAdded, this, &d_log::addLine);
    connect(&bridge, &LogObserverBridge::cleared, this, [this] {
        if (m_settings.logView == 1)
            m_text->clear();
    });
    connect(&bridge, &LogObserverBridge::failed, this, [this] {
        MessageBox::inform(parentWidget(), app::text::LogErrorCaption, app::text::LogWriteFailed);
    });
}

void d_log::applySetting() {
    m_bridge.setForwardLines(m_settings.logView == 1);
    setVisible(m_settings.logView == 1);
}

void d_log::showLogFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        MessageBox::inform(
            parentWidget(), UiText(app::text::ViewLog),
            tr("The transmission log %1 does not exist yet: no mail has been sent.").arg(path));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::warn(parentWidget(), UiText(app::text::ViewLog),
                         tr("The log file %1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    // Only the last ShownLogBytes (4 MiB) are read, and the seek can land in the middle of a line.
    if (file.size() > ShownLogBytes)
        file.seek(file.size() - ShownLogBytes);
    QString shown = QString::fromUtf8(file.readAll());
    // file.size() is still the size of the whole file, so this repeats the test above and drops
    // the partial first line only when a seek was made.
    if (file.size() > ShownLogBytes)
        shown = shown.mid(shown.indexOf('\n') + 1); // from the first whole line
    m_text->setPlainText(shown);
    m_text->moveCursor(QTextCursor::End);
    // Only when hidden, so a height the user chose while the window was shown is kept.
    if (!isVisible() && height() < ReadingHeight)
        resize(width(), ReadingHeight); // a whole run to read, not the strip that follows a run
    show();
    raise();
    activateWindow();
}

QString d_log::text() const {
    return m_text->toPlainText();
}

void d_log::addLine(const QString& line) {
    if (m_settings.logView == 1)
        m_text->appendPlainText(line);
}

// Closing counts as turning the setting off. Forwarding stops so the bridge sends no more lines,
// and the window is only hidden, because the main window keeps it.
void d_log::closeEvent(QCloseEvent* event) {
    m_settings.logView = 0;
    m_bridge.setForwardLines(false);
    hide();
    event->accept();
}

} // namespace corvane::ui

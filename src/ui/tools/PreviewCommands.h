#pragma once
// The main window's "Preview..." and "Export Mail...": both take the mail as the window shows it.

#include "session/MailSession.h"

#include <QObject>

#include <functional>

class QWidget;

namespace corvane::ui {

class MailPanel;

/// Runs the two commands for the window `window`; `collectFields` takes the window's fields into the mail.
class PreviewCommands : public QObject {
    Q_OBJECT
public:
    PreviewCommands(QWidget* window, session::MailSession& session, MailPanel& panel,
                    std::function<void()> collectFields);

    /// "Preview...": the preview window over the database's current view, modal.
    void preview();
    /// "Export Mail...": the HTML body as a folder when the HTML page is in front and the mail has one,
    /// otherwise the text body as a text file.
    void exportMail();

private:
    void exportText();
    void exportHtml();

    QWidget* m_window;
    session::MailSession& m_session;
    MailPanel& m_panel;
    std::function<void()> m_collectFields;
};

} // namespace corvane::ui

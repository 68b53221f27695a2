#pragma once
// The main window's commands that make and change the HTML body of a mail: "Select HTML Template...",
// "Edit HTML Template..." and the "Rich Text" button.

#include "session/MailSession.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corvane::ui {

/// Runs the commands for the window `window`; `finished` has the window show the new HTML body.
class HtmlCommands : public QObject {
    Q_OBJECT
public:
    HtmlCommands(QWidget* window, session::MailSession& session, std::function<void()> finished);

    /// "Select HTML Template...": the library, then the form editor on the chosen template.
    void selectTemplate();
    /// "Edit HTML Template...": the form editor on the mail's HTML body.
    void editTemplate();
    /// "Rich Text": edits the HTML body, or starts one from the built-in template.
    void richText();

private:
    /// A new HTML body from the template in `folder`: its files into the working folder, then the editor;
    /// `command` names what the user chose in a failure message.
    void startTemplate(const std::filesystem::path& folder, const std::string& name, const QString& command);
    void runEditor(const std::string& templateName, std::vector<std::string> files);

    QWidget* m_window;
    session::MailSession& m_session;
    std::function<void()> m_finished;
};

} // namespace corvane::ui

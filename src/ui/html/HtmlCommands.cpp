/*
 * Runs the main window's commands for the HTML body of a mail, and each of them ends in runEditor.
 * runEditor opens the form editor on the working folder and, on Done, hands the finished files to
 * the session and calls the window's callback. Selecting a template and the built-in Rich Text
 * template first copy the template into the working folder through startTemplate, while editing
 * reuses the mail's current body. Every failure shows a warning and leaves the mail's HTML body as
 * it was.
 */
#include "html/HtmlCommands.h"

#include "app/FolderHelpers.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "html/TemplateLibrary.h"
#include "html/d_FormEdit.h"
#include "html/d_HTMLTempSelect.h"

#include <QFont>

namespace corvane::ui {

namespace fs = std::filesystem;

HtmlCommands::HtmlCommands(QWidget* window, session::MailSession& session, std::function<void()> finished)
    : QObject(window), m_window(window), m_session(session), m_finished(std::move(finished)) {}

void HtmlCommands::selectTemplate() {
    d_HTMLTempSelect dialog(html::LibraryFolder(m_session.folders()), m_session.mail().htmlTemplate,
                            m_window);
    if (dialog.exec() == QDialog::Accepted)
        startTemplate(dialog.chosenFolder(), dialog.chosenName(), tr("Select HTML Template"));
}

void HtmlCommands::editTemplate() {
    if (!m_session.mail().HasHtmlBody())
        return;
    // Both steps must succeed. The session copies the body's files into the working folder, and
    // only after that is its page converted to UTF-8.
    if (!m_session.prepareHtmlEdit() ||
        !html::ConvertPageToUtf8(app::WizardPreviewFolder(m_session.folders()))) {
        MessageBox::warn(m_window, tr("Edit HTML Template"),
                         tr("The files of the HTML mail could not all be copied for editing."));
        return;
    }
    runEditor(m_session.mail().htmlTemplate, m_session.mail().htmlFileList);
}

void HtmlCommands::richText() {
    // When the mail already has a body, Rich Text does the same as Edit HTML Template.
    if (m_session.mail().HasHtmlBody()) {
        editTemplate();
        return;
    }
    const fs::path library = html::LibraryFolder(m_session.folders());
    const fs::path index = html::BuiltInTemplateIndex(library);
    std::error_code ec;
    if (!fs::is_regular_file(index, ec)) {
        MessageBox::warn(m_window, tr("File not found"),
                         tr("HTML Text Template File does not exist. (%1)").arg(PathToQ(index)));
        return;
    }
    startTemplate(index.parent_path(), std::string(html::kBuiltInTemplateName), tr("Rich Text"));
}

void HtmlCommands::startTemplate(const fs::path& folder, const std::string& name, const QString& command) {
    // A chosen folder replaces whatever the working folder held.
    const html::WorkingCopy copy = html::PrepareWorkingFolder(m_session.folders(), folder, {});
    if (!copy.complete) {
        MessageBox::warn(m_window, command,
                         tr("The files of the template could not all be copied:\n%1").arg(PathToQ(folder)));
        return;
    }
    runEditor(name, copy.fileList);
}

void HtmlCommands::runEditor(const std::string& templateName, std::vector<std::string> files) {
    const settings::Settings& settings = m_session.settings();
    QFont base(ToQ(settings.font));
    // A size of zero or less in the settings falls back to 12 points, so fontSize 0 gives a
    // 12-point base font.
    base.setPointSize(settings.fontSize > 0 ? settings.fontSize : 12);
    d_FormEdit editor(m_session.folders(), templateName, std::move(files), base, m_window);
    // A non-empty problem means the page could not be read, and the editor is not shown.
    if (!editor.problem().isEmpty()) {
        MessageBox::warn(m_window, editor.windowTitle(), editor.problem());
        return;
    }
    if (editor.exec() != QDialog::Accepted)
        return;
    // Only an accepted run changes the session; Cancel leaves the earlier body in place.
    m_session.takeHtmlBody(templateName, editor.files());
    m_finished();
}

} // namespace corvane::ui

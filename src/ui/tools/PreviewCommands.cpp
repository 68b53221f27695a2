/*
 * Runs Preview and Export Mail for the main window. Each command first calls the collectFields
 * callback so that the session's mail matches what the window shows. Preview builds a send request
 * and shows it in a modal d_Preview. Export picks the HTML or the text path from the tab in front
 * and reports each outcome in a message box.
 */
#include "tools/PreviewCommands.h"

#include "app/FolderHelpers.h"
#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "mail/MailExport.h"
#include "main/MailPanel.h"
#include "tools/d_Preview.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <filesystem>

namespace corvane::ui {

namespace text = app::text;

namespace {

/// The index of the "HTML" page among the main window's tabs.
constexpr int HtmlPage = 1;

} // namespace

PreviewCommands::PreviewCommands(QWidget* window, session::MailSession& session, MailPanel& panel,
                                 std::function<void()> collectFields)
    : QObject(window), m_window(window), m_session(session), m_panel(panel),
      m_collectFields(std::move(collectFields)) {}

void PreviewCommands::preview() {
    // Without this, the preview would show the mail as last collected rather than as it now stands
    // in the window.
    m_collectFields();
    std::unique_ptr<preview::MailPreviewForm> form;
    // Building the preview form can throw; its message is then shown and no preview window opens.
    try {
        form = std::make_unique<preview::MailPreviewForm>(m_session.makeSendRequest(), m_session.database());
    } catch (const std::exception& e) {
        MessageBox::warn(m_window, tr("Preview"), ToQ(e.what()));
        return;
    }
    // The preview uses the body editor's font.
    d_Preview dialog(m_window, std::move(form), m_panel.textBodyEdit()->font(),
                     m_session.folders().settingsFile());
    dialog.exec();
}

void PreviewCommands::exportMail() {
    m_collectFields();
    // The HTML page being in front is not enough: a mail without an HTML body exports its text
    // even from that tab.
    if (m_panel.tabs()->currentIndex() == HtmlPage && m_session.mail().HasHtmlBody())
        exportHtml();
    else
        exportText();
}

void PreviewCommands::exportText() {
    const QString title = UiText(text::ExportMailTextTitle);
    const QString chosen = FileDialog::getSaveFileName(m_window, title, UiText(text::MailTextFileFilter),
                                                       "txt", QDir::homePath());
    if (chosen.isEmpty())
        return;
    // TextExportPath may turn the chosen name into a different file name.
    const std::filesystem::path file = mail::TextExportPath(PathFromQ(chosen));
    // The dialog asked about the name chosen; a different file it becomes is not replaced unasked.
    std::error_code ec;
    // The error_code overload of exists returns false when the check fails, so a file that cannot
    // be checked is written without asking.
    if (file != PathFromQ(chosen) && std::filesystem::exists(file, ec) &&
        MessageBox::ask(m_window, title, UiText(text::ReplaceExistingFile)) != QMessageBox::Yes)
        return;
    // A set error code means the write failed; its message is shown together with the path.
    if (const std::error_code failure = mail::ExportMailText(file, m_session.mail().textBody))
        MessageBox::warn(m_window, title,
                         tr("The file %1 could not be written: %2")
                             .arg(PathToQ(file), QString::fromLocal8Bit(failure.message().c_str())));
}

void PreviewCommands::exportHtml() {
    const QString chosen = FileDialog::getExistingDirectory(m_window, UiText(text::ExportMailTextTitle));
    if (chosen.isEmpty())
        return;
    // The mail is exported from the main preview folder into the chosen folder, using the mail's
    // HTML template.
    const mail::HtmlExportResult result = mail::ExportHtmlMail(
        app::MainPreviewFolder(m_session.folders()), PathFromQ(chosen), m_session.mail().htmlTemplate);
    using Outcome = mail::HtmlExportResult::Outcome;
    // Each of the three outcomes gets its own box; only NotAllCopied lists files, one name per
    // line.
    switch (result.outcome) {
    case Outcome::CannotCreateFolder:
        MessageBox::inform(m_window, text::ExportHtmlMailCaption, text::CannotCreateFolder);
        break;
    case Outcome::Completed:
        MessageBox::inform(m_window, text::ExportHtmlMailCaption, text::ExportCompleted);
        break;
    case Outcome::NotAllCopied: {
        QStringList names;
        for (const std::string& name : result.notCopied)
            names << ToQ(name);
        MessageBox::warn(m_window, UiText(text::ExportHtmlMailCaption),
                         tr("The export into %1 is incomplete. These files could not be copied:\n%2")
                             .arg(PathToQ(result.folder), names.join('\n')));
        break;
    }
    }
}

} // namespace corvane::ui

/*
 * Carries out the main window's mail commands. Each handler that may save, replace or read the
 * mail first copies the panel's fields into the session. It then asks through dialogs and lets the
 * session do the work. Last, it calls the window's show callback with the part of the view to
 * redraw. The session and panel are borrowed and the window is the QObject parent. One printer
 * member serves both page setup and print, so the choices made in one carry over to the other.
 */
#include "main/MailCommands.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "database/d_EditDialog.h"
#include "database/d_EditFieldNames.h"
#include "files/FileCommands.h"
#include "import/ImportCommands.h"
#include "mail/TemplateFile.h"
#include "main/MailPanel.h"
#include "main/d_ActiveBox.h"
#include "send/d_Settings.h"
#include "servers/MailboxCommands.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace corvane::ui {

namespace text = app::text;

namespace {

/// The 20 database fields among the 24 captions.
constexpr int DatabaseFieldCount = 20;

} // namespace

MailCommands::MailCommands(QWidget* window, session::MailSession& session, MailPanel& panel,
                           std::function<void(MailView)> show)
    : QObject(window), m_window(window), m_session(session), m_panel(panel), m_show(std::move(show)) {}

// Takes the texts still only in the panel's fields into the session, so a save, a replacement or a
// check does not lose edits that have not been collected yet.
void MailCommands::collectFields() {
    m_session.collectMailFields(m_panel.fields());
}

// Redraws everything whether or not the file was read, and passes the result on to the caller.
bool MailCommands::openProject(const QString& path) {
    const bool opened = m_session.openProject(PathFromQ(path));
    m_show(MailView::Everything);
    return opened;
}

void MailCommands::addAttachments(const QStringList& paths) {
    // An empty list, as from a cancelled file dialog, changes nothing and leaves the fields
    // uncollected.
    if (paths.isEmpty())
        return;
    collectFields();
    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(FromQ(path));
    m_session.addAttachments(files);
    m_show(MailView::Attachments);
}

void MailCommands::open() {
    collectFields();
    // When the save question does not let the current mail go, only the title is redrawn and no
    // file dialog is shown.
    if (!m_session.querySaveMail()) {
        m_show(MailView::Title);
        return;
    }
    const QString path = FileDialog::getOpenFileName(m_window, tr("Open"), UiText(text::ProjectFileFilter));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        openProject(path);
    else
        m_show(MailView::Title);
}

void MailCommands::save(bool askPath) {
    collectFields();
    if (askPath)
        m_session.saveAs();
    else
        m_session.save();
    m_show(MailView::Title);
}

void MailCommands::openTextFile() {
    const QString path =
        FileDialog::getOpenFileName(m_window, tr("Open Text file"), UiText(text::TextFileFilter));
    if (path.isEmpty())
        return;
    collectFields();
    if (m_session.openTextFile(PathFromQ(path))) {
        // Only the fields and the title are redrawn from the session; the attachments and the HTML
        // page stay as shown.
        m_panel.showFields(m_session.fields());
        m_show(MailView::Title); // the body was replaced: the mail is marked
    }
}

void MailCommands::selectTemplate() {
    const auto name = ChooseTemplate(m_window, mail::TemplateFolder(m_session.folders().data));
    // Nothing is redrawn when no template is chosen or the session cannot load it.
    if (name && m_session.loadTemplate(*name))
        m_show(MailView::Everything);
}

void MailCommands::saveAsTemplate() {
    collectFields();
    if (const auto path = AskTemplatePath(m_window, mail::TemplateFolder(m_session.folders().data)))
        m_session.saveAsTemplate(*path);
}

void MailCommands::deleteHtmlTemplate() {
    if (!MessageBox::askYesNo(m_window, text::DeleteHtmlMailCaption, text::DeleteHtmlMailQuestion))
        return;
    collectFields();
    m_session.deleteHtmlBody();
    m_show(MailView::Everything);
}

void MailCommands::addAttachment() {
    addAttachments(FileDialog::getOpenFileNames(m_window, tr("Add attachment"), tr("All Files(*.*)|*.*||")));
}

void MailCommands::deleteAttachment() {
    const std::vector<int> rows = m_panel.selectedAttachments();
    // Asks only when the mail has attachments; the rows read from the panel's selection go to the
    // session as they are.
    if (m_session.mail().attachments.empty() ||
        !MessageBox::askYesNo(m_window, text::DeleteAttachmentCaption, text::DeleteAttachmentQuestion))
        return;
    m_session.removeAttachments(rows);
    m_show(MailView::Attachments);
}

void MailCommands::clearDatabase() {
    if (!MessageBox::askYesNo(m_window, text::ClearDatabaseCaption, text::ClearDatabaseQuestion))
        return;
    collectFields();
    m_session.clearDatabase();
    m_show(MailView::Attachments);
}

void MailCommands::editDatabase() {
    collectFields(); // a project saved from the editor's mailbox checks takes the window's fields too
    d_EditDialog editor(m_session, m_window);
    // Only an accepted editor marks the database as edited; the attachments view is redrawn either
    // way.
    if (editor.exec() == QDialog::Accepted)
        m_session.note(session::MailAction::DatabaseEdited);
    m_show(MailView::Attachments);
}

void MailCommands::importDatabase() {
    collectFields();
    const ImportOutcome outcome = ImportDatabaseFromFile(m_window, m_session);
    if (outcome.imported)
        m_session.note(session::MailAction::DatabaseEdited);
    m_show(MailView::Everything); // the captions may have changed
    // The editor opens only after the redraw, and only when the import succeeded and its outcome
    // asks for the editor.
    if (outcome.imported && outcome.openEditor)
        editDatabase();
}

void MailCommands::exportDatabase() {
    ExportDatabaseToFile(m_window, m_session);
}

void MailCommands::deleteDataUsingFile() {
    collectFields();
    const std::optional<DeleteByFileChoice> choice = ChooseDeleteByFile(m_window, m_session);
    if (!choice)
        return;
    d_EditDialog editor(m_session, m_window);
    // A zero-delay timer runs the deletion once exec has started the dialog's event loop, so it
    // happens with the editor on screen. Capturing editor and choice by reference holds because
    // both live until exec returns.
    QTimer::singleShot(0, &editor,
                       [&editor, &choice] { editor.deleteByValues(choice->caption, choice->values); });
    if (editor.exec() == QDialog::Accepted)
        m_session.note(session::MailAction::DatabaseEdited);
    m_show(MailView::Attachments);
}

void MailCommands::editFieldName() {
    collectFields();
    if (EditFieldNames(m_window, m_session.database())) {
        m_session.note(session::MailAction::DatabaseEdited);
        m_show(MailView::Everything);
    }
}

void MailCommands::checkMailbox(mailbox::CheckKind kind) {
    collectFields(); // a save before mails are deleted on the server takes the window's fields too
    if (RunMailboxCheck(m_window, m_session, kind))
        m_session.note(session::MailAction::DatabaseEdited);
    m_show(MailView::Attachments);
}

void MailCommands::editAutomaticText(int index) {
    // The copy taken before editing lets the comparison below tell a real change from OK pressed
    // without one.
    const mail::AutomaticTexts before = m_session.automaticTexts();
    if (EditAutomaticText(m_window, m_session.automaticTexts(), index, m_session.fieldCaptions(),
                          m_session.database()) &&
        m_session.automaticTexts() != before) { // OK without a change changes nothing
        m_session.note(session::MailAction::AutomaticTextEdited);
        m_show(MailView::Title);
    }
}

void MailCommands::allocation() {
    std::vector<std::string> captions = m_session.fieldCaptions();
    // resize keeps the first 20 captions, so 24 captions become the 20 database fields; a shorter
    // list would be padded with empty captions.
    captions.resize(DatabaseFieldCount);
    EditAttachmentAllocation(m_window, m_session.settings(), captions);
}

void MailCommands::setTimer() {
    // An empty result means the timer dialog was cancelled, and the mail's timer stays as it was.
    if (const auto timer = EditTimerSettings(m_window, m_session.mail().timer)) {
        m_session.setTimer(*timer);
        m_show(MailView::Title);
    }
}

void MailCommands::print() {
    QPrintDialog dialog(&m_printer, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // What is printed follows the visible tab: the HTML page when its view is current, otherwise
    // the text body under a fixed document name.
    if (m_panel.tabs()->currentWidget() == m_panel.htmlView()) {
        m_panel.htmlView()->print(&m_printer);
        return;
    }
    m_printer.setDocName("Corvane Text Mail");
    m_panel.textBodyEdit()->print(&m_printer);
}

void MailCommands::manual() {
    const QString manual = PathToQ(m_session.folders().application / "manual.pdf");
    // Two distinct warnings: the file is missing, or it exists but no program opened it.
    if (!QFileInfo::exists(manual))
        MessageBox::warn(m_window, tr("Manual"), tr("The manual %1 was not found.").arg(manual));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        MessageBox::warn(m_window, tr("Manual"), tr("No program could open the manual %1.").arg(manual));
}

void MailCommands::openLogFile() {
    const QString log = PathToQ(m_session.folders().logFile());
    // A missing log is not an error, so it gets an information box, not a warning.
    if (!QFileInfo::exists(log))
        MessageBox::inform(m_window, tr("Open Log File"),
                           tr("The transmission log %1 does not exist yet: no mail has been sent.").arg(log));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(log)))
        MessageBox::warn(m_window, tr("Open Log File"), tr("No program could open the log %1.").arg(log));
}

void MailCommands::about() {
    d_ActiveBox(m_window).exec();
}

void MailCommands::pageSetting() {
    QPageSetupDialog(&m_printer, m_window).exec();
}

} // namespace corvane::ui

/*
 * Holds the mail being edited together with its database, settings and project path, and runs the
 * main window's commands on them. The constructor loads the settings, creates the database object
 * and a callback that prepares database files, then makes sure the work folders exist. Commands
 * that change the mail call note(), so m_modified follows ModifiedAfter. newMail and close first
 * pass querySaveMail, which may save through save or saveAs. Failures are shown through
 * SessionPrompts::inform and returned as false, and m_mailNumber grows with each new, opened or
 * template-started mail.
 */
#include "session/MailSession.h"

#include "app/FolderHelpers.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "db/DbError.h"
#include "mail/HtmlBody.h"
#include "mail/MainWindowTexts.h"
#include "mail/ProjectFile.h"
#include "mail/TemplateFile.h"
#include "mail/TextFileBody.h"
#include "session/ProjectRecovery.h"
#include "settings/CIniFile.h"
#include "settings/DefaultDatabaseSetting.h"
#include "transmit/MessageInputs.h"
#include "transmit/RunJournal.h"
#include "transmit/RunRecovery.h"

#include <algorithm>
#include <functional>

namespace corvane::session {

namespace fs = std::filesystem;
namespace text = app::text;

namespace {

/// The name of the main window's placement in the settings file's section "WINDOW".
constexpr const char* MainFormName = "MainForm";
/// The page of an HTML body.
constexpr const char* HtmlPageName = "index.html";

// Used both for the session's database and for RecoverProjectRun, so both work with the same
// folders, password and string field size.
db::DbConfig DbConfigFor(const app::Folders& folders, const settings::Settings& settings) {
    db::DbConfig config;
    config.stateFolder = folders.state;
    config.dbLogFile = folders.dbLogFile();
    config.lockFolder = folders.temp / "firebird";
    config.password = settings.databasePassword;
    config.strFieldSize = settings.strFieldSize;
    return config;
}

std::string WithDetail(const mail::MailFileResult& result) {
    // The detail goes on its own line, and only when there is one.
    return result.detail.empty() ? result.message : result.message + "\n" + result.detail;
}

} // namespace

// Members initialise in declaration order, and m_settings reads m_folders while m_db reads both.
// The lambda captures this, so it uses whatever m_db holds when it is called.
MailSession::MailSession(app::Folders folders, SessionPrompts& prompts, db::DbObserver* observer)
    : m_folders(std::move(folders)), m_prompts(prompts),
      m_settings(settings::LoadSettings(m_folders.settingsFile())),
      m_db(std::make_unique<db::TDbData>(DbConfigFor(m_folders, m_settings), observer)),
      m_prepareDatabase(
          [this](const std::filesystem::path& path) { return m_db->PrepareDatabaseFile(path, {}); }) {
    app::EnsureWorkFolders(m_folders);
    // The standard server's sender starts every session's mail; a new mail keeps it.
    m_mail.senderAddress = m_settings.from;
    m_mail.senderName = m_settings.name;
}

MailSession::~MailSession() {
    m_db->DbDisconnect(true);
}

MailFields MailSession::fields() const {
    return {m_mail.senderAddress, m_mail.senderName, m_mail.recipient, m_mail.subject, m_mail.textBody};
}

std::string MailSession::title() const {
    return mail::MainWindowTitle(m_projectPath);
}

std::string MailSession::statusText() {
    // The status counts are the database's string field size, its records, the attachments and the
    // HTML files.
    return mail::MainStatusText(
        {m_db->StringSize(), m_db->CountRecords(), m_mail.attachments.size(), m_mail.htmlFileList.size()});
}

std::vector<std::string> MailSession::fieldCaptions() const {
    const auto& captions = m_db->Captions();
    return {captions.begin(), captions.end()};
}

int MailSession::codePage() const {
    return transmit::CodePageOfRow(m_settings.encode);
}

transmit::SendRequest MailSession::makeSendRequest() {
    transmit::SendRequest request =
        transmit::MakeSendRequest(m_mail, m_settings, m_db->Captions(), m_settings.encode,
                                  app::MainPreviewFolder(m_folders), m_folders.logFile());
    // The plain body is wrapped again for each request from the current auto-wrap flag, line
    // length and displayed lines.
    request.plainBody =
        mail::PrepareBodyText(request.plainBody, m_autoWrap, codePage(), m_settings.length, m_displayedLines);
    return request;
}

void MailSession::note(MailAction action) {
    m_modified = ModifiedAfter(action, m_modified);
}

void MailSession::inform(int captionId, const std::string& text) {
    m_prompts.inform(captionId, text);
}

bool MailSession::querySaveMail() {
    // true means the caller may go on. Yes goes on only if the save succeeds, so a cancelled Save
    // As dialog also stops.
    if (!m_modified)
        return true;
    switch (m_prompts.askSaveChanges()) {
    case SessionPrompts::SaveAnswer::Yes:
        return save();
    case SessionPrompts::SaveAnswer::No:
        return true;
    case SessionPrompts::SaveAnswer::Cancel:
        break;
    }
    return false;
}

void MailSession::resetMail() {
    // The sender fields and the open database are kept. The recipient comes from the database's
    // captions, which is why newMail opens the database first.
    ++m_mailNumber;
    m_mail.subject.clear();
    m_mail.recipient = mail::NewMailRecipient(m_settings.defaultRecipientField, fieldCaptions());
    m_mail.textBody.clear();
    m_mail.attachments.clear();
    app::ClearMainPreviewFolder(m_folders);
    app::ClearWizardPreviewFolder(m_folders);
    m_mail.htmlFileList.clear();
    m_mail.htmlTemplate.clear();
    // With no project path, the next save asks for one.
    m_projectPath.clear();
    m_htmlPagePath.clear();
}

bool MailSession::newMail() {
    if (!querySaveMail())
        return false;
    // The old database is closed and its path forgotten before any attempt, so a failure below
    // cannot leave it half in use.
    m_db->DbDisconnect(true);
    m_databasePath.clear();
    m_defaultDatabaseChecked = false;
    // The captions of the database a new mail opens name its recipient field, so the database comes first.
    try {
        const std::filesystem::path defaultDb = m_settings.defaultDbPath;
        std::error_code ec;
        // exists takes an error_code, so a path that cannot be checked counts as missing and goes
        // to OpenDefaultDatabase.
        if (!defaultDb.empty() && std::filesystem::exists(defaultDb, ec)) {
            m_db->OpenPreparedDatabaseFile(m_prepareDatabase(defaultDb));
            m_defaultDatabaseChecked = true;
        } else {
            m_defaultDatabaseChecked = m_db->OpenDefaultDatabase(m_settings.defaultDbPath); // says it is gone
        }
        m_databasePath = m_db->CurrentFilePath();
    } catch (const std::exception& e) {
        // A default database the engine refuses, or whose opening the user stopped, must not leave the
        // mail without any database: it starts with an empty one.
        reportDatabaseOpenFailure(e);
        try {
            // If the empty database also fails it is only reported; the new mail still starts and
            // newMail returns true.
            m_db->OpenDefaultDatabase({});
        } catch (const std::exception& again) {
            inform(text::ApplicationCaption, again.what());
        }
    }
    resetMail();
    note(MailAction::NewMail);
    // A new mail, like a text file opened as its body, starts with attachment allocation switched
    // off.
    m_settings.attachmentAllocationEnabled = 0;
    return true;
}

void MailSession::collectMailFields(const MailFields& fields) {
    // These are the window's field texts, copied in before a command reads m_mail; the modified
    // mark is not changed here.
    m_mail.senderAddress = fields.senderAddress;
    m_mail.senderName = fields.senderName;
    m_mail.recipient = fields.recipient;
    m_mail.subject = fields.subject;
    m_mail.textBody = fields.textBody;
}

bool MailSession::openProject(const fs::path& path) {
    const ProjectRecovery recovery =
        RecoverProjectRun(m_folders, DbConfigFor(m_folders, m_settings), path, codePage());
    if (!recovery.text.empty())
        inform(text::ApplicationCaption, recovery.text);
    mail::MailFileOpenResult opened;
    try {
        opened = mail::OpenMailFile(path, codePage(), app::MainPreviewFolder(m_folders), *m_db);
    } catch (const std::exception& e) {
        opened.ok = false;
        opened.message = app::LoadResString(text::FileCannotBeOpened);
        opened.detail = e.what();
    }
    if (!opened.ok) {
        inform(text::LoadCaption, opened.message);
        return false;
    }
    // The wizard preview is cleared only after a successful open; on failure the current mail
    // stays as it was.
    app::ClearWizardPreviewFolder(m_folders);
    m_mail = std::move(opened.document);
    m_htmlPagePath = m_mail.HasHtmlBody() ? app::MainPreviewFolder(m_folders) / HtmlPageName : fs::path();
    m_projectPath = path;
    ++m_mailNumber;
    note(MailAction::ProjectOpened);
    return true;
}

bool MailSession::save() {
    // A mail never saved has no path, so saving it goes through the save dialog.
    return m_projectPath.empty() ? saveAs() : saveTo(m_projectPath);
}

bool MailSession::saveAs() {
    const std::optional<fs::path> path = m_prompts.chooseSavePath();
    return path && saveTo(*path);
}

bool MailSession::saveTo(const fs::path& path) {
    mail::MailFileResult saved;
    try {
        saved = mail::SaveMailFile(path, m_mail, codePage(), app::MainPreviewFolder(m_folders), *m_db);
    } catch (const std::exception& e) {
        saved.ok = false;
        saved.message = e.what();
    }
    if (!saved.ok) {
        inform(text::SaveCaption, WithDetail(saved));
        return false;
    }
    // The path and the mark change only after a successful write, and the run journal is retired
    // last.
    m_projectPath = path;
    note(MailAction::ProjectSaved);
    retireRunJournal(path);
    return true;
}

void MailSession::retireRunJournal(const fs::path& path) {
    // The saved file now holds the results a run journal of it kept; a journal that cannot be retired
    // stays and is applied again at the next open, which changes nothing that is already there.
    try {
        // The existence check keeps a RunJournal from being created for a file that has none; the
        // retire result and its error text are not used.
        if (!transmit::RunJournal::exists(m_folders.state, path))
            return;
        transmit::RunJournal journal(m_folders.state, path);
        std::string error;
        (void)transmit::RetireRunJournal(journal, m_folders.state, m_db->WorkingPath(), error);
    } catch (const std::exception&) {
        // busy with a run still going, or unreadable: left for the next open
    }
}

bool MailSession::loadTemplate(const std::string& name) {
    const std::optional<fs::path> path = mail::TemplatePath(mail::TemplateFolder(m_folders.data), name);
    // A name with no template file returns false without a message.
    if (!path)
        return false;
    mail::LoadedTemplate loaded;
    try {
        loaded = mail::LoadTemplate(*path, codePage(), *m_db);
    } catch (const std::exception&) {
        return false; // a template that cannot be read shows nothing
    }
    if (!loaded.ok)
        return false;
    // The project path survives resetMail, so the template fills the current mail and a later save
    // still goes to the same file. The database stays, while attachments and the HTML body are
    // cleared.
    const fs::path project = m_projectPath;
    resetMail();
    m_projectPath = project;
    m_mail.senderAddress = loaded.document.senderAddress;
    m_mail.senderName = loaded.document.senderName;
    m_mail.recipient = loaded.document.recipient;
    m_mail.subject = loaded.document.subject;
    m_mail.textBody = loaded.document.textBody;
    m_mail.automaticTexts = loaded.document.automaticTexts;
    note(MailAction::TemplateLoaded);
    return true;
}

bool MailSession::saveAsTemplate(const fs::path& path) {
    mail::FieldCaptions captions;
    std::copy(m_db->Captions().begin(), m_db->Captions().end(), captions.begin());
    // Writing a template changes neither the project path nor the modified mark.
    const mail::MailFileResult written = mail::WriteTemplateFile(path, m_mail, captions, codePage());
    if (!written.ok)
        inform(text::ApplicationCaption, WithDetail(written));
    return written.ok;
}

void MailSession::deleteHtmlBody() {
    mail::DeleteHtmlBody(m_mail, m_folders, m_htmlPagePath);
    note(MailAction::HtmlBodyDeleted);
}

bool MailSession::prepareHtmlEdit() {
    // The wizard folder is emptied and then refilled from the main preview, so the HTML editor
    // starts from the current body.
    app::ClearWizardPreviewFolder(m_folders);
    return app::CopyMainPreviewToWizard(m_folders);
}

void MailSession::takeHtmlBody(const std::string& templateName, std::vector<std::string> files) {
    m_mail.htmlTemplate = templateName;
    m_mail.htmlFileList = std::move(files);
    // After an edit, the page is looked up in the main preview folder whatever the folder held
    // before.
    m_htmlPagePath = app::MainPreviewFolder(m_folders) / HtmlPageName;
    note(MailAction::HtmlTemplateChosen);
}

bool MailSession::openDatabaseFile(const std::filesystem::path& path) {
    try {
        // Whether a project is open is passed along, and a refusal returns false without a message
        // from here.
        if (!m_db->MayOpenDatabaseFile(path, !m_projectPath.empty()))
            return false;
        m_db->OpenPreparedDatabaseFile(m_prepareDatabase(path));
    } catch (const std::exception& e) {
        reportDatabaseOpenFailure(e);
        return false;
    }
    // The path is taken from the database rather than from path, so it names the file actually
    // opened.
    m_databasePath = m_db->CurrentFilePath();
    note(MailAction::DatabaseOpened);
    return true;
}

void MailSession::reportDatabaseOpenFailure(const std::exception& failure) {
    // A DbError of kind Stopped is not reported; any other exception, DbError or not, is shown.
    const auto* error = dynamic_cast<const db::DbError*>(&failure);
    if (!error || error->kind() != db::DbErrorKind::Stopped)
        inform(text::ApplicationCaption, failure.what());
}

bool MailSession::saveDatabaseAs(const std::filesystem::path& path) {
    try {
        m_db->DbSaveAs(path);
    } catch (const std::exception& e) {
        inform(text::ApplicationCaption, e.what());
        return false;
    }
    // Saving the database under a new name changes its path but not the mail's modified mark.
    m_databasePath = path;
    return true;
}

void MailSession::clearDatabase() {
    try {
        m_db->ClearDatabase();
    } catch (const std::exception& e) {
        inform(text::ClearDatabaseCaption, e.what());
        return;
    }
    // With the path cleared, toggleDefaultDatabase has no file to record.
    m_databasePath.clear();
    note(MailAction::DatabaseCleared);
}

void MailSession::addAttachments(const std::vector<std::string>& paths) {
    m_mail.attachments.insert(m_mail.attachments.end(), paths.begin(), paths.end());
    note(MailAction::AttachmentsChanged);
}

void MailSession::removeAttachments(std::vector<int> rows) {
    // Rows are sorted in descending order and deduplicated, so erasing one row never shifts a row
    // still to be erased. For example, {1,3,1} becomes {3,1}: row 3 goes first, then row 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    for (int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < m_mail.attachments.size()) {
            m_mail.attachments.erase(m_mail.attachments.begin() + row);
            removed = true;
        }
    // Rows out of range are skipped, and the mark is set only when something was removed.
    if (removed)
        note(MailAction::AttachmentsChanged);
}

bool MailSession::openTextFile(const fs::path& path) {
    mail::TextFileBody read = mail::ReadTextFileBody(path);
    if (!read.ok) {
        inform(text::ApplicationCaption, read.message);
        return false;
    }
    m_mail.textBody = std::move(read.body);
    m_settings.attachmentAllocationEnabled = 0;
    note(MailAction::TextFileOpened);
    return true;
}

void MailSession::selectCharset(int row) {
    // Rows outside the charset table are ignored, which keeps encode a valid row for codePage().
    if (row >= 0 && row < static_cast<int>(charset::CharsetTable().size()))
        m_settings.encode = row;
}

void MailSession::setProjectServer(const mail::ProjectServerSettings& server) {
    const mail::ProjectServerSettings& before = m_mail.projectServer;
    // Only these four fields count as a change. For example, a record that differs only in its
    // SMTP port is stored but leaves the mark as it was.
    const bool kept = server.smtpServer == before.smtpServer && server.popServer == before.popServer &&
                      server.userId == before.userId && server.password == before.password;
    m_mail.projectServer = server;
    if (!kept)
        note(MailAction::ServerSettingsChanged);
}

void MailSession::setTimer(const mail::TimerSettings& timer) {
    m_mail.timer = timer;
    note(MailAction::TimerSet);
}

void MailSession::toggleDefaultDatabase() {
    const settings::DefaultDatabaseToggle toggled =
        settings::ToggleDefaultDatabase(m_defaultDatabaseChecked, m_databasePath, m_folders.settingsFile());
    m_defaultDatabaseChecked = toggled.checked;
    // The next "New" opens what the file now names; SaveSettings never writes this key.
    if (toggled.written)
        m_settings.defaultDbPath = toggled.checked ? m_databasePath.string() : std::string();
    if (!toggled.message.empty())
        inform(text::ApplicationCaption, toggled.message);
}

bool MailSession::close(const std::string& mainFormPlacement) {
    if (!querySaveMail())
        return false;
    // A settings write failure is reported, but closing goes on.
    if (std::error_code error = settings::SaveSettings(m_folders.settingsFile(), m_settings))
        inform(text::ApplicationCaption, "The settings could not be saved: " + error.message());
    if (!mainFormPlacement.empty()) {
        // The file is reloaded after SaveSettings, so writing the placement keeps the settings
        // just saved.
        settings::CIniFile ini(m_folders.settingsFile());
        ini.Load();
        // A file read only in part is not written back: the lines after the stop would be lost.
        if (ini.StoppedEarly() || !ini.SetText("WINDOW", MainFormName, mainFormPlacement) || !ini.Save())
            inform(text::ApplicationCaption, "The window's placement could not be saved.");
    }
    // Once past the save question, close always cleans up and returns true, and failures to remove
    // the HTML page are ignored.
    m_db->DbDisconnect(true);
    app::ClearMainPreviewFolder(m_folders);
    app::ClearWizardPreviewFolder(m_folders);
    std::error_code ignored;
    if (!m_htmlPagePath.empty())
        fs::remove(m_htmlPagePath, ignored);
    m_htmlPagePath.clear();
    return true;
}

} // namespace corvane::session

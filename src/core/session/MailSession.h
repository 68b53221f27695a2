#pragma once
// The mail the main window edits, with everything around it: the project file it came from, the recipient
// database, the settings, the "modified" mark and the commands that start, open, save and close a mail.

#include "app/Folders.h"
#include "db/TDbData.h"
#include "mail/BodyText.h"
#include "mail/MailDocument.h"
#include "session/MailAction.h"
#include "session/SessionPrompts.h"
#include "settings/Settings.h"
#include "transmit/SendRequest.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::session {

/// The texts of the window's four header fields and its text body.
struct MailFields {
    std::string senderAddress;
    std::string senderName;
    std::string recipient;
    std::string subject;
    std::string textBody;
    bool operator==(const MailFields&) const = default;
};

/// One editing session of the main window. Owns the mail, the settings (loaded from the data folder) and
/// the recipient database; asks the user through `prompts`, which must outlive it. The window shows what
/// the session holds after each command; the session never touches a widget.
class MailSession {
public:
    /// Loads the settings of `folders` and makes the work folders; the mail's sender is the settings' "From"
    /// and "Name". No database is attached until newMail.
    MailSession(app::Folders folders, SessionPrompts& prompts, db::DbObserver* observer = nullptr);
    /// Detaches the working database and deletes its working file.
    ~MailSession();
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    // ---- what the window shows ----
    [[nodiscard]] const mail::MailDocument& mail() const { return m_mail; }
    [[nodiscard]] MailFields fields() const;
    [[nodiscard]] const std::filesystem::path& projectPath() const { return m_projectPath; }
    /// The page the HTML tab shows; empty: a blank page.
    [[nodiscard]] const std::filesystem::path& htmlPagePath() const { return m_htmlPagePath; }
    /// The user's database file last opened; empty when the working database has none.
    [[nodiscard]] const std::filesystem::path& databasePath() const { return m_databasePath; }
    [[nodiscard]] bool modified() const { return m_modified; }
    /// Changes whenever another mail takes the place of the one edited (new, opened, template loaded):
    /// what the window remembers for "this mail" is kept with it.
    [[nodiscard]] unsigned mailNumber() const { return m_mailNumber; }
    /// The check mark of "Set Current Database as default".
    [[nodiscard]] bool defaultDatabaseChecked() const { return m_defaultDatabaseChecked; }
    /// "<project file name or Untitled> - Corvane".
    [[nodiscard]] std::string title() const;
    /// The first pane of the status bar.
    [[nodiscard]] std::string statusText();
    /// The 24 field captions (the 20 database fields, "Date", "Text 1" to "Text 3").
    [[nodiscard]] std::vector<std::string> fieldCaptions() const;
    /// The Windows code page of the selected mail character set.
    [[nodiscard]] int codePage() const;
    [[nodiscard]] settings::Settings& settings() { return m_settings; }
    [[nodiscard]] const app::Folders& folders() const { return m_folders; }
    [[nodiscard]] db::TDbData& database() { return *m_db; }
    /// The three automatic texts of the mail, for their editor.
    [[nodiscard]] mail::AutomaticTexts& automaticTexts() { return m_mail.automaticTexts; }

    /// The request for sending the mail as it stands (collect the window's fields first): the effective
    /// server, the run's settings, the captions, the mail's files in the main preview folder, the log file,
    /// and the body as it goes out (mail::PrepareBodyText: wrapped while Auto-Wrap is on, otherwise the
    /// editor's displayed lines while the "length" setting is on).
    [[nodiscard]] transmit::SendRequest makeSendRequest();

    /// Auto-Wrap of the body: off when the program starts, kept while it runs (not with the mail).
    [[nodiscard]] const mail::AutoWrap& autoWrap() const { return m_autoWrap; }
    void setAutoWrap(const mail::AutoWrap& wrap) { m_autoWrap = wrap; }
    /// The lines of the body as the window displays them (a line broken by the window's width counts as
    /// a line of its own), for the "length" setting. Without it the body goes out as stored.
    using DisplayedLines = std::function<std::vector<std::string>()>;
    void setDisplayedLines(DisplayedLines lines) { m_displayedLines = std::move(lines); }

    /// Applies the "modified" rule of an action (MailAction.h).
    void note(MailAction action);

    // ---- commands ----
    /// When the mail is modified: asks whether to save it. Yes saves (Save As when it has no file yet) and
    /// continues only when that succeeded; No continues; Cancel stops. True: the caller may go on.
    bool querySaveMail();
    /// Empties the subject, body, attachments and HTML body (both preview folders) and forgets the project
    /// file; the recipient becomes the default recipient field's tag. Sender address and name stay.
    void resetMail();
    /// "New": querySaveMail, then a fresh mail on the default database (or an empty one). False when the
    /// user cancelled.
    bool newMail();
    /// Takes the window's header fields and body into the mail.
    void collectMailFields(const MailFields& fields);
    /// Opens a project (or template or older mail) file: first applies what an interrupted send run left
    /// for it, then reads it. A file that cannot be read is reported (text 146, caption 140) and the mail
    /// stays as it was. No save question: the caller asks first where the command does.
    bool openProject(const std::filesystem::path& path);
    /// "Save...": to the project file, or "Save As..." when there is none. True when saved.
    bool save();
    /// "Save As...": asks for the file, then saves. True when saved.
    bool saveAs();
    /// Saves the mail with its database to `path`; it becomes the project file. Failures are reported.
    bool saveTo(const std::filesystem::path& path);
    /// Loads the template `name` of the template folder: a new mail with its texts and automatic texts,
    /// its captions applied to the database; the project file stays. False (nothing changed, nothing
    /// shown) when it cannot be read.
    bool loadTemplate(const std::string& name);
    /// Writes the mail as a template to `path`; failures are reported.
    bool saveAsTemplate(const std::filesystem::path& path);
    /// "Delete HTML Template..." answered Yes.
    void deleteHtmlBody();
    /// Before the form editor edits the mail's HTML body: the working folder is emptied (a cancelled run
    /// may have left files there) and holds a copy of the body's files. False when a file was not copied.
    bool prepareHtmlEdit();
    /// The form editor finished: the main preview folder holds the body's `files`, and the mail's HTML
    /// body is the template `templateName`; the HTML tab shows its page.
    void takeHtmlBody(const std::string& templateName, std::vector<std::string> files);
    /// "Open DataBase File" of the database editor: `path` replaces the mail's database (asking first when
    /// the mail has a project file). False when it was not opened; a file that is no database is reported
    /// and the database open before stays.
    bool openDatabaseFile(const std::filesystem::path& path);
    /// Prepares a user's database file for opening (db::TDbData::PrepareDatabaseFile) and raises what that
    /// raises; DbErrorKind::Stopped when the user stopped it.
    using DatabasePreparer = std::function<db::PreparedFile(const std::filesystem::path& path)>;
    /// How user database files are prepared, by "Open DataBase File" and by a new mail's default database:
    /// at once by default; a window prepares them on a worker with progress and Cancel.
    void setDatabasePreparer(DatabasePreparer preparer) { m_prepareDatabase = std::move(preparer); }
    /// "Save DataBase File": writes the database to `path`, which becomes the mail's database file.
    /// Failures are reported (false).
    bool saveDatabaseAs(const std::filesystem::path& path);
    /// "Clear DataBase" answered Yes: every record deleted, the database file forgotten.
    void clearDatabase();
    /// Appends files to the attachments (the same file twice is listed twice).
    void addAttachments(const std::vector<std::string>& paths);
    /// Removes the attachments at `rows` (indexes into the list; one entry per row).
    void removeAttachments(std::vector<int> rows);
    /// "Open Text file...": the file replaces the text body; per-record attachments are switched off.
    /// A file that cannot be read is reported and changes nothing.
    bool openTextFile(const std::filesystem::path& path);
    /// "Character Encoding": row `row` of the charset table becomes the mail character set.
    void selectCharset(int row);
    /// "Server Settings..." ended with OK: `server` becomes the project's server record.
    /// The mail counts as changed when a text the project file keeps changed.
    void setProjectServer(const mail::ProjectServerSettings& server);
    /// "Set Timer..." accepted: the mail keeps `timer` and counts as modified.
    void setTimer(const mail::TimerSettings& timer);
    /// "Set Current Database as default": toggles the setting and reports what it did.
    void toggleDefaultDatabase();
    /// The close: querySaveMail, then the settings written back (with `mainFormPlacement` under
    /// WINDOW/"MainForm" when not empty), the working database detached and deleted, both preview
    /// folders emptied and the HTML page file deleted. False when the user cancelled (nothing written).
    bool close(const std::string& mainFormPlacement);

private:
    /// Tells the user why a database file was not opened; nothing when they stopped it themselves.
    void reportDatabaseOpenFailure(const std::exception& failure);
    void inform(int captionId, const std::string& text);
    /// After a save to `path`: retires the run journal of that file, whose results the file now holds.
    void retireRunJournal(const std::filesystem::path& path);

    app::Folders m_folders;
    SessionPrompts& m_prompts;
    settings::Settings m_settings;
    std::unique_ptr<db::TDbData> m_db;
    mail::MailDocument m_mail;
    std::filesystem::path m_projectPath;
    std::filesystem::path m_htmlPagePath;
    std::filesystem::path m_databasePath;
    bool m_modified = false;
    unsigned m_mailNumber = 0;
    bool m_defaultDatabaseChecked = false;
    DatabasePreparer m_prepareDatabase;
    mail::AutoWrap m_autoWrap;
    DisplayedLines m_displayedLines;
};

} // namespace corvane::session

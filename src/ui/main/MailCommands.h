#pragma once
// The main window's commands on files, templates, attachments, the database, printing and help: each asks
// what it needs, lets the mail session do the work and has the window show the result.

#include "mailbox/MailboxCheck.h"
#include "session/MailSession.h"

#include <QObject>
#include <QPrinter>
#include <QStringList>

#include <functional>

class QWidget;

namespace corvane::ui {

class MailPanel;

/// What the window shows anew after a command.
enum class MailView {
    Title,       ///< the title and its modified mark
    Attachments, ///< the attachment list, the status bar and the title
    Everything,  ///< every field, the lists, the HTML page, the checks, the status bar and the title
};

/// Runs the commands for the window `window`; `show` has the window show what changed.
class MailCommands : public QObject {
    Q_OBJECT
public:
    MailCommands(QWidget* window, session::MailSession& session, MailPanel& panel,
                 std::function<void(MailView)> show);

    /// Takes the window's header fields and body into the mail.
    void collectFields();
    /// Opens a project file without the save question; false when it cannot be read.
    bool openProject(const QString& path);
    /// Appends files to the attachments (the "Add attachment..." dialog and dropped files).
    void addAttachments(const QStringList& paths);

    void open();
    void save(bool askPath);
    void openTextFile();
    void selectTemplate();
    void saveAsTemplate();
    void deleteHtmlTemplate();
    void addAttachment();
    void deleteAttachment();
    void clearDatabase();
    /// "Edit DataBase...": the database editor, modal; its normal end marks the mail modified.
    void editDatabase();
    /// "Import DataBase...": the import windows; a normal end marks the mail modified and, when asked,
    /// opens the database editor.
    void importDatabase();
    /// "Export DataBase...".
    void exportDatabase();
    /// "Delete data using file...": the field, the file and its column, then the database editor deletes
    /// the matching records as it opens.
    void deleteDataUsingFile();
    /// "Edit Field Name...": the field-name dialog of the database editor.
    void editFieldName();
    /// "Check for Returned Emails..." and "Check for Unsubscribe Emails...".
    void checkMailbox(mailbox::CheckKind kind);
    void editAutomaticText(int index);
    void allocation();
    /// "Set Timer...": the timer settings dialog; OK stores them in the mail.
    void setTimer();
    void pageSetting();
    void print();
    void manual();
    void openLogFile();
    void about();

private:
    QWidget* m_window;
    session::MailSession& m_session;
    MailPanel& m_panel;
    std::function<void(MailView)> m_show;
    QPrinter m_printer; ///< chosen in "Page Setting..." and used by every later print
};

} // namespace corvane::ui

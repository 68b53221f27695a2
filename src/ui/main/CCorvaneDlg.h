#pragma once
// The main window: the mail being composed, its commands in menus, toolbar and buttons, the field window
// beside it. The mail session (core) holds the mail and decides; this window shows and asks.

#include "main/MailCommands.h"
#include "main/MainWindowPrompts.h"
#include "session/MailSession.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;

namespace corvane::ui {
class MailPanel;
class MainMenus;
class d_FieldShow;
class SendCommands;
class TextToolCommands;
class d_log;
} // namespace corvane::ui

/// The main window of the program. Uses the folders of the process (app::folders(); resolved from the
/// environment when the start-up has not set them).
class CCorvaneDlg : public QMainWindow {
    Q_OBJECT
public:
    explicit CCorvaneDlg(QWidget* parent = nullptr);
    ~CCorvaneDlg() override;

    /// Opens the project file named on the command line (no save question). False when it cannot be read.
    bool openProjectFile(const QString& path);
    /// "New": asks to save a modified mail, then starts a new mail on the default database.
    void newMail();
    /// Initial Setup of the standard server (the first start without SMTP settings).
    void initialSetup();
    /// The settings the window writes back when it closes.
    [[nodiscard]] corvane::settings::Settings& settings() { return m_session->settings(); }
    /// The mail session (for tests: the database the run wrote into).
    [[nodiscard]] corvane::session::MailSession& session() { return *m_session; }
    /// Send and Test (for tests: the run going and its progress window).
    [[nodiscard]] corvane::ui::SendCommands& sendCommands() { return *m_send; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectCommands();
    void connectEditCommands();
    void connectFieldWindow();
    void connectTextTools();
    /// Shows everything the session holds: fields, attachments, HTML page, title, status, checks.
    void showMail(corvane::ui::MailView view);
    void showTitle();
    void updateStatusBar();
    /// The check mark of "Character Encoding" and the status bar's charset: the one the mail goes out in.
    void showCharset();
    void updateHtmlCommands();
    void updateEditCommands();
    void insertTag(const QString& tag);
    void restorePlacement();
    [[nodiscard]] std::string placementValue() const;

    /// "User Preferences...": after OK the log window, the toolbar, the Auto-Wrap entry and the body's
    /// font follow the settings at once.
    void userPreferences();
    /// What the settings show in this window: the toolbar, the "Auto-Wrap..." entry of the Tools menu and
    /// the text body's font (at start and after the preferences).
    void applyViewSettings();
    void displayFieldWindow(bool shown);
    /// Moves the field window beside the main window on its screen.
    void placeFieldWindow();

    corvane::ui::MainWindowPrompts m_prompts{this};
    std::unique_ptr<corvane::session::MailSession> m_session;
    corvane::ui::MailPanel* m_panel = nullptr;
    corvane::ui::MainMenus* m_menus = nullptr;
    corvane::ui::MailCommands* m_commands = nullptr;
    corvane::ui::SendCommands* m_send = nullptr;
    corvane::ui::TextToolCommands* m_tools = nullptr;
    corvane::ui::d_log* m_log = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_charsetStatus = nullptr;
    QPointer<corvane::ui::d_FieldShow> m_fieldWindow;
    QPointer<QWidget> m_lastTextControl; ///< where a merge tag from the field window goes
    bool m_firstShow = true;
    bool m_closed = false;
};

#pragma once
// "User Preferences": the pages General, Text and Mail and the page "Sending and
// signing" of the settings this program added.

#include "settings/PreferencesForm.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QTabWidget;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

class d_UMail;
class d_UPFont;
class d_UPGeneral;
class d_UPSending;

/// Edits `settings` in memory (they reach the file when the main window closes), except the keys the
/// "Sending and signing" page and the unsubscribe mailbox dialog write to `settingsFile` themselves. OK
/// takes every page over or nothing: it refuses "Save separate log files" without a location (string
/// 706) and what the Sending page's check refuses, and says when bold or italic was dropped from the
/// font (string 476). Cancel and Escape take nothing over (the mailbox dialog behind "Server" has stored
/// its own OK already).
class d_UserPreferences : public QDialog {
    Q_OBJECT
public:
    /// `captions`: the captions of the 20 database fields; `logFile`: the connection log of the mailbox
    /// dialog's connection test.
    d_UserPreferences(settings::Settings& settings, const std::vector<std::string>& captions,
                      std::filesystem::path settingsFile, std::filesystem::path logFile,
                      QWidget* parent = nullptr);

    void accept() override;

    /// Opens the dialog over `session`'s settings; true when it ended with OK.
    static bool edit(QWidget* parent, session::MailSession& session);

private:
    settings::Settings& m_settings;
    std::filesystem::path m_settingsFile;
    std::vector<settings::DateFormatChoice> m_dates;
    QTabWidget* m_tabs;
    d_UPGeneral* m_general;
    d_UPFont* m_text;
    d_UMail* m_mail;
    d_UPSending* m_sending;
};

} // namespace corvane::ui

#pragma once
// The Server Settings dialog: the standard server, the project's server and the list of saved servers.

#include "mail/ProjectServerSettings.h"
#include "servers/ServerSettingsForm.h"
#include "settings/Settings.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace corvane::ui {

class SecretField;

/// Edits the standard server of `settings` and the project record `project` (both owned by the caller and
/// changed only by OK, which also writes the settings file) and the server list of `settingsFile` (saved
/// by OK and by the close box, not by Cancel). "Automatic" and "Test Connection" run their trials on a
/// worker and write to `logFile`.
class d_ServerSettings : public QDialog {
    Q_OBJECT
public:
    d_ServerSettings(settings::Settings& settings, mail::ProjectServerSettings& project,
                     std::filesystem::path settingsFile, std::filesystem::path logFile,
                     QWidget* parent = nullptr);

    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildStandardGroup();
    QWidget* buildProjectGroup();
    QWidget* buildList();
    /// The fields into the form before a command, and the form back into the fields after it.
    void gather();
    void showForm();
    void fillList();
    [[nodiscard]] int selectedEntry() const;
    /// Runs `command` on the form between gather() and showForm().
    template <typename Command> void onForm(Command command);
    void add(bool project);
    void advanced();
    void automatic();
    void testConnection();
    /// "POP Server Settings": the POP3 mailbox of the standard entry.
    void popServer();
    void saveList();

    settings::Settings& m_settings;
    mail::ProjectServerSettings& m_project;
    std::filesystem::path m_settingsFile;
    std::filesystem::path m_logFile;
    servers::ServerSettingsForm m_form;
    bool m_popAllowUntrusted = false;

    QLineEdit* m_from = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_smtpServer = nullptr;
    QLineEdit* m_replyTo = nullptr;
    QLineEdit* m_smtpUser = nullptr;
    SecretField* m_smtpPassword = nullptr;
    QCheckBox* m_allowUntrusted = nullptr;
    QLineEdit* m_projectSmtp = nullptr;
    QLineEdit* m_projectPop = nullptr;
    QLineEdit* m_projectUser = nullptr;
    SecretField* m_projectPassword = nullptr;
    QTreeWidget* m_list = nullptr;
};

} // namespace corvane::ui

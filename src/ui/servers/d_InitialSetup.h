#pragma once
// Initial Setup: the first start without a sender and an SMTP server asks for them and finds the way to
// connect to the server.

#include "detect/InitialSetupForm.h"
#include "settings/Settings.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace corvane::ui {

class SecretField;

/// Asks for sender address, name, SMTP server and port, whether the server needs a login and then user ID
/// and password, and runs the automatic set-up on "Connect". When the user agrees to save the found
/// settings they go into the standard server of `settings` (owned by the caller) and the settings file,
/// and the dialog closes with OK. Cancel keeps the fields in the settings file for the next opening.
class d_InitialSetup : public QDialog {
    Q_OBJECT
public:
    d_InitialSetup(settings::Settings& settings, std::filesystem::path settingsFile,
                   std::filesystem::path logFile, QWidget* parent = nullptr);

    /// Cancel, Escape and the close box: the fields are kept for the next opening.
    void reject() override;

private:
    void connectToServer();
    void showFields(const detect::InitialSetupFields& fields);
    [[nodiscard]] detect::InitialSetupFields fields() const;
    void showLoginChoice();

    settings::Settings& m_settings;
    std::filesystem::path m_settingsFile;
    std::filesystem::path m_logFile;
    QLineEdit* m_from;
    QLineEdit* m_name;
    QLineEdit* m_smtpServer;
    QSpinBox* m_port;
    QCheckBox* m_needsLogin;
    QLineEdit* m_userId;
    SecretField* m_password;
    QCheckBox* m_allowUntrusted;
};

} // namespace corvane::ui

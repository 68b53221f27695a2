#pragma once
// Initial Setup: the first start without SMTP settings asks for the sender and the SMTP server and finds
// the way to connect to it.

#include "settings/Settings.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QLineEdit;

namespace corvane::ui {

class SecretField;

/// Asks for sender address, name, SMTP server, user ID and password (all required) and runs the automatic
/// set-up on "Connect". When the user agrees to save the found settings they go into the standard server
/// of `settings` (owned by the caller) and the settings file, and the dialog closes with OK.
class d_InitialSetup : public QDialog {
    Q_OBJECT
public:
    d_InitialSetup(settings::Settings& settings, std::filesystem::path settingsFile,
                   std::filesystem::path logFile, QWidget* parent = nullptr);

private:
    void connectToServer();

    settings::Settings& m_settings;
    std::filesystem::path m_settingsFile;
    std::filesystem::path m_logFile;
    QLineEdit* m_from;
    QLineEdit* m_name;
    QLineEdit* m_smtpServer;
    QLineEdit* m_userId;
    SecretField* m_password;
    QCheckBox* m_allowUntrusted;
};

} // namespace corvane::ui

#pragma once
// The Advanced SMTP Server Settings dialog: port, encryption and authentication of the standard server.

#include "servers/AdvancedSettingsForm.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace corvane::ui {

class SecretField;

/// Edits the Server Settings dialog's working values and its SMTP user and password (all owned by the
/// caller, who must keep them while the dialog is open). OK checks the form (servers::CheckAdvancedForm)
/// and writes them; Cancel writes nothing.
class d_AdvSettings : public QDialog {
    Q_OBJECT
public:
    d_AdvSettings(servers::AdvancedValues& working, std::string& userName, std::string& password,
                  QWidget* parent = nullptr);

    void accept() override;

private:
    [[nodiscard]] servers::AdvancedForm form() const;
    void enableControls();

    servers::AdvancedValues& m_working;
    std::string& m_userName;
    std::string& m_password;
    QLineEdit* m_port;
    QComboBox* m_connection;
    QCheckBox* m_authRequired;
    QRadioButton* m_popBeforeSmtp;
    QComboBox* m_method;
    QLineEdit* m_user;
    SecretField* m_secret;
    QWidget* m_groupBox = nullptr;
};

} // namespace corvane::ui

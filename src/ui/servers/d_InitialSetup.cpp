#include "servers/d_InitialSetup.h"

#include "common/MessageBox.h"
#include "common/UiText.h"
#include "detect/SmtpDetect.h"
#include "servers/EffectiveServerSettings.h"
#include "servers/FormRows.h"
#include "servers/SecretField.h"
#include "servers/ServerTrials.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_InitialSetup::d_InitialSetup(settings::Settings& settings, std::filesystem::path settingsFile,
                               std::filesystem::path logFile, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_settingsFile(std::move(settingsFile)),
      m_logFile(std::move(logFile)) {
    setObjectName("d_InitialSetup");
    setWindowTitle("Initial Setup");
    constexpr int MinimumWidth = 460;
    auto* form = new QFormLayout;
    const SenderRows sender = AddSenderRows(form, this);
    m_from = sender.from;
    m_name = sender.name;
    m_smtpServer = sender.smtpServer;
    m_userId = AddFormRow(form, "SMTP Server &User ID", new QLineEdit(this), "userId");
    m_password = AddFormRow(form, "SMTP Server &Password", new SecretField(this), "password");
    m_allowUntrusted = UntrustedCertCheckBox(this, settings.smtpAllowUntrustedCert);

    const servers::ServerEntry entry = servers::StandardServerEntry(settings);
    m_from->setText(ToQ(entry.from));
    m_name->setText(ToQ(entry.name));
    m_smtpServer->setText(ToQ(entry.smtpServer));
    m_userId->setText(ToQ(entry.userId));
    m_password->setSecret(entry.password);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connectButton = buttons->addButton("&Connect", QDialogButtonBox::AcceptRole);
    connectButton->setObjectName("connectButton");
    connectButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &d_InitialSetup::connectToServer);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_allowUntrusted);
    layout->addWidget(buttons);
    setMinimumWidth(MinimumWidth); // room for a whole address and server name
}

void d_InitialSetup::connectToServer() {
    const detect::InitialSetupFields fields{FromQ(m_from->text()), FromQ(m_name->text()),
                                            FromQ(m_smtpServer->text()), FromQ(m_userId->text()),
                                            m_password->secret()};
    if (const auto problem = detect::CheckInitialSetup(fields)) {
        using Field = detect::SetupFieldProblem::Field;
        MessageBox::warn(this, kNotificationCaption, problem->message);
        QWidget* const focus = problem->field == Field::From         ? static_cast<QWidget*>(m_from)
                               : problem->field == Field::Name       ? static_cast<QWidget*>(m_name)
                               : problem->field == Field::SmtpServer ? static_cast<QWidget*>(m_smtpServer)
                               : problem->field == Field::UserId     ? static_cast<QWidget*>(m_userId)
                                                                     : static_cast<QWidget*>(m_password);
        focus->setFocus();
        return;
    }
    const bool allowUntrusted = m_allowUntrusted->isChecked();
    RunDetection(this, allowUntrusted, fields.smtpServer, fields.userId, fields.password, m_logFile,
                 [this, fields, allowUntrusted](const detect::DetectionResult& found) {
                     servers::ServerEntry entry = servers::StandardServerEntry(m_settings);
                     detect::ApplyInitialSetup(entry, found, fields);
                     servers::SetStandardServerEntry(m_settings, entry);
                     m_settings.smtpAllowUntrustedCert = allowUntrusted;
                     if (settings::SaveSettings(m_settingsFile, m_settings))
                         MessageBox::warn(this, windowTitle(),
                                          "The settings file could not be written completely.");
                     accept();
                 });
}

} // namespace corvane::ui

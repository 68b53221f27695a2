/*
 * Collects the first sender and SMTP server, then finds a working way to connect to it. The
 * constructor fills the widgets from detect::InitialSetupStart. Connect checks the typed fields
 * and runs RunDetection over the rows built from them. Once the user agrees to save, it merges the
 * result into the standard server entry, saves the settings file, drops the kept fields and closes
 * with OK. Cancel instead keeps the typed fields through detect::KeepInitialSetupFields.
 */
#include "servers/d_InitialSetup.h"

#include "common/MessageBox.h"
#include "common/UiText.h"
#include "servers/EffectiveServerSettings.h"
#include "servers/FormRows.h"
#include "servers/SecretField.h"
#include "servers/ServerTrials.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
// The highest TCP port; the spin box runs from 0, shown as Automatic, up to this value.
constexpr int HighestPort = 65535;
}

d_InitialSetup::d_InitialSetup(settings::Settings& settings, std::filesystem::path settingsFile,
                               std::filesystem::path logFile, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_settingsFile(std::move(settingsFile)),
      m_logFile(std::move(logFile)) {
    setObjectName("d_InitialSetup");
    setWindowTitle(tr("Initial Setup"));
    constexpr int MinimumWidth = 460;
    auto* form = new QFormLayout;
    const SenderRows sender = AddSenderRows(form, this);
    m_from = sender.from;
    m_name = sender.name;
    m_smtpServer = sender.smtpServer;
    m_port = new QSpinBox(this);
    m_port->setRange(0, HighestPort);
    m_port->setSpecialValueText(tr("Automatic")); // 0: the usual ports 587, 465 and 25
    AddLabelledRow(form, tr("P&ort"), m_port, "port");
    m_needsLogin = new QCheckBox(tr("Server needs a &login"), this);
    m_needsLogin->setObjectName("needsLogin");
    m_needsLogin->setAccessibleName(tr("Server needs a login"));
    form->addRow(m_needsLogin);
    m_userId = AddFormRow(form, tr("SMTP Server &User ID"), new QLineEdit(this), "userId");
    m_password = AddFormRow(form, tr("SMTP Server &Password"), new SecretField(this), "password");
    // Starts from the stored setting; showFields below sets it again from the start fields.
    m_allowUntrusted = UntrustedCertCheckBox(this, settings.smtpAllowUntrustedCert);
    connect(m_needsLogin, &QCheckBox::toggled, this, &d_InitialSetup::showLoginChoice);
    showFields(detect::InitialSetupStart(m_settingsFile, settings));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connectButton = buttons->addButton(tr("&Connect"), QDialogButtonBox::AcceptRole);
    connectButton->setObjectName("connectButton");
    connectButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // Connect does not close the dialog; only the save callback in connectToServer calls accept().
    connect(buttons, &QDialogButtonBox::accepted, this, &d_InitialSetup::connectToServer);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_allowUntrusted);
    layout->addWidget(buttons);
    setMinimumWidth(MinimumWidth); // room for a whole address and server name
}

void d_InitialSetup::showFields(const detect::InitialSetupFields& fields) {
    m_from->setText(ToQ(fields.from));
    m_name->setText(ToQ(fields.name));
    m_smtpServer->setText(ToQ(fields.smtpServer));
    m_port->setValue(fields.port);
    m_needsLogin->setChecked(fields.needsLogin);
    m_userId->setText(ToQ(fields.userId));
    m_password->setSecret(fields.password);
    m_allowUntrusted->setChecked(fields.allowUntrustedCert);
    showLoginChoice();
}

detect::InitialSetupFields d_InitialSetup::fields() const {
    // Filled by position, so this order must follow the struct's member order; port and the two
    // flags are set afterwards.
    detect::InitialSetupFields fields{FromQ(m_from->text()), FromQ(m_name->text()),
                                      FromQ(m_smtpServer->text()), FromQ(m_userId->text()),
                                      m_password->secret()};
    fields.port = m_port->value();
    fields.needsLogin = m_needsLogin->isChecked();
    fields.allowUntrustedCert = m_allowUntrusted->isChecked();
    return fields;
}

void d_InitialSetup::showLoginChoice() {
    // Unchecking only disables the fields; their text stays and fields() still returns it.
    m_userId->setEnabled(m_needsLogin->isChecked());
    m_password->setEnabled(m_needsLogin->isChecked());
}

void d_InitialSetup::reject() {
    // A true result means the fields could not be kept; the warning does not stop the dialog from
    // closing.
    if (detect::KeepInitialSetupFields(m_settingsFile, fields()))
        MessageBox::warn(this, windowTitle(), tr("What you typed could not be kept for the next start."));
    QDialog::reject();
}

void d_InitialSetup::connectToServer() {
    const detect::InitialSetupFields typed = fields();
    if (const auto problem = detect::CheckInitialSetup(typed)) {
        using Field = detect::SetupFieldProblem::Field;
        // Field problems use the shared Notification caption, not the window title.
        MessageBox::warn(this, kNotificationCaption, problem->message);
        QWidget* const focus = problem->field == Field::From         ? static_cast<QWidget*>(m_from)
                               : problem->field == Field::Name       ? static_cast<QWidget*>(m_name)
                               : problem->field == Field::SmtpServer ? static_cast<QWidget*>(m_smtpServer)
                               : problem->field == Field::UserId     ? static_cast<QWidget*>(m_userId)
                                                                     : static_cast<QWidget*>(m_password);
        focus->setFocus();
        return;
    }
    // Without a login the detection gets empty credentials, even if the disabled fields still hold
    // text.
    const std::string user = typed.needsLogin ? typed.userId : std::string();
    const std::string password = typed.needsLogin ? typed.password : std::string();
    // Returns at once. The callback runs only when the user answers Yes to saving what was found,
    // and it takes typed by value because this method has returned by then.
    RunDetection(this, typed.allowUntrustedCert, typed.smtpServer, user, password, m_logFile,
                 detect::InitialSetupRows(typed), [this, typed](const detect::DetectionResult& found) {
                     // Works on a copy of the standard entry, changed by detect::ApplyInitialSetup
                     // with the found result and the typed fields, then written back.
                     servers::ServerEntry entry = servers::StandardServerEntry(m_settings);
                     detect::ApplyInitialSetup(entry, found, typed);
                     servers::SetStandardServerEntry(m_settings, entry);
                     m_settings.smtpAllowUntrustedCert = typed.allowUntrustedCert;
                     // The || short-circuits: when saving fails, the kept fields are not dropped.
                     // Either failure gives a single warning, and the dialog is accepted in both
                     // cases.
                     if (settings::SaveSettings(m_settingsFile, m_settings) ||
                         detect::DropInitialSetupFields(m_settingsFile))
                         MessageBox::warn(this, windowTitle(),
                                          tr("The settings file could not be written completely."));
                     accept();
                 });
}

} // namespace corvane::ui

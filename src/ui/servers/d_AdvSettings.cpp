/*
 * Edits the standard server's port, encryption and authentication through a form whose rules live
 * in the servers form functions. The constructor fills the widgets from servers::AdvancedFormFrom
 * over the caller's working values, user and password. form() reads the widgets back into an
 * AdvancedForm, which enableControls passes to AdvancedEnablingOf and accept passes to
 * CheckAdvancedForm. Only a form that passes the check reaches StoreAdvancedForm, which writes
 * through the references held to the caller's values.
 */
#include "servers/d_AdvSettings.h"

#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "servers/FormRows.h"
#include "servers/SecretField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_AdvSettings::d_AdvSettings(servers::AdvancedValues& working, std::string& userName, std::string& password,
                             QWidget* parent)
    : QDialog(parent), m_working(working), m_userName(userName), m_password(password) {
    setObjectName("d_AdvSettings");
    setWindowTitle("Advanced SMTP Server Settings");

    m_port = new QLineEdit(this);
    m_connection = new QComboBox(this);
    m_connection->addItems({"None", "SSL/TLS", "STARTTLS"});
    auto* server = new QFormLayout;
    AddLabelledRow(server, "Outgoing server (SMTP) &port:", m_port, "smtpPort");
    AddLabelledRow(server, "Use the following type of &encrypted connection:", m_connection,
                   "connectionType");

    m_authRequired = new QCheckBox("SMTP server &requires authentication", this);
    m_authRequired->setObjectName("authRequired");
    auto* group = new QGroupBox(this);
    group->setObjectName("authGroup");
    m_method = new QComboBox(group);
    m_method->addItems({"Password", "Cram-Md5"});
    m_user = new QLineEdit(group);
    m_secret = new SecretField(group);
    auto* passwordRadio = new QRadioButton("Log on &using", group); // the default choice of the group
    passwordRadio->setObjectName("logOnUsing");
    passwordRadio->setChecked(true);
    m_popBeforeSmtp = new QRadioButton("Init POP3 session before SMTP", group);
    m_popBeforeSmtp->setObjectName("popBeforeSmtp");
    m_popBeforeSmtp->hide(); // kept for stored settings that use it, not offered
    // Both radios share the group box and are auto-exclusive, so checking popBeforeSmtp below
    // unchecks this one; with both hidden, only the stored choice remains.
    passwordRadio->hide();
    auto* auth = new QFormLayout(group);
    AddLabelledRow(auth, "Authentication &Method", m_method, "authMethod");
    AddLabelledRow(auth, "User &Name:", m_user, "userName");
    AddLabelledRow(auth, "Pass&word:", m_secret, "password");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(m_authRequired);
    layout->addWidget(group);
    layout->addWidget(OkCancelButtons(this));

    servers::AdvancedForm current;
    // The combo's index before any stored value is set (0, Password, after addItems) is passed
    // along with the stored values.
    current.methodIndex = m_method->currentIndex();
    const servers::AdvancedForm shown = servers::AdvancedFormFrom(working, userName, password, current);
    m_port->setText(ToQ(shown.portText));
    m_connection->setCurrentIndex(shown.connectionIndex);
    m_authRequired->setChecked(shown.authRequired);
    m_popBeforeSmtp->setChecked(shown.popBeforeSmtp);
    m_method->setCurrentIndex(shown.methodIndex);
    m_user->setText(ToQ(shown.userName));
    m_secret->setSecret(shown.password);
    m_groupBox = group;

    // Connected only after the values are shown, because a toggled signal from the setChecked
    // calls above would otherwise reach enableControls while m_groupBox was still null.
    connect(m_authRequired, &QCheckBox::toggled, this, &d_AdvSettings::enableControls);
    connect(m_popBeforeSmtp, &QRadioButton::toggled, this, &d_AdvSettings::enableControls);
    // Sets the first enabling, which the earlier setChecked calls did not trigger.
    enableControls();
}

servers::AdvancedForm d_AdvSettings::form() const {
    // Braced in the member order of servers::AdvancedForm, so this order must match it.
    return {FromQ(m_port->text()),       m_connection->currentIndex(),
            m_authRequired->isChecked(), m_popBeforeSmtp->isChecked(),
            m_method->currentIndex(),    FromQ(m_user->text()),
            m_secret->secret()};
}

void d_AdvSettings::enableControls() {
    const servers::AdvancedEnabling on = servers::AdvancedEnablingOf(form());
    // A disabled group box disables every child, whatever their own flags below say.
    m_groupBox->setEnabled(on.method);
    m_method->setEnabled(on.method);
    m_user->setEnabled(on.userName);
    m_secret->setEnabled(on.password);
}

void d_AdvSettings::accept() {
    const servers::AdvancedForm values = form();
    if (const auto problem = servers::CheckAdvancedForm(values)) {
        using Field = servers::AdvancedProblem::Field;
        MessageBox::warn(this, windowTitle(), problem->message);
        // Port, Method and UserName map to their own widgets; any other field moves the focus to
        // the password.
        QWidget* focus = problem->field == Field::Port       ? static_cast<QWidget*>(m_port)
                         : problem->field == Field::Method   ? static_cast<QWidget*>(m_method)
                         : problem->field == Field::UserName ? static_cast<QWidget*>(m_user)
                                                             : static_cast<QWidget*>(m_secret);
        focus->setFocus();
        return;
    }
    // Reached only with a form that passed the check; Cancel never calls this override, so it
    // writes nothing.
    servers::StoreAdvancedForm(values, m_working, m_userName, m_password);
    QDialog::accept();
}

} // namespace corvane::ui

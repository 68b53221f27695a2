/*
 * Edits one POP3 mailbox form, adding a stop-mail row only for the Unsubscribe kind. OK runs
 * mailbox::CheckPop3Form and then the caller's store function, and closes only when neither
 * reports a problem. The connection test runs the same check in test mode, then runs
 * mailbox::TestPop3Connection on a jthread that posts its result back to the dialog's thread for
 * showTestResult. editUnsubscribeMailbox wires the dialog to the unsubscribe settings and their
 * file.
 */
#include "servers/d_Pop3ServerSetting.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "mailbox/MailboxSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

using mailbox::Pop3FormField;

/// Adds a row "label: field" with the label as the field's buddy and accessible name.
QLineEdit* AddRow(QFormLayout* form, const QString& label, const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    // The mnemonic marker is removed for screen readers: "P&ort" becomes "Port".
    edit->setAccessibleName(QString(label).remove('&'));
    form->addRow(caption, edit);
    return edit;
}

QCheckBox* AddCheck(QFormLayout* form, const QString& label, const char* name, bool checked,
                    QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    form->addRow(box);
    return box;
}

} // namespace

d_Pop3ServerSetting::d_Pop3ServerSetting(mailbox::Pop3FormKind kind, const mailbox::Pop3ServerForm& form,
                                         std::filesystem::path logFile, Store store, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_logFile(std::move(logFile)), m_store(std::move(store)) {
    setObjectName("d_Pop3ServerSetting");
    setWindowTitle(tr("POP3 Server Settings"));
    auto* fields = new QFormLayout;
    m_server = AddRow(fields, tr("POP3 Server &Address"), "serverEdit", this);
    m_user = AddRow(fields, tr("&User ID"), "userEdit", this);
    m_password = AddRow(fields, tr("&Password"), "passwordEdit", this);
    m_password->setEchoMode(QLineEdit::Password); // a stored password is never shown in clear
    m_port = AddRow(fields, tr("P&ort"), "portEdit", this);
    m_useSsl = AddCheck(fields, tr("Use &SSL"), "useSslCheck", form.useSsl, this);
    m_allowUntrusted = AddCheck(fields, tr("Accept an u&ntrusted (self-signed) certificate"),
                                "allowUntrustedCertCheck", form.allowUntrustedCert, this);
    // Other kinds get no stop-mail row, and form() then does not set stopMail.
    if (kind == mailbox::Pop3FormKind::Unsubscribe) {
        m_stopMail = AddRow(fields, tr("S&top Mail Address"), "stopMailEdit", this);
        m_stopMail->setText(ToQ(form.stopMail));
    }
    m_server->setText(ToQ(form.server));
    m_user->setText(ToQ(form.user));
    m_password->setText(ToQ(form.password));
    m_port->setText(ToQ(form.port));

    m_testButton = new QPushButton(tr("Connection &Test"), this);
    m_testButton->setObjectName("connectionTestButton");
    // Keeps the test button from becoming the button that Enter presses while it has focus.
    m_testButton->setAutoDefault(false);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    buttons->addButton(m_testButton, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    connect(m_testButton, &QPushButton::clicked, this, &d_Pop3ServerSetting::testConnection);
}

d_Pop3ServerSetting::~d_Pop3ServerSetting() = default; // waits for a connection test that still runs

mailbox::Pop3ServerForm d_Pop3ServerSetting::form() const {
    mailbox::Pop3ServerForm f;
    f.server = FromQ(m_server->text());
    f.user = FromQ(m_user->text());
    f.password = FromQ(m_password->text());
    f.port = FromQ(m_port->text());
    f.useSsl = m_useSsl->isChecked();
    f.allowUntrustedCert = m_allowUntrusted->isChecked();
    if (m_stopMail)
        f.stopMail = FromQ(m_stopMail->text());
    return f;
}

bool d_Pop3ServerSetting::formAcceptable(bool connectionTest) {
    // The same check serves both OK and the test; connectionTest tells it which one is asking.
    const auto problem = mailbox::CheckPop3Form(m_kind, form(), connectionTest);
    if (!problem)
        return true;
    MessageBox::warn(this, UiText(app::text::ApplicationCaption), ToQ(problem->message));
    // Server, User, Password and Port map to their edits; any other field means the stop-mail
    // edit.
    QLineEdit* field = problem->field == Pop3FormField::Server     ? m_server
                       : problem->field == Pop3FormField::User     ? m_user
                       : problem->field == Pop3FormField::Password ? m_password
                       : problem->field == Pop3FormField::Port     ? m_port
                                                                   : m_stopMail;
    field->setFocus();
    // Selecting the text lets the user type over the bad value at once.
    field->selectAll();
    return false;
}

void d_Pop3ServerSetting::accept() {
    if (!formAcceptable(false))
        return;
    if (m_store) {
        // The store function reports failure as a non-empty message, and the dialog then stays
        // open with the form as typed. With no store function, OK simply closes.
        if (const std::string problem = m_store(form()); !problem.empty()) {
            MessageBox::warn(this, UiText(app::text::ApplicationCaption), ToQ(problem));
            return;
        }
    }
    QDialog::accept();
}

void d_Pop3ServerSetting::testConnection() {
    // A test whose thread has not been joined yet blocks a new one, and so does a failed check.
    if (m_test.joinable() || !formAcceptable(true))
        return;
    m_testButton->setEnabled(false);
    // The account is built on the UI thread and copied into the worker together with the log path,
    // so the worker reads no widgets.
    const mailbox::Pop3Account account = mailbox::AccountOfForm(form());
    m_test = std::jthread([this, account, logFile = m_logFile] {
        const mailbox::Pop3TestResult result = mailbox::TestPop3Connection(account, logFile);
        // Queued onto the dialog's thread, where the boxes can be shown.
        QMetaObject::invokeMethod(
            this, [this, result] { showTestResult(result); }, Qt::QueuedConnection);
    });
}

void d_Pop3ServerSetting::showTestResult(const mailbox::Pop3TestResult& result) {
    // The worker has already posted its result and is returning, so the join is short. It leaves
    // m_test no longer joinable, which lets the next test start.
    m_test.join();
    m_testButton->setEnabled(true);
    // Success shows an information box. Failure asks with OK as the default and an Open button
    // labelled View Log, and only Open shows the log file in the desktop's viewer.
    if (result.connected) {
        MessageBox::inform(this, UiText(app::text::ApplicationCaption), ToQ(mailbox::Pop3TestSucceededText));
    } else if (MessageBox::ask(this, UiText(app::text::ViewLog), ToQ(mailbox::Pop3TestFailedText),
                               QMessageBox::Ok | QMessageBox::Open, QMessageBox::Ok, QMessageBox::Warning,
                               {{QMessageBox::Open, UiText(app::text::ViewLog)}}) == QMessageBox::Open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQ(m_logFile)));
    }
    // Sent for success and failure alike.
    emit connectionTestEnded();
}

bool d_Pop3ServerSetting::editUnsubscribeMailbox(QWidget* parent, settings::Settings& s,
                                                 const std::filesystem::path& settingsFile,
                                                 const std::filesystem::path& logFile) {
    // Runs the dialog modally over the unsubscribe settings: s is captured by reference and
    // settingsFile by copy. A non-empty result from StoreUnsubscribeForm keeps the dialog open,
    // and the function returns true only when OK closes it.
    d_Pop3ServerSetting dialog(
        mailbox::Pop3FormKind::Unsubscribe, mailbox::UnsubscribeFormOf(s), logFile,
        [&s, settingsFile](const mailbox::Pop3ServerForm& f) {
            return mailbox::StoreUnsubscribeForm(f, s, settingsFile);
        },
        parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace corvane::ui

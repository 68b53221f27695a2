/*
 * Shows and edits the standard sender server, the project's server record and the saved server
 * list, all through one ServerSettingsForm (m_form) that holds the working copies. Every command
 * follows the same order: gather() copies the fields into the form, the form is changed, and
 * showForm() or fillList() copies it back, so typed text is neither lost nor overwritten with
 * stale values. The caller's settings, the project record and the POP3 untrusted-certificate flag
 * change only in accept(). The list is written to the settings file by accept() and by closing the
 * window.
 */
#include "servers/d_ServerSettings.h"

#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "detect/SmtpDetect.h"
#include "servers/EffectiveServerSettings.h"
#include "servers/FormRows.h"
#include "servers/SecretField.h"
#include "servers/ServerTrials.h"
#include "servers/d_AdvSettings.h"
#include "servers/d_Pop3ServerSetting.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// Every list column starts at this width in pixels.
constexpr int kListColumnWidth = 60;

// With auto-default off, Enter in a field does not press the nearest command button and is left to
// the dialog's default button.
QPushButton* commandButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// The list stored in `file`, as LoadFile fills it; LoadFile's own result is not checked here.
servers::ServerList loadList(const std::filesystem::path& file) {
    servers::ServerList list;
    list.LoadFile(file);
    return list;
}

} // namespace

// m_form reads m_settingsFile after that member has taken the moved-in path. This works because
// the header declares m_settingsFile before m_form; reordering those members would load from an
// empty path. m_popAllowUntrusted is a working copy, so the POP dialog can change it without
// touching the settings before OK.
d_ServerSettings::d_ServerSettings(settings::Settings& settings, mail::ProjectServerSettings& project,
                                   std::filesystem::path settingsFile, std::filesystem::path logFile,
                                   QWidget* parent)
    : QDialog(parent), m_settings(settings), m_project(project), m_settingsFile(std::move(settingsFile)),
      m_logFile(std::move(logFile)),
      m_form(servers::StandardServerEntry(settings), project, loadList(m_settingsFile)),
      m_popAllowUntrusted(settings.popAllowUntrustedCert) {
    setObjectName("d_ServerSettings");
    setWindowTitle(UiText(servers::kServerSettingsCaptionId));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildStandardGroup());
    auto* note = new QLabel(servers::kStandardUsedText, this);
    note->setObjectName("standardUsedNote");
    layout->addWidget(note);
    auto* copyRow = new QHBoxLayout;
    auto* copyUp = commandButton(this, "Copy &Up", "copyUp");
    auto* copyDown = commandButton(this, "Copy &Down", "copyDown");
    copyRow->addWidget(copyUp);
    copyRow->addWidget(copyDown);
    layout->addLayout(copyRow);
    layout->addWidget(buildProjectGroup());
    layout->addWidget(buildList());
    layout->addWidget(OkCancelButtons(this));
    connect(copyUp, &QPushButton::clicked, this, [this] { onForm([this] { m_form.copyUp(); }); });
    connect(copyDown, &QPushButton::clicked, this, [this] { onForm([this] { m_form.copyDown(); }); });
    // Both views start from the form's initial state and show nothing until these run.
    showForm();
    fillList();
}

QWidget* d_ServerSettings::buildStandardGroup() {
    auto* group = new QGroupBox("Standard Settings", this);
    group->setObjectName("standardGroup");
    auto* form = new QFormLayout;
    // AddSenderRows creates the first three rows, and the dialog keeps their pointers for gather()
    // and showForm().
    const SenderRows sender = AddSenderRows(form, group);
    m_from = sender.from;
    m_name = sender.name;
    m_smtpServer = sender.smtpServer;
    m_replyTo = AddFormRow(form, "&Reply To", new QLineEdit(group), "replyTo");
    m_smtpUser = AddFormRow(form, "SMTP User &ID", new QLineEdit(group), "smtpUserName");
    m_smtpPassword = AddFormRow(form, "SMTP &Password", new SecretField(group), "smtpPassword");
    // The box starts from the stored SMTP flag. Automatic and Test Connection read it as it is at
    // that moment, and only OK writes it back.
    m_allowUntrusted = UntrustedCertCheckBox(group, m_settings.smtpAllowUntrustedCert);
    auto* buttons = new QHBoxLayout;
    auto* addButton = commandButton(group, "&Add To List", "addStandard");
    auto* settingsButton = commandButton(group, "S&ettings...", "advancedSettings");
    auto* automaticButton = commandButton(group, "Au&tomatic", "automatic");
    auto* test = commandButton(group, "Test &Connection", "testConnection");
    auto* pop = commandButton(group, "POP Server Setti&ngs", "popServerSettings");
    for (QPushButton* button : {addButton, settingsButton, automaticButton, test, pop})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(form);
    layout->addWidget(m_allowUntrusted);
    layout->addLayout(buttons);
    // false makes add() work on the standard part of the form; the project group passes true.
    connect(addButton, &QPushButton::clicked, this, [this] { add(false); });
    connect(settingsButton, &QPushButton::clicked, this, &d_ServerSettings::advanced);
    connect(automaticButton, &QPushButton::clicked, this, &d_ServerSettings::automatic);
    connect(test, &QPushButton::clicked, this, &d_ServerSettings::testConnection);
    connect(pop, &QPushButton::clicked, this, &d_ServerSettings::popServer);
    return group;
}

QWidget* d_ServerSettings::buildProjectGroup() {
    auto* group = new QGroupBox("Project Settings", this);
    group->setObjectName("projectGroup");
    auto* form = new QFormLayout;
    m_projectSmtp = AddFormRow(form, "SMTP Ser&ver", new QLineEdit(group), "projectSmtpServer");
    m_projectPop = AddFormRow(form, "P&OP3 Server", new QLineEdit(group), "projectPopServer");
    m_projectUser = AddFormRow(form, "&User ID", new QLineEdit(group), "projectUserId");
    m_projectPassword = AddFormRow(form, "Pass&word", new SecretField(group), "projectPassword");
    auto* addButton = commandButton(group, "Add To &List", "addProject");
    auto* clear = commandButton(group, "C&lear", "clearProject");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(clear);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, [this] { add(true); });
    // clearProject changes only the form, so onForm shows the cleared fields; the list is
    // untouched.
    connect(clear, &QPushButton::clicked, this, [this] { onForm([this] { m_form.clearProject(); }); });
    return group;
}

// The list sits in a plain container with zero margins, below its own row of buttons.
QWidget* d_ServerSettings::buildList() {
    auto* box = new QWidget(this);
    m_list = new QTreeWidget(box);
    m_list->setObjectName("serverList");
    m_list->setAccessibleName("Server list");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({"Sender's Mail Address", "Sender's Name", "SMTP Server", "User ID", "Reply-To"});
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->setColumnWidth(column, kListColumnWidth);
    auto* useStandard = commandButton(box, "Use As Standard Settin&gs", "useAsStandard");
    auto* useProject = commandButton(box, "Use As Pro&ject Settings", "useAsProject");
    auto* remove = commandButton(box, "De&lete", "deleteEntry");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {useStandard, useProject, remove})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    // The results of useAsStandard and useAsProject are dropped. With no row selected the form
    // receives -1, and showForm() simply shows whatever the form then holds.
    connect(useStandard, &QPushButton::clicked, this,
            [this] { onForm([this] { (void)m_form.useAsStandard(selectedEntry()); }); });
    connect(useProject, &QPushButton::clicked, this,
            [this] { onForm([this] { (void)m_form.useAsProject(selectedEntry()); }); });
    // The list is rebuilt only when remove reports a deletion, so a click with nothing selected
    // leaves the view as it is.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_form.remove(selectedEntry()))
            fillList();
    });
    return box;
}

// The brace order must match the member order of the form's records. For the standard record it is
// from, name, SMTP server, reply-to, SMTP user and password; for the project record it is SMTP
// server, POP3 server, user ID and password. Passwords come from SecretField::secret().
void d_ServerSettings::gather() {
    m_form.standard = {FromQ(m_from->text()),    FromQ(m_name->text()),     FromQ(m_smtpServer->text()),
                       FromQ(m_replyTo->text()), FromQ(m_smtpUser->text()), m_smtpPassword->secret()};
    m_form.project = {FromQ(m_projectSmtp->text()), FromQ(m_projectPop->text()), FromQ(m_projectUser->text()),
                      m_projectPassword->secret()};
}

void d_ServerSettings::showForm() {
    m_from->setText(ToQ(m_form.standard.from));
    m_name->setText(ToQ(m_form.standard.name));
    m_smtpServer->setText(ToQ(m_form.standard.smtpServer));
    m_replyTo->setText(ToQ(m_form.standard.replyTo));
    m_smtpUser->setText(ToQ(m_form.standard.smtpUserName));
    m_smtpPassword->setSecret(m_form.standard.smtpPassword);
    m_projectSmtp->setText(ToQ(m_form.project.smtpServer));
    m_projectPop->setText(ToQ(m_form.project.popServer));
    m_projectUser->setText(ToQ(m_form.project.userId));
    m_projectPassword->setSecret(m_form.project.password);
}

// The list is rebuilt from scratch, so row i always matches entry i of the form's list, which
// selectedEntry() relies on.
void d_ServerSettings::fillList() {
    m_list->clear();
    const servers::ServerList& list = m_form.list();
    for (int i = 0; i < list.Count(); ++i) {
        const servers::ServerEntry& entry = list.At(i);
        m_list->addTopLevelItem(
            new QTreeWidgetItem(QStringList{ToQ(entry.from), ToQ(entry.name), ToQ(entry.smtpServer),
                                            ToQ(entry.smtpUserName), ToQ(entry.replyTo)}));
    }
}

int d_ServerSettings::selectedEntry() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // With several rows selected, the first selected item decides; none selected gives -1.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

// Any command that changes the form must run through here, or call gather() first. Otherwise it
// would act on the values from before the last edit, and showForm() would then overwrite what was
// typed.
template <typename Command> void d_ServerSettings::onForm(Command command) {
    gather();
    command();
    showForm();
}

void d_ServerSettings::add(bool project) {
    gather();
    // Any outcome other than Added leaves the list as it is and shows the text OutcomeText gives
    // for that outcome.
    const servers::AddOutcome outcome = project ? m_form.addProject() : m_form.addStandard();
    if (outcome == servers::AddOutcome::Added)
        fillList();
    else
        MessageBox::inform(this, windowTitle(), ToQ(servers::ServerSettingsForm::OutcomeText(outcome)));
}

void d_ServerSettings::advanced() {
    gather();
    // The advanced dialog sees the SMTP user and password as currently typed; after OK the fields
    // are refreshed from the form.
    d_AdvSettings dialog(m_form.advanced, m_form.standard.smtpUserName, m_form.standard.smtpPassword, this);
    if (dialog.exec() == QDialog::Accepted)
        showForm();
}

void d_ServerSettings::automatic() {
    gather();
    // A problem names the field at fault. The warning is shown, the focus goes to the From field
    // or otherwise to the SMTP server field, and no detection runs.
    if (const auto problem = detect::CheckAutomaticSetup(m_form.standard.from, m_form.standard.smtpServer)) {
        MessageBox::warn(this, kNotificationCaption, problem->message);
        (problem->field == detect::SetupFieldProblem::Field::From ? m_from : m_smtpServer)->setFocus();
        return;
    }
    // The trials use the checkbox as it is now, not the stored flag, and are given every row of
    // kDetectionRows. The callback writes the found port, connection type and authentication into
    // the form and refreshes the fields.
    RunDetection(this, m_allowUntrusted->isChecked(), m_form.standard.smtpServer,
                 m_form.standard.smtpUserName, m_form.standard.smtpPassword, m_logFile,
                 {detect::kDetectionRows.begin(), detect::kDetectionRows.end()},
                 [this](const detect::DetectionResult& found) {
                     m_form.applyDetected(found.port, found.connectionType, found.authenticated);
                     showForm();
                 });
}

void d_ServerSettings::testConnection() {
    gather();
    // Tests the standard server and advanced settings just gathered, with the certificate box as
    // currently checked.
    RunConnectionTest(this, m_allowUntrusted->isChecked(), m_form.standard, m_form.advanced, m_logFile);
}

// A failed save shows the reason SaveFile wrote into `why`; nothing else is undone.
void d_ServerSettings::saveList() {
    std::string why;
    if (!m_form.list().SaveFile(m_settingsFile, &why))
        MessageBox::warn(this, windowTitle(), ToQ(why));
}

void d_ServerSettings::popServer() {
    const servers::ServerEntry& entry = m_form.standardEntry();
    mailbox::Pop3Account account;
    account.server = entry.popServer;
    account.port = entry.popPort;
    account.user = entry.userId;
    account.password = entry.password;
    // Only a popSsl of exactly 1 means implicit TLS; any other stored value opens the dialog with
    // it off.
    account.implicitTls = entry.popSsl == 1;
    account.allowUntrustedCert = m_popAllowUntrusted;
    // OK writes into the standard entry only; this dialog's OK keeps it, its Cancel drops it.
    d_Pop3ServerSetting dialog(mailbox::Pop3FormKind::ServerSettings,
                               mailbox::Pop3FormOf(mailbox::Pop3FormKind::ServerSettings, account), m_logFile,
                               {}, this);
    // Cancel leaves the standard entry and the flag unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The accepted form goes into the working standard entry, not into the settings. The settings
    // receive it only when accept() passes acceptedStandard() on.
    const mailbox::Pop3Account accepted = mailbox::AccountOfForm(dialog.form());
    servers::ServerEntry& working = m_form.standardEntry();
    working.popPort = accepted.port;
    working.popSsl = accepted.implicitTls ? 1 : 0;
    working.popServer = accepted.server;
    working.userId = accepted.user;
    working.password = accepted.password;
    m_popAllowUntrusted = accepted.allowUntrustedCert;
}

// The fields are gathered first so that text typed since the last command is kept. The caller's
// settings and project record are then overwritten, the list and the settings file are written,
// and only then does the dialog close.
void d_ServerSettings::accept() {
    gather();
    servers::SetStandardServerEntry(m_settings, m_form.acceptedStandard());
    m_settings.smtpAllowUntrustedCert = m_allowUntrusted->isChecked();
    m_settings.popAllowUntrustedCert = m_popAllowUntrusted;
    m_project = m_form.acceptedProject();
    saveList();
    // The dialog still closes after this warning, and the changed settings stay in memory.
    if (settings::SaveSettings(m_settingsFile, m_settings))
        MessageBox::warn(this, windowTitle(), "The settings file could not be written completely.");
    QDialog::accept();
}

// The close box writes the list, but not the settings or the project record, which change only on
// OK.
void d_ServerSettings::closeEvent(QCloseEvent* event) {
    saveList();
    QDialog::closeEvent(event);
}

} // namespace corvane::ui

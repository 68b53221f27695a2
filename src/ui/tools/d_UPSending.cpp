/*
 * Builds the Sending and signing page from four groups: List-Unsubscribe with its https address,
 * the three DKIM fields with a browse button and a key check, the send confirmation, and the wait
 * and count for mails a server defers. Unlike the other pages it works on its own
 * transmit::SendingSigningForm. showForm fills the controls, form() reads them back as text, and
 * the dialog checks that form and calls focusField when the check refuses it. The two buttons act
 * at once on the current field values, before any OK.
 */
#include "tools/d_UPSending.h"

#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "compose/DkimKeyCheck.h"
#include "settings/PreferencesForm.h"
#include "tools/PreferenceControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

namespace corvane::ui {

namespace {

/// The arrows of the deferral fields: a wait up to a day, at most sixteen tries (what a run keeps to).
constexpr int DeferWaitSteps[] = {0, 86400};
constexpr int DeferCountSteps[] = {0, 16};
// Each arrow press changes the wait by 30 seconds, so from 0 it goes 30, 60, 90 and so on, up to
// the 86400 of a day.
constexpr int DeferWaitStep = 30;

// Adds a labelled line edit as one form row, with the label's mnemonic bound to the edit through
// BuddyLabel, and returns the edit for the caller to keep.
QLineEdit* AddEdit(QFormLayout* form, const QString& label, const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    form->addRow(BuddyLabel(label, edit, parent), edit);
    return edit;
}

/// A grey note under a group's fields.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    // The placeholder-text colour role gives the note the grey of an empty field's hint, which
    // sets it apart from the labels.
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}

} // namespace

d_UPSending::d_UPSending(QWidget* parent) : QWidget(parent) {
    setObjectName("d_UPSending");

    auto* unsubscribe = new QGroupBox(tr("Unsubscribe link (List-Unsubscribe)"), this);
    unsubscribe->setObjectName("listUnsubscribeGroup");
    auto* unsubscribeForm = new QFormLayout(unsubscribe);
    m_listUnsubscribe = new QCheckBox(tr("O&ffer receivers an unsubscribe link in every mail"), unsubscribe);
    m_listUnsubscribe->setObjectName("listUnsubscribeCheck");
    unsubscribeForm->addRow(m_listUnsubscribe);
    unsubscribeForm->addRow(Note(tr("The link writes to the Stop Mail Address of the unsubscribe mailbox "
                                    "(Mail page, \"Server...\") with the subject text of unsubscribe "
                                    "emails, so that the unsubscribe check finds the request."),
                                 unsubscribe));
    m_url = AddEdit(unsubscribeForm, tr("One-click &unsubscribe address (https)"), "listUnsubscribeUrlEdit",
                    unsubscribe);
    m_url->setPlaceholderText("https://example.com/unsubscribe");

    auto* dkim = new QGroupBox(tr("DKIM signature"), this);
    dkim->setObjectName("dkimGroup");
    auto* dkimForm = new QFormLayout(dkim);
    dkimForm->addRow(
        Note(tr("Mails are signed when all three are given; leave them empty to send unsigned."), dkim));
    m_domain = AddEdit(dkimForm, tr("Signing &domain"), "dkimDomainEdit", dkim);
    m_domain->setPlaceholderText("example.com");
    m_selector = AddEdit(dkimForm, tr("S&elector"), "dkimSelectorEdit", dkim);
    m_keyFile = new QLineEdit(dkim);
    m_keyFile->setObjectName("dkimKeyFileEdit");
    m_browse = new QPushButton(tr("&Browse..."), dkim);
    m_browse->setObjectName("dkimKeyFileButton");
    m_browse->setAccessibleName(tr("Browse for the private key file"));
    // Without auto-default, a focused Browse or Check key button does not become the default
    // button, so Enter in a field still reaches the dialog's default button instead of opening the
    // file dialog.
    m_browse->setAutoDefault(false);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_keyFile, 1);
    keyRow->addWidget(m_browse);
    dkimForm->addRow(BuddyLabel(tr("Private &key file"), m_keyFile, dkim), keyRow);
    m_checkKey = new QPushButton(tr("C&heck key"), dkim);
    m_checkKey->setObjectName("dkimCheckKeyButton");
    m_checkKey->setAutoDefault(false);
    m_checkKey->setToolTip(tr("Signs a sample mail with the key and verifies the signature with the key's "
                              "public half"));
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkKey);
    checkRow->addStretch();
    // An empty label puts the button row in the field column, under the key file edit.
    dkimForm->addRow(QString(), checkRow);

    auto* sending = new QGroupBox(tr("Sending"), this);
    sending->setObjectName("confirmGroup");
    auto* sendingForm = new QFormLayout(sending);
    m_confirmSend =
        new QCheckBox(tr("&Ask before sending, naming the number of mails and the server"), sending);
    m_confirmSend->setObjectName("confirmSendCheck");
    sendingForm->addRow(m_confirmSend);

    auto* deferred = new QGroupBox(tr("Mails the server asks to send later"), this);
    deferred->setObjectName("deferGroup");
    auto* deferForm = new QFormLayout(deferred);
    // Keeps the spin boxes at their natural width instead of stretching them across the group.
    deferForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_deferWait = new StepRangeSpinBox(DeferWaitSteps[0], DeferWaitSteps[1], deferred);
    m_deferWait->setObjectName("deferRetryWaitEdit");
    m_deferWait->setSingleStep(DeferWaitStep);
    m_deferWait->setSuffix(tr(" s"));
    deferForm->addRow(BuddyLabel(tr("&Wait before the first try again (doubled for each further try)"),
                                 m_deferWait, deferred),
                      m_deferWait);
    m_deferCount = new StepRangeSpinBox(DeferCountSteps[0], DeferCountSteps[1], deferred);
    m_deferCount->setObjectName("deferRetryCountEdit");
    deferForm->addRow(BuddyLabel(tr("&Tries again"), m_deferCount, deferred), m_deferCount);
    deferForm->addRow(Note(tr("A server that refuses a mail for now (a 4xx reply) gets it again at the end "
                              "of the run. With 0 tries such a refusal is a failure like any other."),
                           deferred));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(unsubscribe);
    layout->addWidget(dkim);
    layout->addWidget(sending);
    layout->addWidget(deferred);
    layout->addStretch();
    connect(m_browse, &QPushButton::clicked, this, &d_UPSending::chooseKeyFile);
    connect(m_checkKey, &QPushButton::clicked, this, &d_UPSending::checkKey);
}

void d_UPSending::showForm(const transmit::SendingSigningForm& form) {
    m_listUnsubscribe->setChecked(form.listUnsubscribe);
    m_url->setText(ToQ(form.listUnsubscribeUrl));
    m_domain->setText(ToQ(form.dkimDomain));
    m_selector->setText(ToQ(form.dkimSelector));
    m_keyFile->setText(ToQ(form.dkimKeyFile));
    m_confirmSend->setChecked(form.confirmSend);
    // Stored values are text; DecimalOfText turns them into the integers the spin boxes take.
    m_deferWait->setValue(settings::DecimalOfText(form.deferRetryWait));
    m_deferCount->setValue(settings::DecimalOfText(form.deferRetryCount));
}

transmit::SendingSigningForm d_UPSending::form() const {
    transmit::SendingSigningForm form;
    form.listUnsubscribe = m_listUnsubscribe->isChecked();
    form.listUnsubscribeUrl = FromQ(m_url->text());
    form.dkimDomain = FromQ(m_domain->text());
    form.dkimSelector = FromQ(m_selector->text());
    form.dkimKeyFile = FromQ(m_keyFile->text());
    form.confirmSend = m_confirmSend->isChecked();
    // cleanText drops the " s" suffix, so a wait of 120 is stored as "120" rather than "120 s".
    form.deferRetryWait = FromQ(m_deferWait->cleanText());
    form.deferRetryCount = FromQ(m_deferCount->cleanText());
    return form;
}

void d_UPSending::focusField(transmit::SendingSigningField field) {
    using enum transmit::SendingSigningField;
    // The casts give the conditional chain one QWidget* type across line edits and spin boxes; any
    // field not named before it falls to the retry count.
    QWidget* control = field == ListUnsubscribeUrl ? static_cast<QWidget*>(m_url)
                       : field == DkimDomain       ? m_domain
                       : field == DkimSelector     ? m_selector
                       : field == DkimKeyFile      ? m_keyFile
                       : field == DeferRetryWait   ? static_cast<QWidget*>(m_deferWait)
                                                   : m_deferCount;
    control->setFocus();
    // Only line edits get their text selected, so typing replaces the refused value; the spin
    // boxes just take the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

void d_UPSending::chooseKeyFile() {
    const QString file =
        FileDialog::getOpenFileName(this, tr("DKIM private key file"),
                                    tr("PEM key (*.pem)|*.pem|All Files (*.*)|*.*||"), m_keyFile->text());
    // An empty name means the dialog was cancelled, and the key file field stays as it was.
    if (!file.isEmpty())
        m_keyFile->setText(file);
}

void d_UPSending::checkKey() {
    // The check uses the fields as they stand on the page, not the stored settings, so a key can
    // be tested before OK; the current time is passed along with the domain, selector and key
    // file.
    const transmit::SendingSigningForm f = form();
    const compose::DkimKeyCheckResult result =
        compose::CheckDkimKey({f.dkimDomain, f.dkimSelector, f.dkimKeyFile}, std::time(nullptr));
    // The result's own message is shown either way; ok only chooses between an information box and
    // a warning.
    if (result.ok)
        MessageBox::inform(this, tr("Check key"), ToQ(result.message));
    else
        MessageBox::warn(this, tr("Check key"), ToQ(result.message));
}

} // namespace corvane::ui

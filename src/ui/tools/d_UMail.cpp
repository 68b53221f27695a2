/*
 * Lays out the Mail page of the preferences in three grouped columns plus a hidden returned-mail
 * group, and maps it to and from settings::PreferencesForm. showForm() writes each value into its
 * control and collectForm() reads them back the same way: radio groups as indices, yes/no groups
 * as index 0 meaning true, numbers as text. enableControls() enables three controls only when
 * their switch allows it. It runs after construction, after showForm(), and on every toggle of
 * those switches. The save folder lives in m_location, apart from the label that shows it.
 */
#include "tools/d_UMail.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/UiText.h"
#include "settings/PreferencesForm.h"
#include "tools/PreferenceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// Lower and upper limits given to StepRangeSpinBox for the three number fields of the Sending
// group.
constexpr int OneTimeSendSteps[] = {1, 100};
constexpr int SendWaitSteps[] = {0, 300};
constexpr int ConnectWaitSteps[] = {0, 60};

// Index of the radio to check for a yes/no setting: the first button stands for true.
// collectForm() reverses this by comparing the checked index with 0.
int Choice(bool first) {
    return first ? 0 : 1;
}

/// Adds "label: field" to `form` with the label as the field's buddy and accessible name.
void AddRow(QFormLayout* form, const QString& label, QWidget* field, const char* name, QWidget* parent) {
    field->setObjectName(name);
    form->addRow(BuddyLabel(label, field, parent), field);
}

} // namespace

// Item 0 is the no-field entry, so caption i becomes item i + 1. At most
// settings::kRecipientFieldCount captions are added and any further ones are ignored.
// buildSending() later moves this combo box into the Sending group.
d_UMail::d_UMail(const std::vector<std::string>& captions, std::function<void()> editMailbox, QWidget* parent)
    : QWidget(parent), m_editMailbox(std::move(editMailbox)) {
    setObjectName("d_UMail");
    m_recipientField = new QComboBox(this);
    m_recipientField->addItem(UiText(app::text::NoRecipientField));
    for (size_t i = 0; i < captions.size() && i < static_cast<size_t>(settings::kRecipientFieldCount); ++i)
        m_recipientField->addItem(ToQ(captions[i]));

    auto* columns = new QGridLayout;
    // The Sending column spans both rows on the left. Unsubscribe and Log Files stack on the
    // right, and row 1 takes any extra height.
    columns->addWidget(buildSending(), 0, 0, 2, 1);
    columns->addWidget(buildUnsubscribe(), 0, 1);
    columns->addWidget(buildLogs(), 1, 1);
    columns->setRowStretch(1, 1);

    // "Treatment of Returned Emails" stays hidden as it always was; its values are still shown and taken.
    m_returned = new QGroupBox(tr("Treatment of Returned Emails"), this);
    m_returned->setObjectName("returnedGroup");
    auto* returned = new QVBoxLayout(m_returned);
    returned->addWidget(RadioGroup(m_returned, tr("Recipients of returned emails"), "moveBouncedGroup",
                                   {{"moveBouncedRecipient", tr("Move recipients to Bounced Emails group")},
                                    {"deleteBouncedRecipient", tr("Delete recipients from database")}},
                                   m_moveBounced));
    returned->addWidget(RadioGroup(m_returned, tr("Delete Bounced Emails from Server"), "delBouncedGroup",
                                   {{"delBouncedYes", tr("Yes")}, {"delBouncedNo", tr("No")}}, m_delBounced));
    m_returned->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_returned);
    layout->addStretch();
    // Aligns the dependent controls with the initial, unchecked state of their switches before any
    // form is shown.
    enableControls();
}

QWidget* d_UMail::buildSending() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // The buttons are listed in the order whose indices showForm() and collectForm() use. In each
    // yes/no group the first button is the true value.
    layout->addWidget(RadioGroup(column, tr("When a mail cannot be sent"), "sendContinueGroup",
                                 {{"sendContinueIgnore", tr("Ignore error and continue sending")},
                                  {"sendContinueDialog", tr("Display dialog")},
                                  {"sendContinueStop", tr("Terminate transmission")}},
                                 m_sendContinue, Qt::Vertical));
    layout->addWidget(RadioGroup(
        column, tr("Further addresses of a record go in"), "addrSetTypeGroup",
        {{"addrSetTo", tr("To")}, {"addrSetCc", tr("Cc")}, {"addrSetBcc", tr("Bcc")}}, m_addrSetType));
    layout->addWidget(RadioGroup(column, tr("Set line length to text window width"), "lengthGroup",
                                 {{"lengthYes", tr("Yes")}, {"lengthNo", tr("No")}}, m_length));

    auto* batches = new QGroupBox(tr("Sending"), column);
    batches->setObjectName("batchGroup");
    auto* form = new QFormLayout(batches);
    m_oneTimeSend = new StepRangeSpinBox(OneTimeSendSteps[0], OneTimeSendSteps[1], batches);
    AddRow(form, tr("Number of mails per &batch"), m_oneTimeSend, "oneTimeSendEdit", batches);
    m_sendWait = new StepRangeSpinBox(SendWaitSteps[0], SendWaitSteps[1], batches);
    m_sendWait->setSuffix(tr(" s"));
    AddRow(form, tr("&Interval to wait after each batch"), m_sendWait, "sendWaitEdit", batches);
    m_connectWait = new StepRangeSpinBox(ConnectWaitSteps[0], ConnectWaitSteps[1], batches);
    m_connectWait->setSuffix(tr(" min"));
    AddRow(form, tr("&Waiting period before resending after error"), m_connectWait, "connectWaitEdit",
           batches);
    // Moves the combo box made in the constructor into this group so it lines up with the other
    // Sending fields.
    m_recipientField->setParent(batches);
    AddRow(form, tr("Default &recipient field"), m_recipientField, "recipientFieldCombo", batches);
    m_testAddress = new QLineEdit(batches);
    AddRow(form, tr("&Test e-mail address"), m_testAddress, "testAddressEdit", batches);
    layout->addWidget(batches);
    layout->addStretch();
    return column;
}

QWidget* d_UMail::buildUnsubscribe() {
    auto* group = new QGroupBox(tr("Unsubscribe Emails"), this);
    group->setObjectName("unsubscribeGroup");
    auto* layout = new QVBoxLayout(group);
    auto* which = new QGroupBox(tr("Unsubscribe requests are"), group);
    which->setObjectName("useAllMailGroup");
    auto* whichRows = new QGridLayout(which);
    const QString whichTitle = tr("Unsubscribe requests are");
    // The two buttons are exclusive because they share the parent `which`. They sit in a grid so
    // the second shares row 1 with the subject edit. Each accessible name starts with the group
    // title, e.g. "Unsubscribe requests are: Use all emails". m_useAllMail[0] is the choice stored
    // as true.
    for (const auto& [name, text] :
         {std::pair{"useAllMail", tr("Use all emails")},
          std::pair{"useSubjectMail", tr("Emails with subject lines including")}}) {
        auto* button = new QRadioButton(text, which);
        button->setObjectName(name);
        button->setAccessibleName(whichTitle + ": " + text);
        m_useAllMail.push_back(button);
    }
    m_subject = new QLineEdit(which);
    m_subject->setObjectName("subjectEdit");
    m_subject->setAccessibleName(tr("Subject lines including"));
    whichRows->addWidget(m_useAllMail[0], 0, 0, 1, 2);
    whichRows->addWidget(m_useAllMail[1], 1, 0);
    whichRows->addWidget(m_subject, 1, 1);
    layout->addWidget(which);
    layout->addWidget(RadioGroup(group, tr("Delete Unsubscribe Emails from Server"), "deleteAfterCheckGroup",
                                 {{"deleteAfterCheckYes", tr("Yes")}, {"deleteAfterCheckNo", tr("No")}},
                                 m_deleteAfterCheck));
    m_checkAllMail = new QCheckBox(tr("Check &All Mails"), group);
    m_checkAllMail->setObjectName("checkAllMailCheck");
    m_lastMails = new QLineEdit(group);
    m_lastMails->setObjectName("lastMailsEdit");
    // Wide enough for seven digits plus a small margin. The field has no validator here, so its
    // text is stored as typed.
    m_lastMails->setMaximumWidth(m_lastMails->fontMetrics().horizontalAdvance("0000000") + 12);
    auto* last = new QHBoxLayout;
    last->addWidget(m_checkAllMail);
    last->addSpacing(12);
    last->addWidget(BuddyLabel(tr("Check &last"), m_lastMails, group));
    last->addWidget(m_lastMails);
    last->addWidget(new QLabel(tr("emails"), group));
    last->addStretch();
    m_lastMails->setAccessibleName(tr("Check last ... emails"));
    layout->addLayout(last);
    m_serverButton = new QPushButton(tr("&Server..."), group);
    m_serverButton->setObjectName("serverButton");
    m_serverButton->setAutoDefault(false);
    m_serverButton->setToolTip(tr("The POP3 mailbox of unsubscribe requests and the Stop Mail Address"));
    layout->addWidget(m_serverButton, 0, Qt::AlignLeft);

    // Only the first button's toggled signal is needed: in an exclusive pair it fires on every
    // change of the choice.
    connect(m_useAllMail[0], &QRadioButton::toggled, this, &d_UMail::enableControls);
    connect(m_checkAllMail, &QCheckBox::toggled, this, &d_UMail::enableControls);
    // Without an editMailbox callback, the button does nothing.
    connect(m_serverButton, &QPushButton::clicked, this, [this] {
        if (m_editMailbox)
            m_editMailbox();
    });
    return group;
}

QWidget* d_UMail::buildLogs() {
    auto* group = new QGroupBox(tr("Log Files"), this);
    group->setObjectName("logGroup");
    m_saveSeparateLog = new QCheckBox(tr("Save separate log &files"), group);
    m_saveSeparateLog->setObjectName("saveSeparateLogCheck");
    m_saveLocationButton = new QPushButton(tr("C&hoose save location..."), group);
    m_saveLocationButton->setObjectName("saveLocationButton");
    m_saveLocationButton->setAutoDefault(false);
    m_saveLocation = new QLabel(group);
    m_saveLocation->setObjectName("saveLocationLabel");
    m_saveLocation->setWordWrap(true);
    m_saveLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_saveSeparateLog);
    layout->addWidget(m_saveLocationButton, 0, Qt::AlignLeft);
    layout->addWidget(m_saveLocation);
    layout->addStretch();
    connect(m_saveSeparateLog, &QCheckBox::toggled, this, &d_UMail::enableControls);
    connect(m_saveLocationButton, &QPushButton::clicked, this, &d_UMail::chooseSaveLocation);
    return group;
}

void d_UMail::showForm(const settings::PreferencesForm& form) {
    CheckRadio(m_sendContinue, form.sendContinueChoice);
    CheckRadio(m_addrSetType, form.addrSetTypeChoice);
    CheckRadio(m_length, Choice(form.lineLengthToWindow));
    // An index past the last item clears the selection (-1) instead of selecting nothing valid.
    // With 3 captions the count is 4, so index 3 selects the third caption and index 4 clears.
    m_recipientField->setCurrentIndex(
        form.recipientFieldIndex < m_recipientField->count() ? form.recipientFieldIndex : -1);
    // The three numbers arrive as text and are converted with settings::DecimalOfText.
    // collectForm() stores cleanText(), which is the value without the " s" or " min" suffix.
    m_oneTimeSend->setValue(settings::DecimalOfText(form.oneTimeSend));
    m_sendWait->setValue(settings::DecimalOfText(form.sendWait));
    m_connectWait->setValue(settings::DecimalOfText(form.connectWait));
    m_testAddress->setText(ToQ(form.testEmailAddress));
    CheckRadio(m_useAllMail, Choice(form.useAllMail));
    m_subject->setText(ToQ(form.unsubscribeSubject));
    CheckRadio(m_deleteAfterCheck, Choice(form.deleteAfterCheck));
    m_checkAllMail->setChecked(form.checkAllMail);
    m_lastMails->setText(ToQ(form.lastMails));
    m_saveSeparateLog->setChecked(form.saveSeparateLog);
    // The folder is held in m_location and shown separately in the label. collectForm() returns
    // m_location, not the label's text.
    m_location = form.saveLocation;
    m_saveLocation->setText(ToQ(m_location));
    CheckRadio(m_moveBounced, Choice(form.moveBouncedRecipient));
    CheckRadio(m_delBounced, Choice(form.delBouncedEmail));
    enableControls();
}

void d_UMail::collectForm(settings::PreferencesForm& form) const {
    form.sendContinueChoice = CheckedRadio(m_sendContinue);
    form.addrSetTypeChoice = CheckedRadio(m_addrSetType);
    form.lineLengthToWindow = CheckedRadio(m_length) == 0;
    // May be -1 when showForm() cleared the selection and nothing was chosen since.
    form.recipientFieldIndex = m_recipientField->currentIndex();
    form.oneTimeSend = FromQ(m_oneTimeSend->cleanText());
    form.sendWait = FromQ(m_sendWait->cleanText());
    form.connectWait = FromQ(m_connectWait->cleanText());
    form.testEmailAddress = FromQ(m_testAddress->text());
    form.useAllMail = CheckedRadio(m_useAllMail) == 0;
    form.unsubscribeSubject = FromQ(m_subject->text());
    form.deleteAfterCheck = CheckedRadio(m_deleteAfterCheck) == 0;
    form.checkAllMail = m_checkAllMail->isChecked();
    form.lastMails = FromQ(m_lastMails->text());
    form.saveSeparateLog = m_saveSeparateLog->isChecked();
    form.saveLocation = m_location;
    form.moveBouncedRecipient = CheckedRadio(m_moveBounced) == 0;
    form.delBouncedEmail = CheckedRadio(m_delBounced) == 0;
}

// The subject edit is enabled only for "subject lines including", the count only when not checking
// all mails, and the folder button only when separate logs are saved. Disabled fields keep their
// text, and collectForm() still reads it.
void d_UMail::enableControls() {
    m_subject->setEnabled(!m_useAllMail[0]->isChecked());
    m_lastMails->setEnabled(!m_checkAllMail->isChecked());
    m_saveLocationButton->setEnabled(m_saveSeparateLog->isChecked());
}

void d_UMail::chooseSaveLocation() {
    const QString start = ToQ(m_location);
    // An empty location skips mkpath, and the folder dialog then picks its own starting place.
    if (!start.isEmpty())
        QDir().mkpath(start); // the dialog opens in it, so it must exist
    const QString folder = FileDialog::getExistingDirectory(this, tr("Choose save location"), start);
    // A cancelled dialog returns an empty string, which leaves both the location and the label
    // unchanged.
    if (folder.isEmpty())
        return;
    // The chosen folder is only stored here; it reaches the settings form when collectForm() runs.
    m_location = FromQ(folder);
    m_saveLocation->setText(folder);
}

} // namespace corvane::ui

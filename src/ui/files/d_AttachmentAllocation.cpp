/*
 * Edits the per-record attachment settings. The constructor fills the controls from an
 * AttachmentAllocationForm read out of the settings. accept builds a new form from the controls,
 * has settings::AllocationFormAcceptable check it together with the stored folder and only then
 * writes it back with StoreAllocationForm. The folder is not part of the form: chooseFolder writes
 * it straight into the settings, so it survives Cancel. enableOptions disables the options
 * whenever automatic allotting is unchecked.
 */
#include "files/d_AttachmentAllocation.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/AttachmentAllocationForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
// Only this many captions are listed, even when more are passed.
constexpr std::size_t kFieldLines = 20; ///< the database fields offered in the field list
} // namespace

d_AttachmentAllocation::d_AttachmentAllocation(settings::Settings& settings,
                                               const std::vector<std::string>& captions, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName("d_AttachmentAllocation");
    setWindowTitle("Attachment allocation");
    const settings::AttachmentAllocationForm form = settings::AllocationFormFromSettings(settings);

    m_enabled = new QCheckBox("&Automatically Allot Attachments", this);
    m_enabled->setObjectName("allotAttachments");
    m_enabled->setChecked(form.enabled);
    m_field = new QComboBox(this);
    m_field->setObjectName("attachmentField");
    m_field->setAccessibleName("Field with Attachment Name:");
    // The combo index equals the caption index, so form.field is read and stored as a 0-based
    // index into these lines.
    for (std::size_t i = 0; i < captions.size() && i < kFieldLines; ++i)
        m_field->addItem(ToQ(captions[i]));
    // A stored field beyond the listed lines, say 22 with 20 lines, leaves no item current (index
    // -1) instead of choosing another field.
    m_field->setCurrentIndex(form.field < m_field->count() ? form.field : -1);
    auto* fieldLabel = new QLabel("&Field with Attachment Name:", this);
    fieldLabel->setBuddy(m_field);
    m_folderButton = new QPushButton("Specify Attachment &Folder...", this);
    m_folderButton->setObjectName("specifyFolder");
    // Not auto-default, so Enter in the dialog goes to OK rather than to the folder picker.
    m_folderButton->setAutoDefault(false);
    m_folder = new QLabel(ToQ(settings.attachmentAllocationFolder), this);
    m_folder->setObjectName("attachmentFolder");
    // The folder can be selected and copied but not edited here; only the folder button changes
    // it.
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sendIfNotSpecified = new QCheckBox("Send email if attachment &not specified.", this);
    m_sendIfNotSpecified->setObjectName("sendIfNotSpecified");
    m_sendIfNotSpecified->setChecked(form.sendIfNotSpecified);
    m_sendIfNotFound = new QCheckBox("Send email if attachment not f&ound", this);
    m_sendIfNotFound->setObjectName("sendIfNotFound");
    m_sendIfNotFound->setChecked(form.sendIfNotFound);
    m_useFileExtensions = new QCheckBox("Use file &extensions", this);
    m_useFileExtensions->setObjectName("useFileExtensions");
    m_useFileExtensions->setChecked(form.useFileExtensions);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_enabled, fieldLabel, m_field, m_folderButton,
                                                      m_folder, m_sendIfNotSpecified, m_sendIfNotFound,
                                                      m_useFileExtensions, buttons})
        layout->addWidget(w);

    connect(m_enabled, &QCheckBox::toggled, this, &d_AttachmentAllocation::enableOptions);
    connect(m_folderButton, &QPushButton::clicked, this, &d_AttachmentAllocation::chooseFolder);
    // OK goes through the overridden accept and its check; Cancel rejects at once and stores
    // nothing from the form.
    connect(buttons, &QDialogButtonBox::accepted, this, &d_AttachmentAllocation::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the enabled state for the initial check box, since toggled fires only on later changes.
    enableOptions();
}

void d_AttachmentAllocation::accept() {
    settings::AttachmentAllocationForm form;
    form.enabled = m_enabled->isChecked();
    // -1 when no field is current; AllocationFormAcceptable decides whether that may pass.
    form.field = m_field->currentIndex();
    form.sendIfNotSpecified = m_sendIfNotSpecified->isChecked();
    form.sendIfNotFound = m_sendIfNotFound->isChecked();
    form.useFileExtensions = m_useFileExtensions->isChecked();
    // The check gets the folder already stored in the settings, since the form holds no folder.
    if (!settings::AllocationFormAcceptable(form, m_settings.attachmentAllocationFolder)) {
        MessageBox::warn(this, UiText(app::text::ProgramName),
                         ToQ(std::string(settings::kAllocationIncomplete)));
        // Returns without accepting: the dialog stays open with the focus on the field list and
        // nothing stored.
        m_field->setFocus();
        return;
    }
    settings::StoreAllocationForm(form, m_settings);
    QDialog::accept();
}

/// The folder picker starts at the stored folder; a chosen folder is stored at once.
void d_AttachmentAllocation::chooseFolder() {
    const QString folder = FileDialog::getExistingDirectory(this, "Specify Attachment Folder",
                                                            ToQ(m_settings.attachmentAllocationFolder));
    // An empty result means the picker was cancelled; the stored folder and the label stay as they
    // were.
    if (folder.isEmpty())
        return;
    // Written at once rather than on OK, so Cancel does not undo it.
    m_settings.attachmentAllocationFolder = FromQ(folder);
    m_folder->setText(folder);
}

void d_AttachmentAllocation::enableOptions() {
    const bool on = m_enabled->isChecked();
    // The folder label stays enabled; only the controls that change the settings follow the check
    // box.
    for (QWidget* control : std::initializer_list<QWidget*>{m_field, m_folderButton, m_sendIfNotSpecified,
                                                            m_sendIfNotFound, m_useFileExtensions})
        control->setEnabled(on);
}

} // namespace corvane::ui

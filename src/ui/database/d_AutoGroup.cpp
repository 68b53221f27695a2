/*
 * Edits the Auto Group setting and, when it is turned on, offers to run the assignment over every
 * record. AutoGroup shows d_AutoGroup with the current setting, stores the choice through
 * SetAutoGroup, asks a Yes/No question, and then runs d_AutoGroupProgress modally, showing any
 * failure text it reports.
 */
#include "database/d_AutoGroup.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "database/d_AutoGroupProgress.h"
#include "db/Cleansing.h"
#include "db/TDbData.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane::ui {

d_AutoGroup::d_AutoGroup(const db::TDbData& data, bool on, int captionPosition, QWidget* parent)
    : QDialog(parent) {
    setObjectName("d_AutoGroup");
    setWindowTitle(UiText(app::text::AutoGroupTitle));
    m_on = new QCheckBox(tr("Auto Group &on"), this);
    m_on->setObjectName("autoGroupOn");
    m_field = new QComboBox(this);
    m_field->setObjectName("autoGroupField");
    for (const std::string& caption : data.Captions())
        m_field->addItem(ToQ(caption));
    auto* label = new QLabel(tr("&Field used for Auto groups:"), this);
    label->setBuddy(m_field);
    m_field->setAccessibleName(tr("Field used for Auto groups:"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_field);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_on);
    layout->addLayout(row);
    layout->addWidget(OkCancelButtons(this));

    m_on->setChecked(on);
    m_field->setCurrentIndex(
        on && captionPosition >= 0 && captionPosition < m_field->count() ? captionPosition : 0);
    m_field->setEnabled(on);
    // Keeps the field list enabled exactly while the box is ticked.
    connect(m_on, &QCheckBox::toggled, m_field, &QComboBox::setEnabled);
}

bool d_AutoGroup::on() const {
    return m_on->isChecked();
}

int d_AutoGroup::captionPosition() const {
    return m_field->currentIndex();
}

bool AutoGroup(QWidget* parent, db::TDbData& data, settings::Settings& settings) {
    d_AutoGroup dialog(data, settings.autoGroupEnabled != 0, settings.autoGroupField, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The choice is stored even when it turns the setting off, and before the question, so
    // answering No still keeps the new setting.
    db::SetAutoGroup(settings, dialog.on(), dialog.captionPosition());
    if (!dialog.on())
        return false;
    if (MessageBox::ask(parent, UiText(app::text::EditorCaption), UiText(app::text::AssignToGroupsQuestion),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return false;
    const int field = db::AutoGroupFieldOf(settings);
    if (field == 0) // the date or an automatic text: no record holds it
        return false;
    d_AutoGroupProgress progress(data, field, parent);
    progress.exec();
    // A failed run leaves its error text; a cancelled run leaves none and shows nothing.
    if (!progress.failure().empty())
        MessageBox::warn(parent, UiText(app::text::EditorCaption), ToQ(progress.failure()));
    // Only a run that reached its end has a count, so a cancel or failure returns false.
    return progress.added().has_value();
}

} // namespace corvane::ui

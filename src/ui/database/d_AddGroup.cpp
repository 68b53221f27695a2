/*
 * Asks for the name of a new group and adds it. The dialog checks the typed name on OK, and
 * AddGroup then lets AddGroupNamed decide whether the name is taken or too long before returning
 * the new, empty group. Database errors are shown and give no group.
 */
#include "database/d_AddGroup.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/UiText.h"
#include "database/DatabaseMessages.h"
#include "db/DbError.h"
#include "db/EditorFormRules.h"
#include "db/TDbData.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int MinimumWidth = 320; ///< room for a name of a few words
} // namespace

d_AddGroup::d_AddGroup(int maxLength, QWidget* parent) : QDialog(parent) {
    setObjectName("d_AddGroup");
    setWindowTitle(UiText(app::text::AddGroupTitle));
    setMinimumWidth(MinimumWidth);
    m_name = new QLineEdit(this);
    m_name->setObjectName("groupName");
    // The box limit is the database's string size, which AddGroup passes in.
    m_name->setMaxLength(maxLength);
    auto* label = new QLabel(tr("&Group name:"), this);
    label->setBuddy(m_name);
    m_name->setAccessibleName(tr("Group name"));
    auto* form = new QFormLayout;
    form->addRow(label, m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
}

QString d_AddGroup::name() const {
    return m_name->text();
}

void d_AddGroup::accept() {
    // An empty name shows a message and closes the dialog as cancelled; a reserved name empties
    // the box and keeps it open for another try; any other result closes it with OK.
    switch (db::CheckGroupName(FromQ(m_name->text()))) {
    case db::GroupNameCheck::Empty:
        ShowEditorError(this, app::text::NoGroupName);
        reject();
        return;
    case db::GroupNameCheck::Reserved:
        m_name->clear();
        m_name->setFocus();
        return;
    default:
        QDialog::accept();
    }
}

std::optional<db::GroupInfo> AddGroup(QWidget* parent, db::TDbData& data) {
    // The dialog only checks the form of the name; whether a group already has it is known only
    // after AddGroupNamed.
    d_AddGroup dialog(data.StringSize(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const std::string name = FromQ(dialog.name());
    try {
        const db::NewGroup added = db::AddGroupNamed(data, name);
        switch (added.check) {
        case db::GroupNameCheck::Accepted:
            // A new group has no members yet, so its count is 0.
            return db::GroupInfo{added.id, name, 0};
        case db::GroupNameCheck::Exists:
            ShowEditorInfo(parent, app::text::GroupExists);
            break;
        case db::GroupNameCheck::TooLong:
            ShowEditorInfo(parent, app::text::FieldTextTooLong);
            break;
        default:
            break;
        }
    } catch (const db::DbError& error) {
        // Only DbError is caught here; any other exception leaves the function.
        ShowDatabaseError(parent, error);
    }
    return std::nullopt;
}

} // namespace corvane::ui

/*
 * Builds the record form with one labelled line edit per field, captioned from the data's field
 * captions. done and another both go through save first. In Add mode each successful save records
 * the new id, and another empties the boxes. In Edit mode a save writes the record through
 * SaveRecordForm and copies the fields into the view's row, and another loads the next view
 * position. AddRecords and EditRecords run the form modally and report the ids added, or whether
 * anything was saved and the last position.
 */
#include "database/AddR.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "database/DatabaseMessages.h"
#include "db/DbError.h"
#include "db/EditorFormRules.h"
#include "db/TDbData.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int MinimumBoxWidth = 320;
} // namespace

AddR::AddR(db::TDbData& data, Mode mode, int position, int autoGroupField, QWidget* parent)
    : QDialog(parent), m_data(data), m_mode(mode), m_position(position), m_autoGroupField(autoGroupField) {
    setObjectName("AddR");
    const bool adding = mode == Mode::Add;
    setWindowTitle(UiText(adding ? app::text::AddDataTitle : app::text::EditDatabaseTitle));
    auto* form = new QFormLayout;
    // Fields are numbered from 1 (object names field1 and on) and the boxes array from 0, hence
    // the f - 1.
    for (int f = 1; f <= db::FieldCount; ++f) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("field%1").arg(f));
        box->setMinimumWidth(MinimumBoxWidth);
        auto* label = new QLabel(ToQ(data.Captions()[static_cast<size_t>(f - 1)]), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        form->addRow(label, box);
        m_boxes[static_cast<size_t>(f - 1)] = box;
    }
    m_doneButton = new QPushButton(tr("Done"), this);
    m_doneButton->setObjectName("doneButton");
    m_anotherButton =
        new QPushButton(UiText(adding ? app::text::AddAnotherButton : app::text::NextRecordButton), this);
    m_anotherButton->setObjectName("anotherButton");
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_doneButton);
    buttons->addWidget(m_anotherButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_doneButton, &QPushButton::clicked, this, &AddR::done);
    connect(m_anotherButton, &QPushButton::clicked, this, &AddR::another);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // In Add mode "Add Another" is the default, so Enter saves and clears; in Edit mode load sets
    // the default buttons for the row.
    if (adding)
        m_anotherButton->setDefault(true);
    else
        load(position);
    m_boxes[0]->setFocus();
}

void AddR::load(int position) {
    m_position = position;
    // A DbError from here is caught by EditRecords when it happens in the constructor, and by
    // another for later rows.
    m_record = m_data.View().row(position);
    for (int f = 0; f < db::FieldCount; ++f)
        m_boxes[static_cast<size_t>(f)]->setText(ToQ(m_record.fields[static_cast<size_t>(f)]));
    // On the last row there is no next position, so "Next Record" is disabled and Enter goes to
    // Done instead.
    const bool last = !db::NextRecordPosition(position, m_data.View().count());
    m_anotherButton->setEnabled(!last);
    m_anotherButton->setDefault(!last);
    m_doneButton->setDefault(last);
}

void AddR::emptyBoxes() {
    for (QLineEdit* box : m_boxes)
        box->clear();
    m_boxes[0]->setFocus();
}

bool AddR::save() {
    db::RecordFields fields;
    for (int f = 0; f < db::FieldCount; ++f)
        fields[static_cast<size_t>(f)] = FromQ(m_boxes[static_cast<size_t>(f)]->text());
    const bool adding = m_mode == Mode::Add;
    if (adding && db::RecordFormEmpty(fields))
        return true; // nothing typed: nothing to add, the form may close
    // Counts the view plus the records already added in this form, which are not yet in the view;
    // for example, a view of 10 with 3 added is checked as 13.
    if (adding && db::RecordFormAddRefused(m_data.View().count() + static_cast<int>(m_addedIds.size()))) {
        MessageBox::inform(this, app::text::FieldInputCaption, app::text::AddLimitReached);
        return false;
    }
    try {
        const auto result = m_data.SaveRecordForm(adding ? std::nullopt : std::optional<int>(m_record.id),
                                                  fields, m_autoGroupField);
        // tooLongField is numbered from 1, with 0 meaning none, so the box index is one less; that
        // box is focused and its text selected.
        if (result.tooLongField != 0) {
            ShowEditorInfo(this, app::text::FieldTextTooLong);
            QLineEdit* box = m_boxes[static_cast<size_t>(result.tooLongField - 1)];
            box->setFocus();
            box->selectAll();
            return false;
        }
        if (!result.saved)
            return false;
        m_saved = true;
        if (adding) {
            m_addedIds.push_back(result.id);
        } else {
            m_record.fields = fields;
            // Keeps the view's copy in step with the database without reading the row again.
            m_data.View().updateRow(m_position, m_record);
        }
        return true;
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
        return false;
    }
}

void AddR::done() {
    if (save())
        accept();
}

void AddR::another() {
    if (!save())
        return;
    if (m_mode == Mode::Add) {
        emptyBoxes();
    } else if (const auto next = db::NextRecordPosition(m_position, m_data.View().count())) {
        try {
            load(*next);
        } catch (const db::DbError& error) {
            ShowDatabaseError(this, error);
        }
        m_boxes[0]->setFocus();
    }
}

std::vector<int> AddRecords(QWidget* parent, db::TDbData& data, int autoGroupField) {
    if (db::RecordFormAddRefused(data.View().count())) {
        MessageBox::inform(parent, app::text::FieldInputCaption, app::text::AddLimitReached);
        return {};
    }
    AddR form(data, AddR::Mode::Add, 0, autoGroupField, parent);
    form.exec();
    return form.addedIds();
}

EditedRecords EditRecords(QWidget* parent, db::TDbData& data, int position, int autoGroupField) {
    // An out-of-range position opens nothing and reports not saved at the same position.
    if (position < 0 || position >= data.View().count())
        return {false, position};
    try {
        AddR form(data, AddR::Mode::Edit, position, autoGroupField, parent);
        form.exec();
        return {form.saved(), form.position()};
    } catch (const db::DbError& error) { // the row could not be read
        ShowDatabaseError(parent, error);
        return {false, position};
    }
}

} // namespace corvane::ui

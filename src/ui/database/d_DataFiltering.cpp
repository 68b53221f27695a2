/*
 * The Data Filtering dialog builds a filter from up to ConditionCount pairs of a field and a text,
 * joined by AND or OR, under one rule: match, include or don't include. Choosing a field fills
 * that condition's text list with the field's distinct values from the database. EditFilter shows
 * the dialog and, on OK, returns choice(), which turns the chosen conditions into the database's
 * filter conditions.
 */
#include "database/d_DataFiltering.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"
#include "database/DatabaseMessages.h"
#include "db/DbError.h"
#include "db/TDbData.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

QRadioButton* Radio(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

d_DataFiltering::d_DataFiltering(db::TDbData& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setObjectName("d_DataFiltering");
    setWindowTitle(tr("Data Filtering"));
    auto* conditions = new QHBoxLayout;
    for (int c = 0; c < ConditionCount; ++c) {
        auto* box = new QGroupBox(tr("Condition%1").arg(c + 1), this);
        auto* item = new QComboBox(box);
        item->setObjectName(QStringLiteral("item%1").arg(c + 1));
        for (int f = 0; f < db::FieldCount; ++f)
            item->addItem(ToQ(data.Captions()[static_cast<size_t>(f)]));
        // Each condition starts with no field, which choice() reads as "not used".
        item->setCurrentIndex(-1);
        auto* text = new QComboBox(box);
        text->setObjectName(QStringLiteral("text%1").arg(c + 1));
        text->setEditable(true);
        text->setInsertPolicy(QComboBox::NoInsert);
        text->setCompleter(nullptr); // a typed fragment stays a fragment ("include above text")
        auto* itemLabel = new QLabel(tr("&Item"), box);
        itemLabel->setBuddy(item);
        auto* textLabel = new QLabel(tr("&Text"), box);
        textLabel->setBuddy(text);
        item->setAccessibleName(tr("Condition%1 Item").arg(c + 1));
        text->setAccessibleName(tr("Condition%1 Text").arg(c + 1));
        auto* form = new QFormLayout(box);
        form->addRow(itemLabel, item);
        form->addRow(textLabel, text);
        conditions->addWidget(box);
        m_items[static_cast<size_t>(c)] = item;
        m_texts[static_cast<size_t>(c)] = text;
        // activated fires only when the user picks a field, not when setCurrentIndex is called, so
        // the constructor calls itemChosen itself for the first condition.
        connect(item, &QComboBox::activated, this, [this, c](int index) { itemChosen(c, index); });
    }

    m_and = Radio(tr("&AND"), "andButton", this);
    m_or = Radio(tr("&OR"), "orButton", this);
    auto* join = new QButtonGroup(this);
    join->addButton(m_and);
    join->addButton(m_or);
    auto* joinRow = new QHBoxLayout;
    joinRow->addWidget(m_and);
    joinRow->addWidget(m_or);
    joinRow->addStretch();

    auto* rules = new QGroupBox(tr("Show fields that:"), this);
    m_match = Radio(tr("&match above text"), "matchRule", rules);
    m_include = Radio(tr("&include above text"), "includeRule", rules);
    m_exclude = Radio(tr("&don't include above text"), "excludeRule", rules);
    auto* rulesLayout = new QVBoxLayout(rules);
    rulesLayout->addWidget(m_match);
    rulesLayout->addWidget(m_include);
    rulesLayout->addWidget(m_exclude);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(conditions);
    layout->addLayout(joinRow);
    layout->addWidget(rules);
    layout->addWidget(OkCancelButtons(this));

    m_and->setChecked(true);
    m_match->setChecked(true);
    // With no records there are no values to offer, so every condition starts empty and OK closes
    // as cancelled.
    if (data.View().count() > 0) {
        m_items[0]->setCurrentIndex(0);
        itemChosen(0, 0);
    }
}

void d_DataFiltering::itemChosen(int condition, int index) {
    QComboBox* text = m_texts[static_cast<size_t>(condition)];
    text->clear();
    if (index < 0)
        return;
    try {
        // The combo index is 0-based and field numbers are 1-based: index 3 asks for field 4's
        // values.
        for (const std::string& value : m_data.DistinctValues(db::FieldColumn(index + 1)))
            text->addItem(ToQ(value));
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
    }
    // Selects the first value so that OK without typing filters on a real value; an empty list
    // leaves the text blank.
    text->setCurrentIndex(text->count() > 0 ? 0 : -1);
}

FilterChoice d_DataFiltering::choice() const {
    // When none of the three buttons is checked, the rule falls back to Match.
    const db::FilterRule rule = m_include->isChecked()   ? db::FilterRule::Include
                                : m_exclude->isChecked() ? db::FilterRule::DontInclude
                                                         : db::FilterRule::Match;
    std::vector<db::FilterItem> items;
    for (int c = 0; c < ConditionCount; ++c) {
        const int index = m_items[static_cast<size_t>(c)]->currentIndex();
        // Conditions without a field are skipped, so choosing fields only in conditions 1 and 3
        // gives two items, and the typed text is used as it stands.
        if (index >= 0)
            items.push_back(
                {db::FieldColumn(index + 1), FromQ(m_texts[static_cast<size_t>(c)]->currentText())});
    }
    return {m_or->isChecked(), db::BuildFilterConditions(rule, items)};
}

void d_DataFiltering::accept() {
    // With no field in the first condition the dialog closes as cancelled and EditFilter returns
    // nothing, even if later conditions have fields.
    if (m_items[0]->currentIndex() < 0) {
        reject();
        return;
    }
    QDialog::accept();
}

std::optional<FilterChoice> EditFilter(QWidget* parent, db::TDbData& data) {
    d_DataFiltering dialog(data, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace corvane::ui

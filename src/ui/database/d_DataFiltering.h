#pragma once
// The dialog "Data Filtering": up to three conditions on the record fields, joined by AND or OR, with
// one rule for all of them.

#include "db/FilterBuilder.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// What OK hands back: the conditions as SQL text, ready for TDbData::AddFilterCondition one after the
/// other with `joinWithOr`, then Refresh.
struct FilterChoice {
    bool joinWithOr = false;
    std::vector<std::string> conditions;
};

/// Each condition has an "Item" list with the captions of the 20 fields and a "Text" box that offers the
/// distinct values of the chosen field. The first item is chosen at first, the others not; "match above
/// text" and "AND" are preset. `data` is the caller's and must outlive the dialog.
class d_DataFiltering : public QDialog {
    Q_OBJECT
public:
    static constexpr int ConditionCount = 3;

    explicit d_DataFiltering(db::TDbData& data, QWidget* parent = nullptr);

    /// The conditions of a dialog closed with OK.
    [[nodiscard]] FilterChoice choice() const;

public slots:
    /// Closes as cancelled when the first condition has no field.
    void accept() override;

private:
    void itemChosen(int condition, int index);

    db::TDbData& m_data;
    std::array<QComboBox*, ConditionCount> m_items{};
    std::array<QComboBox*, ConditionCount> m_texts{};
    QRadioButton* m_and;
    QRadioButton* m_or;
    QRadioButton* m_match;
    QRadioButton* m_include;
    QRadioButton* m_exclude;
};

/// "Filtering On": shows the dialog; the conditions chosen, nothing when cancelled. Changes nothing itself.
std::optional<FilterChoice> EditFilter(QWidget* parent, db::TDbData& data);

} // namespace corvane::ui

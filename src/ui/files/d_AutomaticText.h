#pragma once
// The "Data Filtering" dialog: one automatic text and the condition under which a mail includes it.

#include "merge/AutomaticTextForm.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QRadioButton;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Edits the form of one automatic text. The field list holds the 24 captions; the comparison list offers
/// the distinct values of the chosen field in `db` and takes any typed text. The rules of what the form
/// shows and stores live in merge::AutomaticTextForm.
class d_AutomaticText : public QDialog {
    Q_OBJECT
public:
    d_AutomaticText(const merge::AutomaticTextForm& form, const std::vector<std::string>& captions,
                    db::TDbData& db, QWidget* parent = nullptr);

    /// What the controls hold now.
    [[nodiscard]] merge::AutomaticTextForm form() const;

private:
    void fillComparisonValues();
    void enableCondition();

    db::TDbData& m_db;
    QPlainTextEdit* m_text;
    QCheckBox* m_conditional;
    QComboBox* m_field;
    QComboBox* m_compare;
    QRadioButton* m_match;
    QRadioButton* m_include;
    QRadioButton* m_dontInclude;
};

} // namespace corvane::ui

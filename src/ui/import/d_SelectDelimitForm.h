#pragma once
// "Data Format": the delimiter of a text file that is not a .csv file.

#include "db/import/ImportTable.h"

#include <QDialog>

#include <optional>

class QRadioButton;

namespace corvane::ui {

/// "Comma Delineated" (preselected) or "Tab Delineated".
class d_SelectDelimitForm : public QDialog {
    Q_OBJECT
public:
    explicit d_SelectDelimitForm(QWidget* parent = nullptr);
    [[nodiscard]] db::Delimiter delimiter() const;

private:
    QRadioButton* m_comma;
    QRadioButton* m_tab;
};

/// The delimiter of `file`: a comma for a .csv name (in any letter case) without asking, otherwise the
/// dialog's choice; nothing when the dialog is cancelled (the command ends there).
[[nodiscard]] std::optional<db::Delimiter> ChooseDelimiter(QWidget* parent, const QString& file);

} // namespace corvane::ui

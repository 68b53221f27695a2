#pragma once
// "Import from Excel": the worksheet of a workbook to read.

#include "db/import/ImportTable.h"

#include <QDialog>

#include <optional>
#include <string>

class QComboBox;

namespace corvane::ui {

/// "Select a worksheet:" with every worksheet of `book` in workbook order, the active one preselected.
class d_SelectWorksheet : public QDialog {
    Q_OBJECT
public:
    d_SelectWorksheet(const db::Workbook& book, QWidget* parent = nullptr);
    [[nodiscard]] int chosen() const;

private:
    QComboBox* m_sheets;
};

/// The worksheet to read: the dialog's choice; nothing when the dialog is cancelled (the command ends
/// there). A workbook without worksheets gives an empty name without asking.
[[nodiscard]] std::optional<std::string> ChooseWorksheet(QWidget* parent, const db::Workbook& book);

} // namespace corvane::ui

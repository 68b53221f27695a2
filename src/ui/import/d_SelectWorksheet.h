#pragma once
// "Import from Excel": the worksheet of a workbook to read.

#include "db/import/ImportTable.h"

#include <QDialog>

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

/// The worksheet to read: the dialog's choice, the active sheet when it is cancelled (the first when the
/// workbook names none).
[[nodiscard]] std::string ChooseWorksheet(QWidget* parent, const db::Workbook& book);

} // namespace corvane::ui

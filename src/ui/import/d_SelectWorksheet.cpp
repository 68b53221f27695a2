/*
 * Lists the worksheet names of a workbook so the user can pick one to import, starting at the
 * workbook's active sheet. ChooseWorksheet returns the picked name, or nothing on Cancel.
 */
#include "import/d_SelectWorksheet.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::ui {

namespace {

// Falls back to the first sheet when the stored active index lies outside the list. Example:
// activeSheet 5 with three sheets gives 0, and so does -1.
int ActiveSheet(const db::Workbook& book) {
    const int count = static_cast<int>(book.sheetNames.size());
    return book.activeSheet >= 0 && book.activeSheet < count ? book.activeSheet : 0;
}

} // namespace

d_SelectWorksheet::d_SelectWorksheet(const db::Workbook& book, QWidget* parent) : QDialog(parent) {
    setObjectName("d_SelectWorksheet");
    setWindowTitle(tr("Import from Excel"));
    m_sheets = new QComboBox(this);
    m_sheets->setObjectName("worksheetList");
    for (const std::string& name : book.sheetNames)
        m_sheets->addItem(ToQ(name));
    m_sheets->setCurrentIndex(ActiveSheet(book));
    auto* label = new QLabel(tr("&Select a worksheet:"), this);
    label->setBuddy(m_sheets);
    m_sheets->setAccessibleName(tr("Select a worksheet:"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_sheets);
    layout->addWidget(OkCancelButtons(this));
}

int d_SelectWorksheet::chosen() const {
    return m_sheets->currentIndex();
}

std::optional<std::string> ChooseWorksheet(QWidget* parent, const db::Workbook& book) {
    if (book.sheetNames.empty())
        return std::string();
    d_SelectWorksheet dialog(book, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // currentIndex is -1 only for an empty combo box, which the check above rules out; the max
    // keeps the index from going negative in any case.
    return book.sheetNames[static_cast<size_t>(std::max(dialog.chosen(), 0))];
}

} // namespace corvane::ui

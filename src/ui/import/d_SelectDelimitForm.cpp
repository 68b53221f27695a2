/*
 * Asks whether the fields of a text file are split by commas or by tabs, with comma preselected.
 * ChooseDelimiter skips the question entirely for names ending in .csv.
 */
#include "import/d_SelectDelimitForm.h"

#include "common/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_SelectDelimitForm::d_SelectDelimitForm(QWidget* parent) : QDialog(parent) {
    setObjectName("d_SelectDelimitForm");
    setWindowTitle(tr("Data Format"));
    auto* group = new QGroupBox(tr("Delimiter"), this);
    m_comma = new QRadioButton(tr("&Comma Delineated"), group);
    m_comma->setObjectName("commaButton");
    m_comma->setChecked(true);
    m_tab = new QRadioButton(tr("&Tab Delineated"), group);
    m_tab->setObjectName("tabButton");
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_comma);
    inner->addWidget(m_tab);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(OkCancelButtons(this));
}

db::Delimiter d_SelectDelimitForm::delimiter() const {
    // Any state other than Tab checked reads as Comma.
    return m_tab->isChecked() ? db::Delimiter::Tab : db::Delimiter::Comma;
}

std::optional<db::Delimiter> ChooseDelimiter(QWidget* parent, const QString& file) {
    // The suffix is the text after the last dot. "list.CSV" gives Comma without a dialog, while
    // "list.txt" and "list.csv.txt" both ask.
    if (QFileInfo(file).suffix().compare("csv", Qt::CaseInsensitive) == 0)
        return db::Delimiter::Comma;
    d_SelectDelimitForm dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.delimiter();
}

} // namespace corvane::ui

/*
 * Shows one line edit for each of CaptionCount caption positions, each filled from
 * TDbData::Captions and limited to StringSize. accept passes all the texts to EditCaptions at once
 * and records whether it reported a change. A DbError is shown and keeps the dialog open.
 * EditFieldNames runs the dialog modally and returns true only for OK with a change.
 */
#include "database/d_EditFieldNames.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"
#include "database/DatabaseMessages.h"
#include "db/DbError.h"
#include "db/TDbData.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int RowsPerColumn = 12; ///< two columns of twelve rows
} // namespace

d_EditFieldNames::d_EditFieldNames(db::TDbData& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setObjectName("d_EditFieldNames");
    setWindowTitle(tr("Edit Field Names"));
    auto* grid = new QGridLayout;
    for (int p = 1; p <= db::CaptionCount; ++p) {
        // Positions are counted from 1, while the caption array starts at 0.
        auto* box = new QLineEdit(ToQ(data.Captions()[static_cast<size_t>(p - 1)]), this);
        box->setObjectName(QStringLiteral("caption%1").arg(p));
        box->setMaxLength(data.StringSize());
        auto* label = new QLabel(QStringLiteral(" field%1").arg(p), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text().trimmed());
        // A new label-and-box column pair starts every twelve rows: p = 1 goes to row 0, column 0;
        // p = 13 goes to row 0, column 2.
        const int row = (p - 1) % RowsPerColumn;
        const int column = (p - 1) / RowsPerColumn * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
        m_boxes[static_cast<size_t>(p - 1)] = box;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancelButtons(this));
}

void d_EditFieldNames::accept() {
    std::array<std::string, db::CaptionCount> edited;
    for (size_t i = 0; i < edited.size(); ++i)
        edited[i] = FromQ(m_boxes[i]->text());
    try {
        m_changed = m_data.EditCaptions(edited);
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
        return;
    }
    QDialog::accept();
}

bool EditFieldNames(QWidget* parent, db::TDbData& data) {
    d_EditFieldNames dialog(data, parent);
    // Cancel or an unchanged OK both give false.
    return dialog.exec() == QDialog::Accepted && dialog.changed();
}

} // namespace corvane::ui

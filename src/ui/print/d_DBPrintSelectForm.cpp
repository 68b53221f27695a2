/*
 * Lists the given headers as checkable items, all ticked. ticked() returns the positions of the
 * ticked items, which the caller uses as indices into those headers. Each change of an item
 * enables OK only while at least one item stays ticked.
 */
#include "print/d_DBPrintSelectForm.h"

#include "common/DialogButtons.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace corvane::ui {

d_DBPrintSelectForm::d_DBPrintSelectForm(const QStringList& headers, QWidget* parent) : QDialog(parent) {
    setObjectName("d_DBPrintSelectForm");
    setWindowTitle(tr("Select columns ..."));
    m_list = new QListWidget(this);
    m_list->setObjectName("columnList");
    auto* label = new QLabel(tr("&Columns to print:"), this);
    label->setBuddy(m_list);
    for (const QString& header : headers) {
        auto* item = new QListWidgetItem(header, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_list->setCurrentRow(0);
    auto* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // itemChanged fires on a change of check state too, so unticking the last item disables OK and
    // ticking one enables it again.
    connect(m_list, &QListWidget::itemChanged, this,
            [this, ok = buttons->button(QDialogButtonBox::Ok)] { ok->setEnabled(!ticked().empty()); });
}

std::vector<int> d_DBPrintSelectForm::ticked() const {
    std::vector<int> rows;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->checkState() == Qt::Checked)
            rows.push_back(row);
    return rows;
}

} // namespace corvane::ui

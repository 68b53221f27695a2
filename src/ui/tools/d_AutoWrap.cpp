/*
 * Edits a mail::AutoWrap. The constructor shows its on flag and the byte count from
 * AutoWrapShownBytes. accept() passes the check box, the typed text and the previous state to
 * mail::AutoWrapChoice, and keeps the state it returns. It closes only when that answer is
 * accepted.
 */
#include "tools/d_AutoWrap.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "mail/TextTools.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::ui {

d_AutoWrap::d_AutoWrap(const mail::AutoWrap& wrap, QWidget* parent) : QDialog(parent), m_wrap(wrap) {
    setObjectName("d_AutoWrap");
    setWindowTitle(tr("Auto-Wrap"));
    m_on = new QCheckBox(tr("&On"), this);
    m_on->setObjectName("wrapOn");
    m_on->setChecked(wrap.on);
    m_bytes = new QLineEdit(ToQ(mail::AutoWrapShownBytes(wrap)), this);
    m_bytes->setObjectName("wrapBytes");
    m_bytes->setAccessibleName(tr("Bytes/Line"));
    // The validator admits only whole numbers from 0 to 1000000. Numbers inside that range that
    // AutoWrapChoice refuses are reported only on OK.
    m_bytes->setValidator(new QIntValidator(0, 1000000, m_bytes));
    auto* unit = new QLabel(tr("&Bytes/Line"), this);
    unit->setBuddy(m_bytes);
    auto* row = new QHBoxLayout;
    row->addWidget(m_on);
    row->addWidget(m_bytes);
    row->addWidget(unit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancelButtons(this));
    m_bytes->selectAll();
}

void d_AutoWrap::accept() {
    const mail::AutoWrapAnswer answer =
        mail::AutoWrapChoice(m_on->isChecked(), FromQ(m_bytes->text()), m_wrap);
    // Stored before the check, so wrap() also reflects a refused answer if the user then presses
    // Cancel.
    m_wrap = answer.wrap;
    if (!answer.accepted) {
        MessageBox::inform(this, app::text::AutoWrapCaption, app::text::AutoWrapLengthInvalid);
        m_bytes->setFocus();
        m_bytes->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace corvane::ui

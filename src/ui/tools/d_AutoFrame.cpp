/*
 * Builds the Auto Frame dialog: one line edit, filled with the frame text the caller passes, above
 * OK and Cancel. frame() reads the edit back however the dialog was closed.
 */
#include "tools/d_AutoFrame.h"

#include "common/DialogButtons.h"

#include <QDialogButtonBox>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::ui {

d_AutoFrame::d_AutoFrame(const QString& frame, QWidget* parent) : QDialog(parent) {
    setObjectName("d_AutoFrame");
    setWindowTitle(tr("Auto Frame"));
    setMinimumWidth(280);
    m_frame = new QLineEdit(frame, this);
    m_frame->setObjectName("frameText");
    m_frame->setAccessibleName(tr("Input Characters"));
    auto* label = new QLabel(tr("&Input Characters"), this);
    label->setBuddy(m_frame);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_frame);
    layout->addWidget(OkCancelButtons(this));
    // Selects the filled-in text so the first keystroke replaces it.
    m_frame->selectAll();
}

QString d_AutoFrame::frame() const {
    return m_frame->text();
}

} // namespace corvane::ui

/*
 * Asks for a picture's web address in one field, filled with the current value; url() returns that
 * field's text with surrounding whitespace removed.
 */
#include "html/d_UrlSetting.h"

#include "common/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::ui {

d_UrlSetting::d_UrlSetting(const QString& current, QWidget* parent) : QDialog(parent) {
    setObjectName("d_UrlSetting");
    setWindowTitle(tr("Input URL"));
    setMinimumWidth(420);
    m_url = new QLineEdit(current, this);
    m_url->setObjectName("url");
    auto* label = new QLabel(tr("&Web address of the picture (http:// or https://):"), this);
    label->setBuddy(m_url);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_url);
    layout->addWidget(OkCancelButtons(this));
    // Selected so that typing replaces the current address.
    m_url->selectAll();
}

QString d_UrlSetting::url() const {
    return m_url->text().trimmed();
}

} // namespace corvane::ui

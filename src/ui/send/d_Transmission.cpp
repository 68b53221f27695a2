#include "send/d_Transmission.h"

#include "common/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
using transmit::SelectionMode;
constexpr int ModeCount = 5;
} // namespace

d_Transmission::d_Transmission(std::vector<std::string> groups, QWidget* parent)
    : QDialog(parent), m_groups(std::move(groups)) {
    setObjectName("d_Transmission");
    setWindowTitle(tr("Transmission"));
    const QString labels[ModeCount] = {tr("Send to &all addresses in database"),
                                       tr("Send only to &selected addresses in database"),
                                       tr("Send only to those addresses which have &not yet been sent"),
                                       tr("Send to &group"), tr("Send only to addresses &containing")};
    const char* names[ModeCount] = {"sendToAll", "sendToSelected", "sendToUnsent", "sendToGroup",
                                    "sendToContaining"};
    auto* modes = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < ModeCount; ++i) {
        m_modes[i] = new QRadioButton(labels[i], this);
        m_modes[i]->setObjectName(names[i]);
        modes->addButton(m_modes[i], i);
        grid->addWidget(m_modes[i], i, 0);
    }
    m_group = new QComboBox(this);
    m_group->setObjectName("groupList");
    m_group->setAccessibleName(tr("Send to group"));
    grid->addWidget(m_group, static_cast<int>(SelectionMode::Group), 1);
    m_contains = new QLineEdit(this);
    m_contains->setObjectName("containsText");
    m_contains->setAccessibleName(tr("Send only to addresses containing"));
    grid->addWidget(m_contains, static_cast<int>(SelectionMode::Contains), 1);
    m_timer = new QCheckBox(tr("Send using &Timer"), this);
    m_timer->setObjectName("sendUsingTimer");
    m_timer->setVisible(false);
    m_minimize = new QCheckBox(tr("&Minimize Corvane window when sending"), this);
    m_minimize->setObjectName("minimizeWhenSending");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_timer);
    layout->addWidget(m_minimize);
    layout->addWidget(OkCancelButtons(this));

    // Tab order by layout: each list or text right after its choice.
    setTabOrder(m_modes[3], m_group);
    setTabOrder(m_group, m_modes[4]);
    setTabOrder(m_modes[4], m_contains);
    setTabOrder(m_contains, m_timer);
    setTabOrder(m_timer, m_minimize);
    check(SelectionMode::All);
    m_modes[static_cast<int>(SelectionMode::Contains)]->setEnabled(false);
    connect(m_modes[static_cast<int>(SelectionMode::Group)], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            fillGroups();
    });
    connect(m_contains, &QLineEdit::textEdited, this, &d_Transmission::containsEdited);
}

void d_Transmission::offerTimer(bool offered) {
    m_timerOffered = offered;
    m_timer->setVisible(offered);
    m_timer->setChecked(false);
}

void d_Transmission::fillGroups() {
    if (m_group->count() > 0)
        return;
    for (const std::string& name : m_groups)
        m_group->addItem(QString::fromStdString(name));
}

void d_Transmission::containsEdited(const QString& text) {
    m_modes[static_cast<int>(SelectionMode::Contains)]->setEnabled(!text.isEmpty());
    check(transmit::ModeAfterContainsEdited(text.toStdString(), checkedMode()));
}

void d_Transmission::check(SelectionMode mode) {
    m_modes[static_cast<int>(mode)]->setChecked(true);
}

SelectionMode d_Transmission::checkedMode() const {
    for (int i = 0; i < ModeCount; ++i)
        if (m_modes[i]->isChecked())
            return static_cast<SelectionMode>(i);
    return SelectionMode::All;
}

void d_Transmission::accept() {
    m_choice.mode = checkedMode();
    m_choice.groupName = m_group->currentText().toStdString();
    m_choice.contains = m_contains->text().toStdString();
    m_choice.useTimer = m_timerOffered && m_timer->isChecked();
    m_choice.minimize = m_minimize->isChecked();
    QDialog::accept();
}

} // namespace corvane::ui

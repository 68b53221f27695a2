/*
 * Builds the Transmission dialog: five exclusive choices in a grid with a count label beside each,
 * a group list and a "containing" text on the rows of their choices, and the timer and minimize
 * boxes below. Each count is requested through a RecordCountWorker with a task over the injected
 * counter, and its answer arrives through the counted signal in countArrived, which fills the
 * label and the choice's accessible name. The group list is filled on the first check of "Send to
 * group", and the typed text is counted only once typing pauses. accept() copies the widgets into
 * m_choice, which choice() then returns.
 */
#include "send/d_Transmission.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"
#include "send/RecordCountWorker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
using transmit::SelectionMode;
// Sizes the label and name arrays and the loops; index i is at once the button id, the grid row
// and static_cast<int>(SelectionMode), so the order of the labels must follow the enum's values.
constexpr int ModeCount = 5;
/// The pause in typing after which the "containing" text is counted.
constexpr int ContainsCountDelayMs = 300;
// Column 1 holds the group list and the text field on their choices' rows; the counts stand right
// of them.
constexpr int CountColumn = 2;
} // namespace

d_Transmission::d_Transmission(std::vector<std::string> groups, QWidget* parent, RecordCounter count)
    : QDialog(parent), m_groups(std::move(groups)), m_count(std::move(count)) {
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
        // The id is i, so the group, like m_modes, is indexed by the mode's value; the
        // QButtonGroup keeps the five choices exclusive.
        modes->addButton(m_modes[i], i);
        grid->addWidget(m_modes[i], i, 0);
        m_counts[i] = new QLabel(this);
        m_counts[i]->setObjectName(QString(names[i]) + "Count");
        m_counts[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_counts[i], i, CountColumn);
    }
    m_group = new QComboBox(this);
    m_group->setObjectName("groupList");
    m_group->setAccessibleName(tr("Group to send to"));
    grid->addWidget(m_group, static_cast<int>(SelectionMode::Group), 1);
    m_contains = new QLineEdit(this);
    m_contains->setObjectName("containsText");
    m_contains->setAccessibleName(tr("Text the addresses contain"));
    grid->addWidget(m_contains, static_cast<int>(SelectionMode::Contains), 1);
    m_timer = new QCheckBox(tr("Send using &Timer"), this);
    m_timer->setObjectName("sendUsingTimer");
    // Stays hidden until offerTimer(true).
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
    // "All" is checked first and "containing" stays disabled until text is typed, so a fresh
    // dialog never starts on a choice that has nothing to send to.
    check(SelectionMode::All);
    m_modes[static_cast<int>(SelectionMode::Contains)]->setEnabled(false);
    // The list is filled only when the choice turns on; until then the combo box is empty, its
    // index is -1, and showCount(Group) shows no count. Adding the first item makes it current,
    // which emits currentIndexChanged and counts the group.
    connect(m_modes[static_cast<int>(SelectionMode::Group)], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            fillGroups();
    });
    connect(m_contains, &QLineEdit::textEdited, this, &d_Transmission::containsEdited);

    m_counter = new RecordCountWorker(this);
    connect(m_counter, &RecordCountWorker::counted, this, &d_Transmission::countArrived);
    m_containsCount = new QTimer(this);
    m_containsCount->setSingleShot(true);
    m_containsCount->setInterval(ContainsCountDelayMs);
    // containsEdited restarts this single-shot timer on each edit, so only the last pause of 300
    // ms runs a count.
    connect(m_containsCount, &QTimer::timeout, this, [this] { showCount(SelectionMode::Contains); });
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { showCount(SelectionMode::Group); });
    // Only the three choices that need no group or text are counted at once.
    for (const SelectionMode mode : {SelectionMode::All, SelectionMode::Selected, SelectionMode::Unsent})
        showCount(mode);
}

void d_Transmission::showCount(SelectionMode mode) {
    // Group needs a current item and Contains a non-empty text; the other three choices are always
    // countable.
    const bool countable = (mode != SelectionMode::Group || m_group->currentIndex() >= 0) &&
                           (mode != SelectionMode::Contains || !m_contains->text().isEmpty());
    if (!m_count || !countable) {
        // Rather than clearing the label here, a task with an empty answer goes through the same
        // worker, so the label is still set by countArrived like any count.
        m_counter->request(static_cast<int>(mode), [] { return std::optional<std::int64_t>(); });
        return;
    }
    m_counts[static_cast<int>(mode)]->setText(tr("counting..."));
    transmit::TransmissionChoice choice;
    choice.mode = mode;
    choice.groupName = FromQ(m_group->currentText());
    choice.contains = FromQ(m_contains->text());
    // The task holds copies of the counter and the choice, so it reads no widget while it runs on
    // the worker.
    m_counter->request(static_cast<int>(mode), [count = m_count, choice] { return count(choice); });
}

void d_Transmission::countArrived(int mode, qint64 found) {
    QLabel* label = m_counts[mode];
    QRadioButton* choice = m_modes[mode];
    // The "&" mnemonic is stripped: "Send to &group" becomes "Send to group".
    const QString name = choice->text().remove('&');
    // A negative count leaves the label blank, 1 reads "1 record", anything else is grouped, so an
    // accessible name reads e.g. "Send to group, 1 record".
    label->setText(found < 0    ? QString()
                   : found == 1 ? tr("1 record")
                                : tr("%1 records").arg(ToQ(transmit::GroupedNumber(found))));
    // A screen reader reads the count with the choice.
    choice->setAccessibleName(found < 0 ? name : name + ", " + label->text());
}

// The text is handled first: its containsEdited may check another choice, and the check(mode)
// below then overrides it.
void d_Transmission::preset(const transmit::TransmissionChoice& choice) {
    if (!choice.contains.empty()) {
        m_contains->setText(ToQ(choice.contains));
        // setText does not emit textEdited, so the enabling, the count and the mode rule are run
        // by hand.
        containsEdited(m_contains->text());
    }
    SelectionMode mode = choice.mode;
    if (mode == SelectionMode::Group) {
        fillGroups();
        const int at = m_group->findText(ToQ(choice.groupName));
        // A group no longer in the list falls back to "All" rather than leaving an arbitrary group
        // current.
        if (at < 0)
            mode = SelectionMode::All;
        else
            m_group->setCurrentIndex(at);
    }
    // With no text the "containing" choice is disabled, so "All" is checked instead.
    if (mode == SelectionMode::Contains && choice.contains.empty())
        mode = SelectionMode::All;
    check(mode);
    m_minimize->setChecked(choice.minimize);
}

void d_Transmission::offerTimer(bool offered) {
    m_timerOffered = offered;
    m_timer->setVisible(offered);
    // Each call unchecks the box, whether it is shown or hidden.
    m_timer->setChecked(false);
}

void d_Transmission::fillGroups() {
    // Filled only once, so a later toggle keeps the list and the group already chosen.
    if (m_group->count() > 0)
        return;
    for (const std::string& name : m_groups)
        m_group->addItem(QString::fromStdString(name));
}

void d_Transmission::containsEdited(const QString& text) {
    m_modes[static_cast<int>(SelectionMode::Contains)]->setEnabled(!text.isEmpty());
    m_containsCount->start();
    // The choice checked afterwards is the one transmit::ModeAfterContainsEdited gives for the new
    // text and the choice checked so far.
    check(transmit::ModeAfterContainsEdited(text.toStdString(), checkedMode()));
}

void d_Transmission::check(SelectionMode mode) {
    m_modes[static_cast<int>(mode)]->setChecked(true);
}

SelectionMode d_Transmission::checkedMode() const {
    // The first checked button wins; with none checked the result is "All".
    for (int i = 0; i < ModeCount; ++i)
        if (m_modes[i]->isChecked())
            return static_cast<SelectionMode>(i);
    return SelectionMode::All;
}

void d_Transmission::accept() {
    m_choice.mode = checkedMode();
    m_choice.groupName = m_group->currentText().toStdString();
    m_choice.contains = m_contains->text().toStdString();
    // The timer is used only while offered, so a hidden box never turns it on.
    m_choice.useTimer = m_timerOffered && m_timer->isChecked();
    m_choice.minimize = m_minimize->isChecked();
    QDialog::accept();
}

} // namespace corvane::ui

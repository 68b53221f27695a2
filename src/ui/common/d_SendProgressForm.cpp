/*
 * Builds the non-modal progress dialog and wires the bridge's signals straight to its labels and
 * bar, so each queued update is painted when the UI thread handles it. The Cancel button, Escape
 * and the close box all end in reject. reject calls the owner's cancel callback only the first
 * time and then hides the dialog. The accessors read back what the widgets show.
 */
#include "common/d_SendProgressForm.h"

#include "common/SendObserverBridge.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int MinimumWidth = 420;
}

d_SendProgressForm::d_SendProgressForm(SendObserverBridge& bridge, std::function<void()> cancel,
                                       QWidget* parent)
    : QDialog(parent), m_cancelRun(std::move(cancel)) {
    setObjectName("d_SendProgressForm");
    setWindowTitle(tr("Sending Mail"));
    setModal(false);
    setMinimumWidth(MinimumWidth);
    m_counter = new QLabel(this);
    m_counter->setObjectName("counterLine");
    m_counter->setAccessibleName(tr("Mail number"));
    m_status = new QLabel(this);
    m_status->setObjectName("statusLine");
    m_status->setAccessibleName(tr("Status"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("progressBar");
    m_bar->setAccessibleName(tr("Progress"));
    // A range of 0..1 at value 0 shows an empty bar until the first progressChanged sets the real
    // maximum.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("cancelButton");
    // As the default button it makes Enter cancel the run too.
    m_cancel->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_counter);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &d_SendProgressForm::reject);
    connect(&bridge, &SendObserverBridge::statusChanged, m_status, &QLabel::setText);
    connect(&bridge, &SendObserverBridge::counterChanged, this, [this](int mailNumber, int total) {
        // For example, mail 3 of 12 reads "3  /  12".
        m_counter->setText(QStringLiteral("%1  /  %2").arg(mailNumber).arg(total));
    });
    connect(&bridge, &SendObserverBridge::progressChanged, this, [this](int value, int maximum) {
        // The range is set again on every update, so a total that changes during the run still
        // fills the bar in proportion.
        m_bar->setRange(0, maximum);
        m_bar->setValue(value);
    });
}

QString d_SendProgressForm::counterText() const {
    return m_counter->text();
}

QString d_SendProgressForm::statusText() const {
    return m_status->text();
}

int d_SendProgressForm::progressValue() const {
    return m_bar->value();
}

int d_SendProgressForm::progressMaximum() const {
    return m_bar->maximum();
}

void d_SendProgressForm::reject() {
    // The command in progress fails at once; the run ends at its next check and the owner takes over.
    if (!m_cancelled && m_cancelRun) {
        // Set before the callback, so a later reject (button, then close box) never calls it a
        // second time.
        m_cancelled = true;
        m_cancelRun();
    }
    QDialog::reject();
}

} // namespace corvane::ui

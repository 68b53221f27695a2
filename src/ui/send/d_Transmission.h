#pragma once
// The Transmission dialog: which records the send goes to.

#include "transmit/TransmissionChoice.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

namespace corvane::ui {

class RecordCountWorker;

/// Five choices (all, selected, not yet sent, a group, addresses containing a text), the hidden "Send using
/// Timer" option and "Minimize Corvane window when sending". `groups` are the groups offered (without
/// Unsubscribe and Bounced); the list is filled when "Send to group" is checked. choice() is valid after OK.
/// Beside each choice stands the number of records it sends to, as `count` gives it (none without one);
/// `count` runs on a worker thread, so the dialog answers at once however large the database is.
class d_Transmission : public QDialog {
    Q_OBJECT
public:
    using RecordCounter = std::function<std::optional<std::int64_t>(const transmit::TransmissionChoice&)>;
    d_Transmission(std::vector<std::string> groups, QWidget* parent = nullptr, RecordCounter count = {});

    /// Offers "Send using Timer" (hidden unless the timer can count down).
    void offerTimer(bool offered);
    /// Checks the choice, group and text of an earlier Send (a group no longer there is not chosen).
    void preset(const transmit::TransmissionChoice& choice);
    [[nodiscard]] const transmit::TransmissionChoice& choice() const { return m_choice; }

public slots:
    void accept() override;

private:
    void fillGroups();
    void containsEdited(const QString& text);
    void check(transmit::SelectionMode mode);
    [[nodiscard]] transmit::SelectionMode checkedMode() const;
    /// Asks for the count of choice `mode` (the group and the text as they stand).
    void showCount(transmit::SelectionMode mode);
    /// Shows the count of choice `mode`: `found` records, -1 for none known.
    void countArrived(int mode, qint64 found);

    std::vector<std::string> m_groups;
    QRadioButton* m_modes[5] = {};
    QLabel* m_counts[5] = {};
    RecordCounter m_count;
    RecordCountWorker* m_counter = nullptr;
    QTimer* m_containsCount = nullptr; ///< counts the typed text once typing pauses
    QComboBox* m_group = nullptr;
    QLineEdit* m_contains = nullptr;
    QCheckBox* m_timer = nullptr;
    QCheckBox* m_minimize = nullptr;
    bool m_timerOffered = false;
    transmit::TransmissionChoice m_choice;
};

} // namespace corvane::ui

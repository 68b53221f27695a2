#pragma once
// The Transmission dialog: which records the send goes to.

#include "transmit/TransmissionChoice.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace corvane::ui {

/// Five choices (all, selected, not yet sent, a group, addresses containing a text), the hidden "Send using
/// Timer" option and "Minimize Corvane window when sending". `groups` are the groups offered (without
/// Unsubscribe and Bounced); the list is filled when "Send to group" is checked. choice() is valid after OK.
class d_Transmission : public QDialog {
    Q_OBJECT
public:
    d_Transmission(std::vector<std::string> groups, QWidget* parent = nullptr);

    /// Offers "Send using Timer" (hidden unless the timer can count down).
    void offerTimer(bool offered);
    [[nodiscard]] const transmit::TransmissionChoice& choice() const { return m_choice; }

public slots:
    void accept() override;

private:
    void fillGroups();
    void containsEdited(const QString& text);
    void check(transmit::SelectionMode mode);
    [[nodiscard]] transmit::SelectionMode checkedMode() const;

    std::vector<std::string> m_groups;
    QRadioButton* m_modes[5] = {};
    QComboBox* m_group = nullptr;
    QLineEdit* m_contains = nullptr;
    QCheckBox* m_timer = nullptr;
    QCheckBox* m_minimize = nullptr;
    bool m_timerOffered = false;
    transmit::TransmissionChoice m_choice;
};

} // namespace corvane::ui

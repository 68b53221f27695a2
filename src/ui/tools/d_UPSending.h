#pragma once
// The preferences' own page "Sending and signing": the settings this program added beyond the
// pages General, Text and Mail (List-Unsubscribe, DKIM with a key check, the send confirmation, deferred
// mails), so that none of them needs the command line.

#include "transmit/SendingSigningForm.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace corvane::ui {

class StepRangeSpinBox;

/// Shows and collects a transmit::SendingSigningForm. "Browse..." chooses the DKIM key file through
/// FileDialog; "Check key" signs a sample mail with the key the fields name and verifies it with the key's
/// public half (compose::CheckDkimKey), and says the outcome in a box.
class d_UPSending : public QWidget {
    Q_OBJECT
public:
    explicit d_UPSending(QWidget* parent = nullptr);

    void showForm(const transmit::SendingSigningForm& form);
    [[nodiscard]] transmit::SendingSigningForm form() const;
    /// Moves the focus to the control of `field` (after a refusal of OK).
    void focusField(transmit::SendingSigningField field);

private:
    void chooseKeyFile();
    void checkKey();

    QCheckBox* m_listUnsubscribe;
    QLineEdit* m_url;
    QLineEdit* m_domain;
    QLineEdit* m_selector;
    QLineEdit* m_keyFile;
    QPushButton* m_browse;
    QPushButton* m_checkKey;
    QCheckBox* m_confirmSend;
    StepRangeSpinBox* m_deferWait;
    StepRangeSpinBox* m_deferCount;
};

} // namespace corvane::ui

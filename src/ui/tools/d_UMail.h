#pragma once
// The preferences' "Mail" page: error handling and batches while sending, further addresses, line length,
// default recipient field, test address, unsubscribe requests and their mailbox, separate log files, and
// the hidden treatment of returned mails.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane::settings {
struct PreferencesForm;
}

namespace corvane::ui {

class StepRangeSpinBox;

/// Shows and collects the Mail page's part of a settings::PreferencesForm. "Server" calls `editMailbox`
/// (the unsubscribe mailbox dialog, which stores its own keys). "Choose save location" asks for a folder
/// through FileDialog, starting at the current location (created first when it does not exist).
class d_UMail : public QWidget {
    Q_OBJECT
public:
    /// `captions`: the captions of the 20 database fields.
    d_UMail(const std::vector<std::string>& captions, std::function<void()> editMailbox,
            QWidget* parent = nullptr);

    void showForm(const settings::PreferencesForm& form);
    void collectForm(settings::PreferencesForm& form) const;

    /// The button of the save location, where the 706 refusal puts the focus.
    [[nodiscard]] QPushButton* saveLocationButton() const { return m_saveLocationButton; }

private:
    QWidget* buildSending();
    QWidget* buildUnsubscribe();
    QWidget* buildLogs();
    void enableControls();
    void chooseSaveLocation();

    std::function<void()> m_editMailbox;
    std::vector<QRadioButton*> m_sendContinue;
    std::vector<QRadioButton*> m_addrSetType;
    std::vector<QRadioButton*> m_length;
    QComboBox* m_recipientField;
    StepRangeSpinBox* m_oneTimeSend = nullptr;
    StepRangeSpinBox* m_sendWait = nullptr;
    StepRangeSpinBox* m_connectWait = nullptr;
    QLineEdit* m_testAddress = nullptr;
    std::vector<QRadioButton*> m_useAllMail;
    QLineEdit* m_subject = nullptr;
    std::vector<QRadioButton*> m_deleteAfterCheck;
    QCheckBox* m_checkAllMail = nullptr;
    QLineEdit* m_lastMails = nullptr;
    QPushButton* m_serverButton = nullptr;
    QCheckBox* m_saveSeparateLog = nullptr;
    QPushButton* m_saveLocationButton = nullptr;
    QLabel* m_saveLocation = nullptr;
    std::string m_location;
    QGroupBox* m_returned = nullptr; ///< "Treatment of Returned Emails": hidden, its values kept
    std::vector<QRadioButton*> m_moveBounced;
    std::vector<QRadioButton*> m_delBounced;
};

} // namespace corvane::ui

#pragma once
// "POP3 Server Settings": the mailbox of the returned-mail check (opened from the server settings) or of
// the unsubscribe check with its stop mail address (opened from the preferences), with a connection test.

#include "mailbox/MailboxSettings.h"
#include "mailbox/Pop3ServerForm.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace corvane::ui {

/// Edits one POP3 mailbox. OK checks the form (mailbox::CheckPop3Form), then hands it to the store step,
/// which may refuse with a reason (the dialog then says so and stays open). The password field never
/// shows its text. "Connection Test" connects on a thread of its own and reports in a box; its failures
/// go to the connection log at `logFile`, the password never.
class d_Pop3ServerSetting : public QDialog {
    Q_OBJECT
public:
    /// Takes the accepted form; returns why it could not be kept, or an empty text.
    using Store = std::function<std::string(const mailbox::Pop3ServerForm&)>;

    d_Pop3ServerSetting(mailbox::Pop3FormKind kind, const mailbox::Pop3ServerForm& form,
                        std::filesystem::path logFile, Store store = {}, QWidget* parent = nullptr);
    ~d_Pop3ServerSetting() override;

    /// The form as the fields hold it.
    [[nodiscard]] mailbox::Pop3ServerForm form() const;

    void accept() override;

    /// The form of the unsubscribe mailbox for `s`; OK writes it to `settingsFile` and into `s`. True on OK.
    static bool editUnsubscribeMailbox(QWidget* parent, settings::Settings& s,
                                       const std::filesystem::path& settingsFile,
                                       const std::filesystem::path& logFile);

signals:
    /// The connection test ended (its box has been answered).
    void connectionTestEnded();

private:
    /// Shows the first problem of the form and moves the focus to its field; false when there is one.
    bool formAcceptable(bool connectionTest);
    void testConnection();
    void showTestResult(const mailbox::Pop3TestResult& result);

    mailbox::Pop3FormKind m_kind;
    std::filesystem::path m_logFile;
    Store m_store;
    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_port;
    QCheckBox* m_useSsl;
    QCheckBox* m_allowUntrusted;
    QLineEdit* m_stopMail = nullptr;
    QPushButton* m_testButton;
    std::jthread m_test;
};

} // namespace corvane::ui

#pragma once
// The main window's client area: the mail header, the Text and HTML pages, the buttons under them and
// the attachment area, each with its collapse button.

#include "session/MailSession.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace corvane::ui {

/// The controls of the mail; the main window fills them from the session and reads them back.
class MailPanel : public QWidget {
    Q_OBJECT
public:
    explicit MailPanel(QWidget* parent = nullptr);

    /// Shows the header texts and the body (lines ended by CR LF in the mail).
    void showFields(const session::MailFields& fields);
    /// The header texts and the body as the mail keeps them (lines ended by CR LF).
    [[nodiscard]] session::MailFields fields() const;
    /// Shows the attachment list.
    void showAttachments(const std::vector<std::string>& attachments);
    /// The rows selected in the attachment list.
    [[nodiscard]] std::vector<int> selectedAttachments() const;

    [[nodiscard]] QLineEdit* senderAddressEdit() const { return m_senderAddress; }
    [[nodiscard]] QLineEdit* senderNameEdit() const { return m_senderName; }
    [[nodiscard]] QLineEdit* recipientEdit() const { return m_recipient; }
    [[nodiscard]] QLineEdit* subjectEdit() const { return m_subject; }
    [[nodiscard]] QPlainTextEdit* textBodyEdit() const { return m_textBody; }
    [[nodiscard]] QWebEngineView* htmlView() const { return m_htmlView; }
    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }
    [[nodiscard]] QPushButton* richTextButton() const { return m_richText; }
    [[nodiscard]] QPushButton* sendButton() const { return m_send; }
    [[nodiscard]] QPushButton* testButton() const { return m_test; }
    [[nodiscard]] QPushButton* previewButton() const { return m_preview; }
    [[nodiscard]] QListWidget* attachmentList() const { return m_attachments; }
    [[nodiscard]] QPushButton* deleteAttachmentButton() const { return m_deleteAttachment; }
    [[nodiscard]] QPushButton* allocationButton() const { return m_allocation; }
    /// The four header fields and the body: the controls a merge tag can go into.
    [[nodiscard]] QList<QWidget*> textControls() const;

signals:
    /// The user changed the text of a header field or of the body (not showFields, not a key that moves).
    void edited();

private:
    QGroupBox* buildHeader();
    QGroupBox* buildAttachments();
    void toggleHeader();
    void toggleAttachments();

    QLineEdit* m_senderAddress = nullptr;
    QLineEdit* m_senderName = nullptr;
    QLineEdit* m_recipient = nullptr;
    QLineEdit* m_subject = nullptr;
    QList<QWidget*> m_collapsibleHeader; ///< labels and fields the header's "-" hides
    QPushButton* m_headerToggle = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPlainTextEdit* m_textBody = nullptr;
    QWebEngineView* m_htmlView = nullptr;
    QPushButton* m_richText = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_preview = nullptr;
    QListWidget* m_attachments = nullptr;
    QPushButton* m_deleteAttachment = nullptr;
    QPushButton* m_allocation = nullptr;
    QPushButton* m_attachmentToggle = nullptr;
    bool m_showing = false; ///< showFields is filling the controls: no edit of the user's
};

} // namespace corvane::ui

#pragma once
// The mail preview: the mail as it is sent to one record at a time, as text (with an optional header
// block) and as HTML, with the HTML pane's size beside common phone screen sizes.

#include "preview/MailPreviewForm.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace corvane::ui {

/// Modal. Owns `form`, whose browser page goes when the window goes. The Text page shows its text in
/// `textFont` (the main window's editor font). The window's placement is kept in `settingsFile`.
class d_Preview : public QDialog {
    Q_OBJECT
public:
    d_Preview(QWidget* parent, std::unique_ptr<preview::MailPreviewForm> form, const QFont& textFont,
              std::filesystem::path settingsFile);
    ~d_Preview() override;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSizeColumn();
    /// Shows the current record on both pages, the counter and the buttons.
    void showRecord();
    void showPaneSize();

    std::unique_ptr<preview::MailPreviewForm> m_form;
    std::filesystem::path m_settingsFile;
    QTabWidget* m_tabs = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWebEngineView* m_html = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_counter = nullptr;
    QCheckBox* m_selectedOnly = nullptr;
    QCheckBox* m_header = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_width = nullptr;
};

} // namespace corvane::ui

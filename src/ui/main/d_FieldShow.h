#pragma once
// The field window: one button per merge field; a click hands the field's merge tag to the main window.

#include <QWidget>

#include <string>
#include <vector>

class QPushButton;
class QScrollArea;

namespace corvane::ui {

/// A tool window beside the main window listing the merge fields in one column that scrolls when the
/// window is lower than the column. A click puts the field's tag on the clipboard and reports it; the main
/// window puts it into the control that last had the focus.
class d_FieldShow : public QWidget {
    Q_OBJECT
public:
    explicit d_FieldShow(QWidget* parent = nullptr);

    /// Labels the buttons with the 24 field captions (the 20 database fields, "Date", "Text 1" to "Text 3").
    void setCaptions(const std::vector<std::string>& captions);

signals:
    /// A button was clicked: "[[" + caption + "]]" (already on the clipboard).
    void tagChosen(const QString& tag);
    /// The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Makes the window wide enough to show every caption whole.
    void fitCaptions();
    void chooseField(int position);

    QScrollArea* m_scroll;
    std::vector<QPushButton*> m_buttons;
    std::vector<QString> m_captions;
};

} // namespace corvane::ui

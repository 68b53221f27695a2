#pragma once
// The form editor: a wizard over the marked items of a template page, one step per item. A step replaces a
// picture (fitted in Graphic Edit, or a web address), a background colour, or a styled text, and shows the
// item beside the template's picture of the step.

#include "app/Folders.h"
#include "html/FormEditor.h"

#include <QDialog>
#include <QFont>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTextCharFormat;
class QTextEdit;
class QTimer;
class QWebEngineView;

namespace corvane::ui {

/// Edits "index.html" of the working folder of `folders` with the HTML body's `files`; `templateName` finds
/// the template's step pictures. `baseFont` is the text box's own font: texts in it carry no face or size.
/// "Done" finishes the run (the page and its files go to the main preview folder) and accepts.
class d_FormEdit : public QDialog {
    Q_OBJECT
public:
    d_FormEdit(const app::Folders& folders, const std::string& templateName, std::vector<std::string> files,
               const QFont& baseFont, QWidget* parent = nullptr);

    /// Empty when the page was read; else why the editor cannot run.
    [[nodiscard]] const QString& problem() const { return m_problem; }
    /// After "Done": the files of the HTML body.
    [[nodiscard]] const std::vector<std::string>& files() const { return m_files; }

    /// Goes to step `index` as Next>> and Go Back do (for the tour).
    void goToStep(int index);

    /// The text box's content as styled runs, and the reverse (also for tests).
    [[nodiscard]] std::vector<html::RichRun> boxRuns() const;
    void setBoxRuns(const std::vector<html::RichRun>& runs);

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStep(int index);
    /// Takes the text box into the page.
    void applyStep();
    void moveBy(int delta);
    void selectPicture();
    void enterUrl();
    void editStyle();
    void deleteFromWorkingFolder(const std::optional<std::string>& name);
    void writeItemPage(const html::EditorStep& step);
    /// The item page again with the text box as it stands (while the user types).
    void showTypedText();
    [[nodiscard]] QTextCharFormat charFormat(const html::RichFormat& format) const;
    [[nodiscard]] html::RichFormat richFormat(const QTextCharFormat& format) const;

    std::filesystem::path m_working;
    std::filesystem::path m_mainPreview;
    std::filesystem::path m_templateFolder;
    QFont m_baseFont;
    std::optional<html::FormEditor> m_editor;
    std::vector<html::RichRun> m_shownRuns;
    std::vector<std::string> m_files;
    QString m_problem;
    bool m_changed = false;

    QWebEngineView* m_itemView;
    QLabel* m_stepPicture;
    QLabel* m_caption;
    QLabel* m_stepNumber;
    QPushButton* m_select;
    QPushButton* m_url;
    QPushButton* m_style;
    QTextEdit* m_text;
    QPushButton* m_back;
    QPushButton* m_next;
    QTimer* m_typing; ///< shows the typed text a moment after the last key
};

} // namespace corvane::ui

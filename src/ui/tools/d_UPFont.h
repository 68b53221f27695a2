#pragma once
// The preferences' "Text" page: the text editor's font with a sample, and the date format of the merge.

#include "settings/PreferencesForm.h"

#include <QFont>
#include <QWidget>

#include <vector>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace corvane::ui {

/// Shows and collects the Text page's part of a settings::PreferencesForm. "Font" opens the platform's
/// font dialog (objectName "fontDialog") preset with the current font; on OK the sample shows the font
/// chosen, bold and italic included (they are refused when the preferences end with OK).
class d_UPFont : public QWidget {
    Q_OBJECT
public:
    d_UPFont(std::vector<settings::DateFormatChoice> dates, QWidget* parent = nullptr);

    void showForm(const settings::PreferencesForm& form);
    void collectForm(settings::PreferencesForm& form) const;

    /// The editor font of a face and point size, as the main window's text body and this sample use it.
    [[nodiscard]] static QFont EditorFont(const settings::EditorFont& font);

private:
    void chooseFont();
    void showSample();

    std::vector<settings::DateFormatChoice> m_dates;
    settings::EditorFont m_font;
    QPlainTextEdit* m_sample;
    QPushButton* m_fontButton;
    QComboBox* m_dateFormat;
};

} // namespace corvane::ui

#pragma once
// The preferences' "General" page: start screen, toolbar, database interface, string field length,
// Auto-Wrap menu entry, log window while sending, field names in exports.

#include <QWidget>

#include <vector>

class QComboBox;
class QRadioButton;

namespace corvane::settings {
struct PreferencesForm;
}

namespace corvane::ui {

/// Shows and collects the General page's part of a settings::PreferencesForm.
class d_UPGeneral : public QWidget {
    Q_OBJECT
public:
    explicit d_UPGeneral(QWidget* parent = nullptr);

    void showForm(const settings::PreferencesForm& form);
    void collectForm(settings::PreferencesForm& form) const;

private:
    std::vector<QRadioButton*> m_startShortcut;
    std::vector<QRadioButton*> m_toolbar;
    std::vector<QRadioButton*> m_ui;
    std::vector<QRadioButton*> m_wrap;
    std::vector<QRadioButton*> m_logView;
    std::vector<QRadioButton*> m_dbExportItem;
    QComboBox* m_strFieldSize;
};

} // namespace corvane::ui

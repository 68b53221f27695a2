#pragma once
// The dialog "Input URL": the web address of a template's picture.

#include <QDialog>

class QLineEdit;

namespace corvane::ui {

/// One address field with OK and Cancel, starting with the picture's current value.
class d_UrlSetting : public QDialog {
    Q_OBJECT
public:
    explicit d_UrlSetting(const QString& current, QWidget* parent = nullptr);
    [[nodiscard]] QString url() const;

private:
    QLineEdit* m_url;
};

} // namespace corvane::ui

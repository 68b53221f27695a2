#pragma once
// The "Save As Template" dialog: the name of the template to save.

#include <QDialog>

class QLineEdit;

namespace corvane::ui {

/// Asks for a template name; the field starts with `typed` (the name typed the time before, if any).
class d_SSTemplate : public QDialog {
    Q_OBJECT
public:
    explicit d_SSTemplate(const QString& typed, QWidget* parent = nullptr);

    /// The name in the field.
    [[nodiscard]] QString name() const;

private:
    QLineEdit* m_name;
};

} // namespace corvane::ui

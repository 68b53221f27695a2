#pragma once
// The field whose values "Delete data using file..." compares: "Choose field to compare:".

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace corvane::ui {

/// A drop-down list of the field captions (the 24 merge positions).
class d_SelectField : public QDialog {
    Q_OBJECT
public:
    d_SelectField(const std::vector<std::string>& captions, QWidget* parent = nullptr);
    [[nodiscard]] std::string chosen() const;

private:
    QComboBox* m_fields;
};

/// The chosen caption, nothing when the dialog was cancelled.
[[nodiscard]] std::optional<std::string> ChooseCompareField(QWidget* parent,
                                                            const std::vector<std::string>& captions);

} // namespace corvane::ui

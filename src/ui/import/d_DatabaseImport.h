#pragma once
// "Select Data to Import" (the columns to keep, and whether the first row holds their names) and, in its
// compare mode, "Select field to compare" (the one column whose values delete records).

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QListWidget;

namespace corvane::ui {

class d_DatabaseImport : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Import, Compare };
    /// One entry per cell of `firstRow`: ticked boxes (Import) or a single choice (Compare).
    d_DatabaseImport(Mode mode, const std::vector<std::string>& firstRow, QWidget* parent = nullptr);

    /// Import: the ticks, one per column.
    [[nodiscard]] std::vector<bool> ticked() const;
    /// Import: "Use the data from the first record as the data field names."
    [[nodiscard]] bool firstRowIsHeader() const;
    /// Compare: the chosen 0-based column, -1 for none.
    [[nodiscard]] int chosenColumn() const;

public slots:
    /// Import: refuses more than 20 ticks (text 550) and none (text 681); the dialog stays.
    void accept() override;

private:
    Mode m_mode;
    QListWidget* m_list;
    QCheckBox* m_header = nullptr;
};

} // namespace corvane::ui

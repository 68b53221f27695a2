#pragma once
// "DataBase Contents" of an import: the first rows of the file arranged onto the 20 record fields, with
// "Move To Right" and "Move To Left" to rearrange the columns before the rows are added.

#include "db/ImportMapping.h"

#include <QDialog>

class QCheckBox;
class QTableWidget;

namespace corvane::ui {

/// Shows `preview` (the rows it holds are the file's first ones, not the whole file). OK leaves the
/// arrangement in arranged(); the import itself is the caller's.
class d_DataBaseImportContents : public QDialog {
    Q_OBJECT
public:
    d_DataBaseImportContents(db::PreparedImport preview, bool openAfterImport, QWidget* parent = nullptr);

    /// The layout and header texts as arranged.
    [[nodiscard]] const db::PreparedImport& arranged() const { return m_preview; }
    /// "Open database after importing".
    [[nodiscard]] bool openAfterImport() const;

private:
    /// Exchanges the current column with its neighbour `step` (-1 left, +1 right) within fields 1 to 20.
    void move(int step);
    void showColumn(int field);

    db::PreparedImport m_preview;
    QTableWidget* m_table;
    QCheckBox* m_openAfter;
};

} // namespace corvane::ui

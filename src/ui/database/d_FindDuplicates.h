#pragma once
// The dialog "Find Duplicate Data": the displayed records whose value in one field repeats, with equal
// values together, and "Delete" for the record chosen.

#include <QDialog>

class QPushButton;
class QTableView;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

class DuplicateListModel;

/// Lists the records of the editor's view whose value in `field` (1 to 20) occurs more than once in the
/// whole table. "Delete" removes the chosen record with its memberships in the main transaction and lists
/// anew; the dialog stays open. `data` is the caller's and must outlive the dialog.
class d_FindDuplicates : public QDialog {
    Q_OBJECT
public:
    d_FindDuplicates(db::TDbData& data, int field, QWidget* parent = nullptr);

    /// Records deleted while the dialog was open.
    [[nodiscard]] int deleted() const { return m_deleted; }

private:
    void list();
    void deleteChosen();

    db::TDbData& m_data;
    int m_field;
    DuplicateListModel* m_model;
    QTableView* m_table;
    int m_deleted = 0;
};

/// "Find Duplicate Data" on editor column `column`: text 417 (caption 460) when it holds no field.
/// Returns the number of records deleted; the editor refreshes its view afterwards in any case.
int FindDuplicates(QWidget* parent, db::TDbData& data, int column);

} // namespace corvane::ui

#pragma once
// The database editor "DataBase Contents": groups on the left, the records of the chosen group on the
// right, an edit bar for the current cell, a toolbar, a status bar and the editor's menu.

#include "db/EditorCommands.h"
#include "db/RecordQuery.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidgetItem;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

class EditorForms;
class EditorMenus;
class GroupCommands;
class GroupList;
class GridPrintCommands;
class RecordTable;
class RecordTableModel;

/// Edits the database of `session`, which must outlive the window. Every change stays in the database's
/// working copy; only "Save DataBase File" (or saving the project) writes a file of the user. Run it with
/// exec(): it ends with Accepted when it was closed normally (after the save question of the database).
class d_EditDialog : public QDialog {
    Q_OBJECT
public:
    explicit d_EditDialog(session::MailSession& session, QWidget* parent = nullptr);

    /// Every close goes through the database's save question; a cancelled question keeps the window.
    void done(int result) override;

    /// Turns the filter of the "Data Filtering" dialog on: its `conditions` (BuildFilterConditions) joined
    /// with "or" or "and". No conditions turn the filter off.
    void applyFilter(const std::vector<std::string>& conditions, bool joinWithOr = false);

    [[nodiscard]] RecordTableModel& records() { return *m_model; }
    /// The grid printout's settings, printer and preview.
    [[nodiscard]] GridPrintCommands& printing() { return *m_printing; }

    /// "Delete data using file...": deletes every record whose field with `caption` equals one of
    /// `values`, says whether any was deleted (427 or 426) and shows the records anew.
    void deleteByValues(const std::string& caption, const std::vector<std::string>& values);

protected:
    /// The Delete key in the records list is "Delete Record from Group".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectCommands();
    void connectLists();
    void reloadAll();
    /// Runs the view's query again and shows it from the first row.
    void refreshRecords();
    void groupChosen();
    void currentCellChanged(const QModelIndex& current);
    void editBarEdited(const QString& text);
    void updateMenus();
    void updateStatus();

    void openDatabaseFile();
    void saveProjectData();
    void saveDatabaseFile();
    void moveColumn(db::ColumnMove move);
    void deleteRecords(bool permanently);
    void bulkSelect(void (db::TDbData::*command)());
    void sortCurrentColumn(bool ascending);
    void setDisplayMode(db::DisplayMode mode);
    void checkMailbox(bool returnedMail);
    /// The records list's context menu at `position` (viewport coordinates): "Add to Group" with every
    /// group entry the selected records can go to (the keyboard's way to what a drag does) and the record
    /// commands.
    void showRecordMenu(const QPoint& position);

    session::MailSession& m_session;
    db::TDbData& m_data;
    db::EditorCommands m_commands;
    EditorMenus* m_menus;
    EditorForms* m_forms;
    GridPrintCommands* m_printing;
    GroupList* m_groups;
    GroupCommands* m_groupCommands;
    RecordTable* m_table;
    RecordTableModel* m_model;
    QLineEdit* m_editBar;
    QLabel* m_status;
    int m_currentColumn = -1;
    int m_sortColumn = -1; ///< the column a header click sorted last
    bool m_sortAscending = true;
    bool m_filterOn = false;
};

} // namespace corvane::ui

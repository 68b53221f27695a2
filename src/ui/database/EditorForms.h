#pragma once
// The database editor's commands that open the forms and tools of the database: record form, Add Group,
// Data Filtering, Search and Replace, duplicates, address checks and Auto Group.

#include <QObject>

#include <functional>

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

class EditorMenus;
class GroupList;
class RecordTable;
class RecordTableModel;

/// Connects the menu's form commands of the editor `window` to their dialogs and shows what they changed.
/// Everything given belongs to the window and lives as long as it.
class EditorForms : public QObject {
    Q_OBJECT
public:
    /// `refresh` runs the view's query again, `applyFilter` turns the filter dialog's choice on,
    /// `reloadGroups` shows the groups anew.
    struct Window {
        QWidget* widget;
        EditorMenus* menus;
        GroupList* groups;
        RecordTable* table;
        RecordTableModel* model;
        std::function<void()> refresh;
        std::function<void(const std::vector<std::string>&, bool)> applyFilter;
        std::function<void()> reloadGroups;
    };
    EditorForms(Window window, session::MailSession& session);

    /// The record form for a double click on view row `row`: edit mode, or add mode in an empty database.
    void editRecords(int row);

private:
    void connectCommands();
    /// The field (1-based) records added by the form go into the group of, 0 for none.
    [[nodiscard]] int autoGroupField() const;
    [[nodiscard]] int currentColumn() const;
    /// Makes a cell current and shows it (the tools' found cells).
    void showCell(int row, int column);

    Window m_window;
    session::MailSession& m_session;
};

} // namespace corvane::ui

/*
 * Wires the editor's form and tool actions to their dialogs and, after each one, updates the
 * window's view, groups or current cell. The constructor connects every handler at once, so the
 * menus must already hold the named actions. Each handler reads the current column and the
 * session's database when it fires. Search and Replace and the address check also get a callback
 * that makes a found cell current.
 */
#include "database/EditorForms.h"

#include "common/UiText.h"
#include "database/AddR.h"
#include "database/AddressCheckCommand.h"
#include "database/CleanupCommands.h"
#include "database/EditorMenus.h"
#include "database/GroupList.h"
#include "database/RecordTable.h"
#include "database/RecordTableModel.h"
#include "database/d_AddGroup.h"
#include "database/d_AutoGroup.h"
#include "database/d_DataFiltering.h"
#include "database/d_FindAndReplace.h"
#include "database/d_FindDuplicates.h"
#include "session/MailSession.h"

#include <QAction>

#include <algorithm>

namespace corvane::ui {

EditorForms::EditorForms(Window window, session::MailSession& session)
    : QObject(window.widget), m_window(std::move(window)), m_session(session) {
    connectCommands();
}

int EditorForms::autoGroupField() const {
    const settings::Settings& settings = m_session.settings();
    // The settings hold the field 0-based, and the result is 1-based so that 0 can mean none. For
    // example, grouping enabled with field 2 gives 3, while grouping disabled or a negative field
    // gives 0.
    return settings.autoGroupEnabled != 0 && settings.autoGroupField >= 0 ? settings.autoGroupField + 1 : 0;
}

int EditorForms::currentColumn() const {
    // Gives -1 when no cell is current, and that value is passed to the commands as it is.
    return m_window.table->currentIndex().isValid() ? m_window.table->currentIndex().column() : -1;
}

void EditorForms::showCell(int row, int column) {
    // The model is told its rows changed before the index is built, so the cell is located in
    // current data.
    m_window.model->rowsChanged();
    const QModelIndex cell = m_window.model->index(row, column);
    m_window.table->setCurrentIndex(cell);
    m_window.table->scrollTo(cell);
}

void EditorForms::editRecords(int row) {
    db::TDbData& data = m_session.database();
    // An empty database has nothing to edit, so a double click opens the form in add mode, and the
    // query is rerun only if records were added.
    if (data.CountRecords() == 0) {
        if (!AddRecords(m_window.widget, data, autoGroupField()).empty())
            m_window.refresh();
        return;
    }
    const EditedRecords edited = EditRecords(m_window.widget, data, row, autoGroupField());
    if (edited.saved)
        showCell(edited.position, std::max(currentColumn(), 0));
}

void EditorForms::connectCommands() {
    QWidget* parent = m_window.widget;
    db::TDbData& data = m_session.database();
    auto on = [this](const char* name, auto slot) {
        // Uses this object as the connection's context, so every connection ends when it is
        // destroyed.
        connect(m_window.menus->action(name), &QAction::triggered, this, slot);
    };
    const ShowCell show = [this](const db::CellPosition& cell) { showCell(cell.row, cell.column); };
    on("actionAddGroup", [this, parent, &data] {
        if (const auto group = AddGroup(parent, data)) {
            m_window.groups->addGroupEntry(group->id, ToQ(group->name));
            m_window.groups->choose(group->id);
        }
    });
    on("actionAddRecord", [this, parent, &data] {
        if (!AddRecords(parent, data, autoGroupField()).empty())
            m_window.refresh();
    });
    on("actionFilteringOn", [this, parent, &data] {
        if (const auto choice = EditFilter(parent, data))
            m_window.applyFilter(choice->conditions, choice->joinWithOr);
    });
    on("actionSearchReplace", [this, parent, &data, show] {
        std::optional<db::CellPosition> current;
        if (currentColumn() >= 0)
            current = db::CellPosition{m_window.table->currentIndex().row(), currentColumn()};
        if (FindAndReplace(parent, data, m_session.settings(), current, show))
            m_window.model->rowsChanged();
    });
    on("actionFindDuplicates", [this, parent, &data] {
        (void)FindDuplicates(parent, data, currentColumn());
        m_window.refresh();
    });
    on("actionDeleteAllDuplicates", [this, parent, &data] {
        (void)DeleteAllDuplicates(parent, data, currentColumn());
        m_window.refresh();
    });
    on("actionCheckMailAddresses",
       [this, parent, &data, show] { (void)CheckAddresses(parent, data, currentColumn(), show); });
    on("actionDeleteInvalidAddresses", [this, parent, &data] {
        (void)DeleteAllInvalidAddresses(parent, data, currentColumn());
        m_window.refresh();
    });
    on("actionAutoGroup", [this, parent, &data] {
        if (AutoGroup(parent, data, m_session.settings()))
            m_window.reloadGroups();
    });
}

} // namespace corvane::ui

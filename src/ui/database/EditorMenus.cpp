/*
 * Builds the editor's menu bar, its four menus and the toolbar, and registers every action under
 * its object name. Each action is made through add. add parents the action to the window and also
 * adds it there, so its shortcut works anywhere in the window, and records it in a name map. Other
 * code reaches an action only by name through action(). The toolbar picks its buttons the same
 * way, so it is built after the menus.
 */
#include "database/EditorMenus.h"

#include "common/ToolBarButtons.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace corvane::ui {

EditorMenus::EditorMenus(QWidget* window) : QObject(window), m_window(window), m_bar(new QMenuBar(window)) {
    m_bar->setObjectName("editorMenuBar");
    // Menus appear in the order they are added, and Filtering's two plain entries are built
    // inline.
    buildFileMenu(m_bar->addMenu(tr("&File")));
    buildEditMenu(m_bar->addMenu(tr("&Edit")));
    QMenu* filtering = m_bar->addMenu(tr("F&iltering"));
    add(filtering, "actionFilteringOn", tr("Filtering &On"));
    add(filtering, "actionFilteringOff", tr("Filtering O&ff"));
    buildDisplayMenu(m_bar->addMenu(tr("&Display")));
    buildToolBar();
}

// The action is parented to the window rather than the menu, so the window deletes it. A second
// add under the same name would overwrite the map entry, and the earlier action could no longer be
// found by name.
QAction* EditorMenus::add(QMenu* menu, const char* name, const QString& text) {
    auto* action = new QAction(text, m_window);
    action->setObjectName(name);
    m_window->addAction(action);
    menu->addAction(action);
    m_actions[name] = action;
    return action;
}

// Uses find rather than operator[], so an unknown name gives nullptr and adds no empty entry.
QAction* EditorMenus::action(const QString& name) const {
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

void EditorMenus::buildFileMenu(QMenu* menu) {
    add(menu, "actionOpenDatabaseFile", tr("&Open DataBase File"));
    add(menu, "actionSaveProjectData", tr("Save &Project Data"));
    add(menu, "actionSaveDatabaseFile", tr("&Save DataBase File"));
    menu->addSeparator();
    add(menu, "actionPageSetting", tr("Page Se&tting..."));
    add(menu, "actionPrint", tr("P&rint..."));
    menu->addSeparator();
    add(menu, "actionExit", tr("E&xit"));
}

void EditorMenus::buildEditMenu(QMenu* menu) {
    add(menu, "actionMoveToLeft", tr("Move To &Left"));
    add(menu, "actionMoveToRight", tr("Move To &Right"));
    add(menu, "actionSelectAllRecords", tr("Sele&ct All Rows of the List"))
        ->setShortcut(QKeySequence::SelectAll);
    add(menu, "actionSearchReplace", tr("Searc&h and Replace"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    menu->addSeparator();
    // Shift+Insert and Shift+Delete act on groups, while Ctrl+Insert and Ctrl+Delete below act on
    // records.
    add(menu, "actionAddGroup", tr("Add &Group"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    add(menu, "actionDeleteGroup", tr("Delete Gro&up"))
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    add(menu, "actionDeleteRecordFromGroup", tr("Delete Record &from Group"));
    add(menu, "actionAddRecord", tr("&Add Record"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    add(menu, "actionDeleteRecord", tr("&Delete Record"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    menu->addSeparator();
    add(menu, "actionSelectAll", tr("&Select All for Sending"));
    add(menu, "actionSelectNone", tr("Select &None for Sending"));
    add(menu, "actionSelectUnsent", tr("Select Unsent &Items for Sending"));
    add(menu, "actionClearTransmissionResult", tr("Clear &Transmission Result"));
    menu->addSeparator();
    add(menu, "actionSortAscending", tr("Sort in &Ascending Order"));
    add(menu, "actionSortDescending", tr("Sort in D&escending Order"));
    menu->addSeparator();
    add(menu, "actionFindDuplicates", tr("Find Du&plicate Data"));
    add(menu, "actionDeleteAllDuplicates", tr("Delete All Duplicate Data"));
    add(menu, "actionCheckMailAddresses", tr("Check &Mail Addresses"));
    add(menu, "actionDeleteInvalidAddresses", tr("Delete All In&valid Addresses Automatically"));
    add(menu, "actionAutoGroup", tr("Aut&o Group..."));
    menu->addSeparator();
    add(menu, "actionCheckUnsubscribeEmails", tr("Check for Unsu&bscribe Emails"));
    add(menu, "actionCheckReturnedEmails", tr("Chec&k for Returned Emails"));
}

void EditorMenus::buildDisplayMenu(QMenu* menu) {
    // The group is owned by this object and is exclusive by default, so checking one display mode
    // unchecks the others.
    auto* modes = new QActionGroup(this);
    const std::pair<const char*, QString> entries[] = {
        {"actionDisplayAll", tr("Display &All")},       {"actionDisplaySelected", tr("Display &Selected")},
        {"actionDisplaySent", tr("Display S&ent")},     {"actionDisplayUnsent", tr("Display &Unsent")},
        {"actionDisplayErrors", tr("Display E&rrors")},
    };
    for (const auto& [name, text] : entries) {
        QAction* entry = add(menu, name, text);
        entry->setCheckable(true);
        modes->addAction(entry);
    }
    // Display All is the starting mode. This runs after the loop because action() finds only names
    // already added.
    action("actionDisplayAll")->setChecked(true);
}

void EditorMenus::buildToolBar() {
    m_toolBar = new QToolBar(tr("Toolbar"), m_window);
    m_toolBar->setObjectName("editorToolBar");
    // The lambda resolves each listed name through the same action map, which is why the toolbar
    // is built last, after every name it lists exists.
    AddToolBarButtons(m_toolBar,
                      {
                          {"actionOpenDatabaseFile", "document-open"},
                          {"actionSaveDatabaseFile", "document-save"},
                          {"actionPrint", "document-print"},
                          {"", ""},
                          {"actionAddGroup", "folder-new"},
                          {"actionDeleteGroup", "edit-delete"},
                          {"actionAddRecord", "list-add"},
                          {"actionDeleteRecord", "list-remove"},
                          {"", ""},
                          {"actionMoveToLeft", "go-previous"},
                          {"actionMoveToRight", "go-next"},
                          {"actionSortAscending", "view-sort-ascending"},
                          {"actionSortDescending", "view-sort-descending"},
                          {"", ""},
                          {"actionFilteringOn", "view-filter"},
                          {"actionSearchReplace", "edit-find-replace"},
                      },
                      [this](const char* name) { return action(name); });
}

} // namespace corvane::ui

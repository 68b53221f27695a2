/*
 * Builds the menu bar (File, Edit, Database, Tools, Option, Help) and then the toolbar for a
 * QMainWindow, with MainMenus itself a child of that window. Every entry is made by add, which
 * parents the action to the window, adds it to the window for its shortcut and records it under
 * its objectName in m_actions. action looks entries up by that name, and the toolbar is filled
 * last because it finds its actions that way. The charset entries come from the charset table and
 * sit in one exclusive group.
 */
#include "main/MainMenus.h"

#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "common/ToolBarButtons.h"
#include "common/UiText.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace corvane::ui {

// The menus are added left to right; the toolbar must follow them, since it only finds actions
// already recorded.
MainMenus::MainMenus(QMainWindow* window) : QObject(window), m_window(window) {
    QMenuBar* bar = window->menuBar();
    buildFileMenu(bar->addMenu(tr("&File")));
    m_editMenu = bar->addMenu(tr("&Edit"));
    buildEditMenu(m_editMenu);
    buildDatabaseMenu(bar->addMenu(tr("&Database")));
    buildToolsMenu(bar->addMenu(tr("&Tools")));
    buildOptionMenu(bar->addMenu(tr("&Option")));
    QMenu* help = bar->addMenu(tr("&Help"));
    add(help, "actionManual", tr("&Manual"));
    add(help, "actionAbout", tr("&About Corvane..."));
    buildToolBar();
}

// The window owns the action. A second add with the same name replaces the map entry, so action
// returns only the newest one.
QAction* MainMenus::add(QMenu* menu, const char* name, const QString& text) {
    auto* action = new QAction(text, m_window);
    action->setObjectName(name);
    m_window->addAction(action); // its shortcut works while the menu bar is hidden too
    menu->addAction(action);
    m_actions[name] = action;
    return action;
}

// An unknown name, such as a misspelled one, gives nullptr rather than inserting an entry.
QAction* MainMenus::action(const QString& name) const {
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

// Row 3 looks up "actionCharset3", the name buildOptionMenu gave that row; a row outside the table
// gives nullptr.
QAction* MainMenus::charsetAction(int row) const {
    return action("actionCharset" + QString::number(row));
}

void MainMenus::buildFileMenu(QMenu* menu) {
    // The desktop's usual keys for the file commands, beside the program's own accelerators.
    add(menu, "actionNew", tr("&New"))->setShortcut(QKeySequence::New);
    add(menu, "actionOpen", tr("&Open..."))->setShortcut(QKeySequence::Open);
    add(menu, "actionOpenTextFile", tr("Open &Text file..."));
    add(menu, "actionSave", tr("&Save..."))->setShortcut(QKeySequence::Save);
    add(menu, "actionSaveAs", tr("Save &As..."))->setShortcut(QKeySequence::SaveAs);
    menu->addSeparator();
    add(menu, "actionExportMail", tr("Expo&rt Mail..."));
    menu->addSeparator();
    add(menu, "actionSend", tr("Sen&d..."));
    add(menu, "actionPreview", tr("Pre&view..."));
    add(menu, "actionOpenLogFile", tr("Open Log F&ile"));
    menu->addSeparator();
    add(menu, "actionSelectTemplate", tr("Select Te&mplate..."));
    add(menu, "actionSaveAsTemplate", tr("Save As Tem&plate..."));
    menu->addSeparator();
    QAction* selectHtml = add(menu, "actionSelectHtmlTemplate", tr("Select &HTML Template..."));
    // Ctrl+H is set by hand because QKeySequence has no standard key for this command.
    selectHtml->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    add(menu, "actionEditHtmlTemplate", tr("&Edit HTML Template..."));
    add(menu, "actionDeleteHtmlTemplate", tr("Delete HTML Temp&late..."));
    menu->addSeparator();
    add(menu, "actionAddAttachment", tr("Add atta&chment..."));
    // Starts disabled; nothing in this file enables it.
    add(menu, "actionDeleteFile", tr("Delete &File ..."))->setEnabled(false);
    menu->addSeparator();
    add(menu, "actionPageSetting", tr("Pa&ge Setting..."));
    add(menu, "actionPrint", tr("&Print..."))->setShortcut(QKeySequence::Print);
    menu->addSeparator();
    add(menu, "actionExit", tr("E&xit"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
}

// The loop at the end gives every Edit action WidgetWithChildrenShortcut, so its keys work only
// while the focus is inside a widget the action was added to, or inside one of that widget's
// children.
void MainMenus::buildEditMenu(QMenu* menu) {
    add(menu, "actionUndo", tr("&Undo"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(menu, "actionCut", tr("Cu&t"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    add(menu, "actionCopy", tr("&Copy"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    add(menu, "actionPaste", tr("&Paste"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    // Delete gets no shortcut here.
    add(menu, "actionDelete", tr("&Delete"));
    add(menu, "actionSelectAll", tr("Select &All"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    for (QAction* action : menu->actions())
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void MainMenus::buildDatabaseMenu(QMenu* menu) {
    add(menu, "actionSetCurrentDatabaseAsDefault", tr("Set Current Database as &default"))
        ->setCheckable(true);
    menu->addSeparator();
    add(menu, "actionEditDatabase", tr("&Edit DataBase..."));
    add(menu, "actionImportDatabase", tr("&Import DataBase..."));
    add(menu, "actionExportDatabase", tr("E&xport DataBase..."));
    add(menu, "actionDeleteDataUsingFile", tr("Delete data &using file..."));
    menu->addSeparator();
    add(menu, "actionCheckReturnedEmails", tr("Check for &Returned Emails..."));
    add(menu, "actionCheckUnsubscribeEmails", tr("Check for Unsu&bscribe Emails..."));
    menu->addSeparator();
    add(menu, "actionClearDatabase", tr("&Clear DataBase"));
}

void MainMenus::buildToolsMenu(QMenu* menu) {
    add(menu, "actionAutoLine", tr("Auto &Line..."));
    add(menu, "actionAutoFrame", tr("Auto &Frame..."));
    // The loop below makes actionText1 to actionText3, labelled "Text &1" to "Text &3". The
    // temporary QByteArray lives until add returns, and add copies the name into QStrings.
    menu->addSeparator();
    for (int text = 1; text <= 3; ++text)
        add(menu, QString("actionText%1").arg(text).toLatin1().constData(), tr("Text &%1").arg(text));
    menu->addSeparator();
    add(menu, "actionCountCharacters", tr("&Count Characters..."));
    add(menu, "actionAutoWrap", tr("Auto-&Wrap..."))->setCheckable(true);
    add(menu, "actionCheckKatakana", tr("Check &Katakana"));
    menu->addSeparator();
    add(menu, "actionEditFieldName", tr("Edit Field &Name..."));
    add(menu, "actionSetTimer", tr("Set &Timer..."));
}

void MainMenus::buildOptionMenu(QMenu* menu) {
    QMenu* encoding = menu->addMenu(tr("Character &Encoding"));
    encoding->setObjectName("menuCharacterEncoding");
    // Exclusive: checking one charset entry unchecks the previous one. The group is owned by
    // MainMenus.
    m_charsets = new QActionGroup(this);
    m_charsets->setExclusive(true);
    const auto& table = charset::CharsetTable();
    for (int row = 0; row < static_cast<int>(table.size()); ++row) {
        // Row 0 gives "actionCharset0", the same name charsetAction builds.
        const QByteArray name = "actionCharset" + QByteArray::number(row);
        QAction* entry = add(encoding, name.constData(), ToQ(charset::CharsetDisplayText(row)));
        entry->setCheckable(true);
        m_charsets->addAction(entry);
        // The table row itself decides where separators fall in the submenu.
        if (table[static_cast<size_t>(row)].separatorAfter)
            encoding->addSeparator();
    }
    m_charsetCount = static_cast<int>(table.size());
    add(menu, "actionDisplayFieldWindow", tr("Display &Field Window"))->setCheckable(true);
    menu->addSeparator();
    add(menu, "actionServerSettings", tr("&Server Settings..."));
    add(menu, "actionUserPreferences", tr("User &Preferences..."));
}

void MainMenus::buildToolBar() {
    m_toolBar = m_window->addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName("toolBar");
    // tip lives on this stack frame and is captured by reference; each call of the second lambda
    // returns the text for the next id, starting at ToolbarTipFirst. Ids are therefore handed out
    // in the order AddToolBarButtons asks for them.
    int tip = app::text::ToolbarTipFirst;
    AddToolBarButtons(
        m_toolBar,
        {
            {"actionNew", "document-new"},
            {"actionOpen", "document-open"},
            {"actionSave", "document-save"},
            {"actionSelectHtmlTemplate", "text-html"},
            {"", ""},
            {"actionSend", "mail-send"},
            {"actionPreview", "document-print-preview"},
            {"", ""},
            {"actionEditDatabase", "x-office-spreadsheet"},
            {"actionImportDatabase", "document-import"},
            {"actionExportDatabase", "document-export"},
            {"", ""},
            {"actionAutoLine", "insert-horizontal-rule"},
            {"actionAutoFrame", "draw-rectangle"},
            {"actionCountCharacters", "accessories-calculator"},
            {"", ""},
            {"actionEditFieldName", "insert-text"},
            {"actionServerSettings", "network-server"},
            {"actionUserPreferences", "preferences-system"},
        },
        [this](const char* name) { return action(name); }, [&tip](QAction*) { return UiText(tip++); });
}

} // namespace corvane::ui

#pragma once
// The main window's commands: every menu entry as a named QAction, the menus, the toolbar and the
// "Character Encoding" entries built from the charset table.

#include <QObject>
#include <QString>

#include <map>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

namespace corvane::ui {

/// Builds the menu bar and the toolbar of `window` once; the window connects the actions by name.
class MainMenus : public QObject {
    Q_OBJECT
public:
    explicit MainMenus(QMainWindow* window);

    /// The action with objectName `name` ("actionNew", ...); nullptr when there is none.
    [[nodiscard]] QAction* action(const QString& name) const;
    /// The "Character Encoding" entry of charset row `row`.
    [[nodiscard]] QAction* charsetAction(int row) const;
    /// The number of "Character Encoding" entries (one per row of the charset table).
    [[nodiscard]] int charsetCount() const { return m_charsetCount; }
    /// The "Edit" menu (also the text body's context menu).
    [[nodiscard]] QMenu* editMenu() const { return m_editMenu; }
    [[nodiscard]] QToolBar* toolBar() const { return m_toolBar; }
    /// Every action whose command opens a window not built yet, with its menu text.
    [[nodiscard]] const std::map<QAction*, QString>& notYetAvailable() const { return m_notYetAvailable; }

private:
    QAction* add(QMenu* menu, const char* name, const QString& text);
    void buildFileMenu(QMenu* menu);
    void buildEditMenu(QMenu* menu);
    void buildDatabaseMenu(QMenu* menu);
    void buildToolsMenu(QMenu* menu);
    void buildOptionMenu(QMenu* menu);
    void buildToolBar();

    QMainWindow* m_window;
    std::map<QString, QAction*> m_actions;
    std::map<QAction*, QString> m_notYetAvailable;
    QMenu* m_editMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QActionGroup* m_charsets = nullptr;
    int m_charsetCount = 0;
};

} // namespace corvane::ui

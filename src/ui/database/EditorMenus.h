#pragma once
// The database editor's menu bar and toolbar: every command as a named action.

#include <QObject>
#include <QString>

#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace corvane::ui {

/// Builds the menus File, Edit, Filtering and Display and the toolbar for `window`, which owns them.
/// Actions are found by objectName ("actionMoveToLeft", ...); their shortcuts work in the whole window.
class EditorMenus : public QObject {
    Q_OBJECT
public:
    explicit EditorMenus(QWidget* window);

    [[nodiscard]] QMenuBar* menuBar() const { return m_bar; }
    [[nodiscard]] QToolBar* toolBar() const { return m_toolBar; }
    /// The action `name`; nullptr when there is none.
    [[nodiscard]] QAction* action(const QString& name) const;
    /// The commands whose windows are not part of the program yet, with the name they are announced by.
    [[nodiscard]] const std::map<QAction*, QString>& notYetAvailable() const { return m_notYetAvailable; }

private:
    QAction* add(QMenu* menu, const char* name, const QString& text);
    void buildFileMenu(QMenu* menu);
    void buildEditMenu(QMenu* menu);
    void buildDisplayMenu(QMenu* menu);
    void buildToolBar();

    QWidget* m_window;
    QMenuBar* m_bar;
    QToolBar* m_toolBar = nullptr;
    std::map<QString, QAction*> m_actions;
    std::map<QAction*, QString> m_notYetAvailable;
};

} // namespace corvane::ui

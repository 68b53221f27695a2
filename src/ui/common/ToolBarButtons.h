#pragma once
// The toolbars' buttons from a table: an action by name, its icon from the desktop's theme or Qt's own.

#include <QStyle>

#include <functional>
#include <initializer_list>

class QAction;
class QString;
class QToolBar;

namespace corvane::ui {

/// One button of a toolbar; an empty action name is a separator.
struct ToolBarButton {
    const char* action;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
};

/// Adds `buttons` to `toolBar` in order, each the action `actionNamed` gives for its name, with the theme
/// icon or else the fallback of `style`. Calls `added` for each action added, in order.
void AddToolBarButtons(QToolBar* toolBar, const QStyle* style, std::initializer_list<ToolBarButton> buttons,
                       const std::function<QAction*(const char*)>& actionNamed,
                       const std::function<void(QAction*)>& added = {});

} // namespace corvane::ui

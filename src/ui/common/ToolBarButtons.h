#pragma once
// The toolbars' buttons from a table: an action by name, its picture from one icon set of one size, its
// tooltip with its shortcut.

#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QIcon;
class QToolBar;

namespace corvane::ui {

/// The size in pixels of every toolbar picture of the program.
inline constexpr int ToolBarIconSize = 32;

/// One button of a toolbar; an empty action name is a separator.
struct ToolBarButton {
    const char* action; ///< objectName of the action
    const char* icon;   ///< freedesktop icon name; the program bundles a picture for each one it uses
};

/// Adds `buttons` to `toolBar` in order, each the action `actionNamed` gives for its name, and sets the
/// toolbar's picture size to ToolBarIconSize. The pictures come from the desktop's icon theme when it has
/// every icon the toolbar names, otherwise all from the program's own set, so that a toolbar never mixes two
/// styles. Each tooltip is `tipFor(action)` (default: the action's text without mnemonic and dots) followed
/// by the action's shortcut (TipWithShortcut); each button's accessible name is "<text>, toolbar".
void AddToolBarButtons(QToolBar* toolBar, std::initializer_list<ToolBarButton> buttons,
                       const std::function<QAction*(const char*)>& actionNamed,
                       const std::function<QString(QAction*)>& tipFor = {});

/// The program's own picture for the freedesktop icon `name`; a null icon when it bundles none.
[[nodiscard]] QIcon BundledIcon(const QString& name);

/// `tip` followed by the first shortcut of `action` as the desktop writes it ("Save (Ctrl+S)"); `tip`
/// alone when the action has no shortcut.
[[nodiscard]] QString TipWithShortcut(const QString& tip, const QAction* action);

} // namespace corvane::ui

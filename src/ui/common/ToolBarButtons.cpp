#include "common/ToolBarButtons.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>

namespace corvane::ui {

void AddToolBarButtons(QToolBar* toolBar, const QStyle* style, std::initializer_list<ToolBarButton> buttons,
                       const std::function<QAction*(const char*)>& actionNamed,
                       const std::function<void(QAction*)>& added) {
    for (const ToolBarButton& button : buttons) {
        if (!*button.action) {
            toolBar->addSeparator();
            continue;
        }
        QAction* entry = actionNamed(button.action);
        entry->setIcon(QIcon::fromTheme(button.themeIcon, style->standardIcon(button.fallback)));
        toolBar->addAction(entry);
        if (added)
            added(entry);
    }
}

} // namespace corvane::ui

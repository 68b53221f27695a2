#include "common/ToolBarButtons.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QToolBar>

#include <algorithm>

// The bundled pictures live in this library's resources, which a static library must register itself.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace corvane::ui {

QIcon BundledIcon(const QString& name) {
    static const bool registered = (initIconResources(), true);
    (void)registered;
    const QString file = QStringLiteral(":/icons/%1.svg").arg(name);
    return QFile::exists(file) ? QIcon(file) : QIcon();
}

QString TipWithShortcut(const QString& tip, const QAction* action) {
    const QKeySequence shortcut = action->shortcut();
    if (shortcut.isEmpty())
        return tip;
    return QStringLiteral("%1 (%2)").arg(tip, shortcut.toString(QKeySequence::NativeText));
}

void AddToolBarButtons(QToolBar* toolBar, std::initializer_list<ToolBarButton> buttons,
                       const std::function<QAction*(const char*)>& actionNamed,
                       const std::function<QString(QAction*)>& tipFor) {
    toolBar->setIconSize(QSize(ToolBarIconSize, ToolBarIconSize));
    const bool fromTheme = std::all_of(buttons.begin(), buttons.end(), [](const ToolBarButton& button) {
        return !*button.action || QIcon::hasThemeIcon(QString::fromLatin1(button.icon));
    });
    for (const ToolBarButton& button : buttons) {
        if (!*button.action) {
            toolBar->addSeparator();
            continue;
        }
        QAction* entry = actionNamed(button.action);
        const QString name = QString::fromLatin1(button.icon);
        entry->setIcon(fromTheme ? QIcon::fromTheme(name, BundledIcon(name)) : BundledIcon(name));
        entry->setToolTip(TipWithShortcut(tipFor ? tipFor(entry) : entry->iconText(), entry));
        toolBar->addAction(entry);
        // The same command often has a button of its own in the window ("Send"): the toolbar's says where
        // it is, so that no two controls share a name.
        if (QWidget* shown = toolBar->widgetForAction(entry))
            shown->setAccessibleName(
                QCoreApplication::translate("ToolBarButtons", "%1, toolbar").arg(entry->iconText()));
    }
}

} // namespace corvane::ui

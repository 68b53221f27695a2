/*
 * Gives a scroll area's scroll bars accessible names derived from the area's own name, and, when
 * the area is a table, its two headers and corner button as well.
 */
#include "common/ScrollAreaNames.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace corvane::ui {

namespace {
QString Tr(const char* text) {
    return QCoreApplication::translate("ScrollAreaNames", text);
}
} // namespace

void NameScrollAreaParts(QAbstractScrollArea* area, const QString& name) {
    area->verticalScrollBar()->setAccessibleName(Tr("Scroll %1 up and down").arg(name));
    area->horizontalScrollBar()->setAccessibleName(Tr("Scroll %1 left and right").arg(name));
    auto* table = qobject_cast<QTableView*>(area);
    if (!table)
        return;
    table->horizontalHeader()->setAccessibleName(Tr("Columns of %1").arg(name));
    table->verticalHeader()->setAccessibleName(Tr("Rows of %1").arg(name));
    // The corner button is taken as the table's first direct child button of any object name; with
    // none found nothing more is named.
    if (auto* corner = table->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->setAccessibleName(Tr("Select all of %1").arg(name));
}

} // namespace corvane::ui

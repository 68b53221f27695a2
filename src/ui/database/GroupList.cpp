/*
 * Shows the groups as icon entries whose UserRole holds the group id, with All Records first and
 * the two special groups last. While m_filling is set during building, item changes do not emit
 * renamed, so only user edits do. Drops from the records table are taken only onto an unselected
 * entry. Drops and the Delete key are passed out as signals.
 */
#include "database/GroupList.h"

#include "app/TextId.h"
#include "common/ScrollAreaNames.h"
#include "common/UiText.h"
#include "database/RecordTableModel.h"
#include "db/Record.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>

namespace corvane::ui {

namespace {

constexpr int IconSize = 32;

// The unsubscribe and bounced groups are kept out of the user's part of the list and get a warning
// icon.
bool IsSpecial(int groupId) {
    return groupId == db::UnsubscribeGroupId || groupId == db::BouncedGroupId;
}

} // namespace

GroupList::GroupList(QWidget* parent) : QListWidget(parent) {
    setObjectName("groupList");
    setAccessibleName(tr("Groups"));
    NameScrollAreaParts(this, accessibleName());
    setIconSize(QSize(IconSize, IconSize));
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_filling)
            emit renamed(item->data(Qt::UserRole).toInt(), item->text());
    });
}

QListWidgetItem* GroupList::addEntry(int groupId, const QString& name, bool editable) {
    QStyle::StandardPixmap fallback = QStyle::SP_DirIcon;
    const char* theme = "folder";
    // Group 0 stands for All Records and gets the open folder; theme icons fall back to the
    // style's standard ones.
    if (groupId == 0) {
        fallback = QStyle::SP_DirOpenIcon;
        theme = "folder-open";
    } else if (IsSpecial(groupId)) {
        fallback = QStyle::SP_MessageBoxWarning;
        theme = "mail-mark-junk";
    }
    auto* item = new QListWidgetItem(QIcon::fromTheme(theme, style()->standardIcon(fallback)), name);
    item->setData(Qt::UserRole, groupId);
    if (editable)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void GroupList::fill(const std::vector<db::GroupInfo>& groups) {
    // Keeps the itemChanged handler from emitting renamed while the list is rebuilt.
    m_filling = true;
    clear();
    addItem(addEntry(0, UiText(app::text::AllRecords), false));
    for (const db::GroupInfo& group : groups)
        if (!IsSpecial(group.id))
            addItem(addEntry(group.id, ToQ(group.name), true));
    addItem(addEntry(db::UnsubscribeGroupId, UiText(app::text::UnsubscribedEntry), false));
    addItem(addEntry(db::BouncedGroupId, UiText(app::text::BouncedEntry), false));
    m_filling = false;
}

void GroupList::addGroupEntry(int groupId, const QString& name) {
    m_filling = true;
    const int specialEntries = 2;
    // Relies on the special entries being the last two rows, as fill leaves them, so the new group
    // goes just above Unsubscribed.
    insertItem(count() - specialEntries, addEntry(groupId, name, true));
    m_filling = false;
}

int GroupList::currentEntry() const {
    const QListWidgetItem* item = currentItem();
    // A current item that is not selected counts as no choice and gives -1.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

QListWidgetItem* GroupList::entry(int groupId) const {
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(Qt::UserRole).toInt() == groupId)
            return item(row);
    return nullptr;
}

bool GroupList::choose(int groupId) {
    QListWidgetItem* found = entry(groupId);
    if (found)
        setCurrentItem(found);
    return found != nullptr;
}

QListWidgetItem* GroupList::dropTarget(const QPoint& position) const {
    QListWidgetItem* target = itemAt(position);
    // The selected entry is the one the records are shown from, so dropping onto it is refused.
    return target && !target->isSelected() ? target : nullptr;
}

void GroupList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(RecordTableModel::MimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupList::dragMoveEvent(QDragMoveEvent* event) {
    // This is checked again on every move, so the chosen entry and empty space show as no-drop.
    if (event->mimeData()->hasFormat(RecordTableModel::MimeType) && dropTarget(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupList::dropEvent(QDropEvent* event) {
    QListWidgetItem* target = dropTarget(event->position().toPoint());
    const std::vector<int> ids = RecordTableModel::idsFromMime(event->mimeData());
    if (!target || ids.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit recordsDropped(target->data(Qt::UserRole).toInt(), ids);
}

void GroupList::keyPressEvent(QKeyEvent* event) {
    // While a label is being edited, Delete goes to the editor instead of deleting the group.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit deletePressed();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace corvane::ui

#pragma once
// The database editor's group list: "All Records", the user's groups, "Unsubscribed" and "Bounced Emails".

#include "db/GroupStore.h"

#include <QListWidget>

#include <vector>

namespace corvane::ui {

/// One entry per group; each entry's data (Qt::UserRole) is its group id, 0 for "All Records". The user's
/// groups can be renamed in place; records dragged from the records list can be dropped on any entry that
/// is not the chosen one.
class GroupList : public QListWidget {
    Q_OBJECT
public:
    explicit GroupList(QWidget* parent = nullptr);

    /// Shows the fixed entries and `groups` (the special groups among them are left out) in id order.
    void fill(const std::vector<db::GroupInfo>& groups);
    /// The group id of the chosen entry: 0 for "All Records", -1 when none is chosen.
    [[nodiscard]] int currentEntry() const;
    /// Chooses the entry of `groupId` (0: "All Records"); false when there is none.
    bool choose(int groupId);
    /// Adds an entry for a new group just before the special entries.
    void addGroupEntry(int groupId, const QString& name);
    /// The entry of `groupId`, nullptr when there is none.
    [[nodiscard]] QListWidgetItem* entry(int groupId) const;

signals:
    /// Records (their ids) were dropped on the entry of `target`.
    void recordsDropped(int target, const std::vector<int>& recordIds);
    /// The label of a user's group was edited to `name` (not yet checked).
    void renamed(int groupId, const QString& name);
    /// The Delete key on the list.
    void deletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The entry under `position` when records may be dropped there.
    [[nodiscard]] QListWidgetItem* dropTarget(const QPoint& position) const;
    QListWidgetItem* addEntry(int groupId, const QString& name, bool editable);

    bool m_filling = false;
};

} // namespace corvane::ui

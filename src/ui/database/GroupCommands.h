#pragma once
// The database editor's group commands: delete, rename, and records dropped onto a group.

#include <QObject>
#include <QString>

#include <vector>

class QWidget;

namespace corvane::db {
class EditorCommands;
class TDbData;
} // namespace corvane::db

namespace corvane::ui {

class GroupList;

/// Runs the group commands on the database and keeps `groups` in step; asks and tells with `window` as
/// the owner of its boxes. Everything given must outlive it. When the database refused a change the list
/// no longer shows it as it is: refillNeeded() asks the window to show it again.
class GroupCommands : public QObject {
    Q_OBJECT
public:
    GroupCommands(QWidget* window, db::TDbData& data, db::EditorCommands& commands, GroupList* groups);

    /// "Delete Group" on the chosen entry: the fixed entries are refused with their texts; otherwise asks,
    /// deletes and chooses the entry above.
    void removeChosen();
    /// A label edited in place: an empty one is refused (text 548) and the name stays.
    void rename(int groupId, const QString& name);
    /// Records dropped onto the entry `target` from the chosen one (see EditorCommands::dropRecords);
    /// the target becomes the chosen entry.
    void drop(int target, const std::vector<int>& recordIds);

signals:
    void refillNeeded();

private:
    QWidget* m_window;
    db::TDbData& m_data;
    db::EditorCommands& m_commands;
    GroupList* m_groups;
};

} // namespace corvane::ui

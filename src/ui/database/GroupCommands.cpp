/*
 * Carries out group deletion, renaming and record drops on the database, then brings the group
 * list into line. Failures are shown. Where the list may show something the database did not take,
 * refillNeeded is emitted so the window rebuilds it.
 */
#include "database/GroupCommands.h"

#include "database/GroupList.h"
#include "database/WaitCursor.h"
#include "db/EditorCommands.h"
#include "db/TDbData.h"

#include <algorithm>

namespace corvane::ui {

namespace text = app::text;

GroupCommands::GroupCommands(QWidget* window, db::TDbData& data, db::EditorCommands& commands,
                             GroupList* groups)
    : QObject(window), m_window(window), m_data(data), m_commands(commands), m_groups(groups) {}

void GroupCommands::removeChosen() {
    const int entry = m_groups->currentEntry();
    if (entry < 0)
        return;
    // A nonzero result is the text id for refusing the fixed entries; zero lets the deletion go
    // ahead to the question.
    if (const int refusal = db::DeleteGroupRefusal(entry)) {
        MessageBox::inform(m_window, text::EditorCaption, refusal);
        return;
    }
    if (!MessageBox::askYesNo(m_window, text::EditorCaption, text::DeleteGroupQuestion))
        return;
    // The row is read before deleting so that the entry above can be chosen; max keeps it at 0
    // when the first row was removed.
    const int row = m_groups->currentRow();
    try {
        m_data.DeleteGroup(entry);
        delete m_groups->takeItem(row);
        m_groups->setCurrentRow(std::max(0, row - 1));
    } catch (const std::exception& e) {
        ShowEditorFailure(m_window, e);
        emit refillNeeded();
    }
}

void GroupCommands::rename(int groupId, const QString& name) {
    if (name.isEmpty()) {
        MessageBox::warn(m_window, UiText(text::EditorCaption), UiText(text::NoGroupName));
        emit refillNeeded();
        return;
    }
    try {
        m_data.RenameGroup(groupId, FromQ(name));
    } catch (const std::exception& e) {
        ShowEditorFailure(m_window, e);
        emit refillNeeded();
    }
}

void GroupCommands::drop(int target, const std::vector<int>& recordIds) {
    try {
        WaitCursor wait;
        m_commands.dropRecords(m_groups->currentEntry(), target, recordIds);
    } catch (const std::exception& e) {
        ShowEditorFailure(m_window, e);
    }
    m_groups->choose(target);
}

} // namespace corvane::ui

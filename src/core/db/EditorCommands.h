#pragma once
// The database editor's commands that change the database: field moves over the whole view, the edit
// bar's in-place edit and records dropped onto a group.

#include "db/EditorRules.h"

#include <vector>

namespace corvane::db {

class TDbData;

/// Works on the database and its view that the caller owns; keeps nothing else. Every change stays in
/// the main transaction (unsaved) like any other edit. Engine failures raise DbError unless a command says
/// otherwise.
class EditorCommands {
public:
    explicit EditorCommands(TDbData& data) : m_data(data) {}

    /// "Move To Left" / "Move To Right" from `column`: exchanges the two fields (MovedFields) in every
    /// record of the view and in the view's rows. Returns the column that is current afterwards (the same
    /// when the move does not act there).
    int moveColumn(int column, ColumnMove move);

    /// The edit bar's keystroke: writes EditBarValue(text) into field column `column` of the view's row
    /// `position`. False (nothing written) for the send-result and selected columns or a row outside the
    /// view.
    bool editCell(int position, int column, std::string_view text);

    /// Records dragged from the group entry `source` onto the entry `target` (item data: 0 the root, else
    /// a group id). Into a special group from a group: every membership moves there; out of a special
    /// group: the record leaves it and joins the target; otherwise it joins the target. Onto the root
    /// entry a record only leaves a special group it came from. The first
    /// database failure (a record already in the target, for example) ends the drop; the number of records
    /// handled before it.
    int dropRecords(int source, int target, const std::vector<int>& recordIds);

private:
    TDbData& m_data;
};

} // namespace corvane::db

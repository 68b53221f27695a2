#pragma once
// "Check Mail Addresses" of the database editor: the first invalid address of the displayed records and
// the box that says what is wrong with it.

#include "database/d_FindAndReplace.h"

#include <optional>

class QWidget;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Tests the texts of editor column `column` of the displayed records from the top. The first invalid
/// one is made the current cell (through `showCell`) and its fault is shown under caption 595: text 596
/// (no "@"), 599 (a comma) or 597 (a double-byte character); when every row passes, or the view is empty,
/// text 598. A column without a field is refused with text 417. Returns the invalid cell, if any. Changes
/// nothing in the database.
std::optional<db::CellPosition> CheckAddresses(QWidget* parent, db::TDbData& data, int column,
                                               const ShowCell& showCell = {});

} // namespace corvane::ui

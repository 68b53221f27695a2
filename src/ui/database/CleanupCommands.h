#pragma once
// The database editor's clean-up commands that need no dialog of their own: deleting every repeated value
// and every invalid address of one field, each with its closing message.

#include <cstdint>

class QWidget;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// "Delete All Duplicate Data" on editor column `column`: of each set of records of the whole table with
/// equal values in that field one stays; the view is refreshed and text 419 shown (caption 460). A column
/// without a field is refused with text 417. Returns the number of records deleted (unsaved work of the
/// main transaction).
std::int64_t DeleteAllDuplicates(QWidget* parent, db::TDbData& data, int column);

/// "Delete All Invalid Addresses Automatically" on editor column `column` (no question asked): every shown
/// record whose text breaks the address rule leaves the group (in the root view: is deleted), then every
/// record of the table without text, "@", text, "." and text is deleted; the view is refreshed and text 624
/// shown (caption 622). A column without a field is refused with text 417. Returns the records deleted.
std::int64_t DeleteAllInvalidAddresses(QWidget* parent, db::TDbData& data, int column);

} // namespace corvane::ui

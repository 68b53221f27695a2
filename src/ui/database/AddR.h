#pragma once
// The record form "Add Data" / "Edit Database": the 20 fields of one record under their captions.

#include "db/Record.h"

#include <QDialog>

#include <array>
#include <vector>

class QLineEdit;
class QPushButton;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Adds records one after the other, or edits the records of the editor's view from a position on.
/// "Done" saves and closes, "Add Another" saves and empties the boxes, "Next Record" saves and loads the
/// next row of the view (disabled on the last row), "Cancel" closes without saving. A save refused for a
/// too long text (text 521) or failed in the database keeps the form open. `data` is the caller's and must
/// outlive the form.
class AddR : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    /// `position` is the view position edited first (Edit only); `autoGroupField` the field (1 to 20) of
    /// the automatic grouping, 0 when it is off.
    AddR(db::TDbData& data, Mode mode, int position, int autoGroupField, QWidget* parent = nullptr);

    /// The records added, in order (Add mode).
    [[nodiscard]] const std::vector<int>& addedIds() const { return m_addedIds; }
    /// The view position shown last (Edit mode).
    [[nodiscard]] int position() const { return m_position; }
    /// Some record was saved.
    [[nodiscard]] bool saved() const { return m_saved; }

private:
    void done();
    void another();
    /// Saves the boxes; false when the form must stay as it is.
    bool save();
    void load(int position);
    void emptyBoxes();

    db::TDbData& m_data;
    Mode m_mode;
    int m_position;
    int m_autoGroupField;
    db::Record m_record; ///< the row being edited as the view held it
    std::array<QLineEdit*, db::FieldCount> m_boxes{};
    QPushButton* m_doneButton;
    QPushButton* m_anotherButton;
    std::vector<int> m_addedIds;
    bool m_saved = false;
};

/// The record form in add mode ("Add Record"): refused with text 234 under caption 233 when the view is
/// full. Returns the ids of the records added, in order (the editor appends them to its view).
std::vector<int> AddRecords(QWidget* parent, db::TDbData& data, int autoGroupField);

/// What the record form in edit mode did.
struct EditedRecords {
    bool saved = false; ///< some record was written (the view's rows are shown anew)
    int position = 0;   ///< the view position current when the form closed
};

/// The record form in edit mode from view `position` on (double click on a field cell). Each save writes
/// the record in the main transaction and updates the view's copy.
EditedRecords EditRecords(QWidget* parent, db::TDbData& data, int position, int autoGroupField);

} // namespace corvane::ui

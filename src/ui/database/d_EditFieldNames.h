#pragma once
// The dialog "Edit Field Names": the captions of the 24 merge positions.

#include "db/Record.h"

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// 24 rows " field1" to " field24", each with the position's current caption. OK stores every changed
/// caption and commits them at once in a short transaction of its own; a failure keeps the dialog open.
/// `data` is the caller's and must outlive the dialog.
class d_EditFieldNames : public QDialog {
    Q_OBJECT
public:
    explicit d_EditFieldNames(db::TDbData& data, QWidget* parent = nullptr);

    /// OK changed some caption.
    [[nodiscard]] bool changed() const { return m_changed; }

public slots:
    void accept() override;

private:
    db::TDbData& m_data;
    std::array<QLineEdit*, db::CaptionCount> m_boxes{};
    bool m_changed = false;
};

/// "Edit Field Name...": true when OK stored a changed caption (the captions are reloaded; the main window
/// then marks the project changed and shows the new captions). Cancel changes nothing.
bool EditFieldNames(QWidget* parent, db::TDbData& data);

} // namespace corvane::ui

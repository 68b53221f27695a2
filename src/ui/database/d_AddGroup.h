#pragma once
// The dialog "Add Group": the name of a new group.

#include "db/GroupStore.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// One name box with OK and Cancel. OK with an empty name shows text 548 and closes as cancelled; the name
/// of the root entry or of a special group's entry empties the box and keeps the dialog open. The box holds
/// at most `maxLength` characters (the database's text columns).
class d_AddGroup : public QDialog {
    Q_OBJECT
public:
    explicit d_AddGroup(int maxLength, QWidget* parent = nullptr);

    /// The name typed (valid after OK).
    [[nodiscard]] QString name() const;

public slots:
    void accept() override;

private:
    QLineEdit* m_name;
};

/// "Add Group": asks for a name, refuses one that a group has already (text 636) and adds the group in
/// the main transaction. Returns the new group (no members) for the editor's groups list, nothing when
/// cancelled or refused.
std::optional<db::GroupInfo> AddGroup(QWidget* parent, db::TDbData& data);

} // namespace corvane::ui

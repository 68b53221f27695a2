#pragma once
// The dialog "Auto Group": whether records saved or imported go into the group named by one field.

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace corvane::db {
class TDbData;
}
namespace corvane::settings {
struct Settings;
}

namespace corvane::ui {

/// The check box "Auto Group on" and the list of the 24 captions, enabled only while the box is ticked.
/// Shows the setting it is given; the caller reads the choice after OK.
class d_AutoGroup : public QDialog {
    Q_OBJECT
public:
    /// `captionPosition` is the 0-based position of the field in use (the first when off or out of range).
    d_AutoGroup(const db::TDbData& data, bool on, int captionPosition, QWidget* parent = nullptr);

    [[nodiscard]] bool on() const;
    /// The 0-based caption position chosen.
    [[nodiscard]] int captionPosition() const;

private:
    QCheckBox* m_on;
    QComboBox* m_field;
};

/// "Auto Group...": stores the choice in `settings` (in memory; the caller saves them); when turned on,
/// asks text 682 and on Yes puts every record into the existing group its field names, on a worker with a
/// progress window that can cancel. True when an assignment ran to its end (the database changed).
bool AutoGroup(QWidget* parent, db::TDbData& data, settings::Settings& settings);

} // namespace corvane::ui

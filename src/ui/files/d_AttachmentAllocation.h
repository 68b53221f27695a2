#pragma once
// The "Attachment allocation" dialog: attachments named per record by a database field.

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace corvane::settings {
struct Settings;
}

namespace corvane::ui {

/// Edits the per-record attachment settings in `settings`, which must outlive the dialog. The folder
/// button stores the chosen folder in `settings` at once; "OK" checks the form (settings::
/// AttachmentAllocationForm) and stores the rest, or says what is missing and stays open.
class d_AttachmentAllocation : public QDialog {
    Q_OBJECT
public:
    /// `captions` are the captions of the 20 database fields.
    d_AttachmentAllocation(settings::Settings& settings, const std::vector<std::string>& captions,
                           QWidget* parent = nullptr);

    void accept() override;

private:
    void chooseFolder();
    void enableOptions();

    settings::Settings& m_settings;
    QCheckBox* m_enabled;
    QComboBox* m_field;
    QPushButton* m_folderButton;
    QLabel* m_folder;
    QCheckBox* m_sendIfNotSpecified;
    QCheckBox* m_sendIfNotFound;
    QCheckBox* m_useFileExtensions;
};

} // namespace corvane::ui

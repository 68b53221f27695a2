#pragma once
// "Check Unsubscribe Emails": reads the unsubscribe mailbox and moves the senders of requests into the
// Unsubscribe group.

#include "servers/MailboxCheckDialog.h"
#include "settings/Settings.h"

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// The unsubscribe check window. `database` must outlive the window; the settings are copied (the check
/// reads them when it starts).
class d_CheckUnsubscribe : public MailboxCheckDialog {
    Q_OBJECT
public:
    d_CheckUnsubscribe(db::TDbData& database, const settings::Settings& settings,
                       const std::filesystem::path& logFile, QWidget* parent = nullptr);

protected:
    [[nodiscard]] std::unique_ptr<mailbox::MailboxCheck> makeCheck(mailbox::CheckObserver& observer) override;

private:
    db::TDbData& m_database;
    settings::Settings m_settings;
};

} // namespace corvane::ui

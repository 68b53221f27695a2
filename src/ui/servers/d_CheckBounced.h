#pragma once
// "Check Returned Emails": finds returned mails in the mailbox of the standard settings and moves their
// failed recipients into the Bounced group (or deletes their records).

#include "servers/MailboxCheckDialog.h"
#include "settings/Settings.h"

#include <string>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// The returned-mail check window. Reads the subject phrases when it is made (writing the built-in list
/// to the phrase file when that gives none). `database` must outlive the window; the settings are copied.
class d_CheckBounced : public MailboxCheckDialog {
    Q_OBJECT
public:
    d_CheckBounced(db::TDbData& database, const settings::Settings& settings,
                   const std::filesystem::path& settingsFile, const std::filesystem::path& logFile,
                   QWidget* parent = nullptr);

protected:
    [[nodiscard]] std::unique_ptr<mailbox::MailboxCheck> makeCheck(mailbox::CheckObserver& observer) override;

private:
    db::TDbData& m_database;
    settings::Settings m_settings;
    std::vector<std::string> m_phrases;
};

} // namespace corvane::ui

/*
 * Supplies the unsubscribe check to MailboxCheckDialog. makeCheck builds a new MailboxCheck from
 * the unsubscribe account and options taken from the settings copied when the window was made,
 * together with the caller's database and the given observer. Later changes to the caller's
 * settings therefore do not reach it.
 */
#include "servers/d_CheckUnsubscribe.h"

#include "mailbox/MailboxSettings.h"

namespace corvane::ui {

d_CheckUnsubscribe::d_CheckUnsubscribe(db::TDbData& database, const settings::Settings& settings,
                                       const std::filesystem::path& logFile, QWidget* parent)
    : MailboxCheckDialog(tr("Check Unsubscribe Emails"),
                         tr("Click \"Start\" button to check unsubscribed emails"), logFile, parent),
      m_database(database), m_settings(settings) {
    setObjectName("d_CheckUnsubscribe");
}

std::unique_ptr<mailbox::MailboxCheck> d_CheckUnsubscribe::makeCheck(mailbox::CheckObserver& observer) {
    return std::make_unique<mailbox::MailboxCheck>(mailbox::UnsubscribeAccount(m_settings),
                                                   mailbox::UnsubscribeOptionsOf(m_settings), m_database,
                                                   observer);
}

} // namespace corvane::ui
